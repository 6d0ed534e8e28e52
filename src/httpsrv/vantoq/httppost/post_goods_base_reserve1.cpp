/*
 * Answers the requests for the 折扣类别 dictionary by calling the generic Dict functions with one
 * definition, with no checks or SQL of its own.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_reserve1.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The title and messages call this value 折扣类别, while table, column and word all say reserve1; a
// change of wording touches only the four texts and leaves the SQL names alone. generation,
// picker_column and has_some are set as in the other dictionaries with UI and picker handlers.
constexpr services::DictDef kGoodsBaseReserve1{
    .word = "goods_base_reserve1",
    .table = "DictReserve1",
    .column = "Reserve1",
    .picker_column = "reserve1",
    .title = "折扣类别",
    .empty_text = "折扣类别不能为空",
    .exists_text = "折扣类别已经存在",
    .not_found_text = "折扣类别信息不存在",
    .procedure = "p_goods_base_reserve1_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
};

}  // namespace

Reply GoodsBaseReserve1List(Request& r) {
    return DictList(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1UIGet(Request& r) {
    return DictUIGet(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1DetailUIGet(Request& r) {
    return DictDetailUIGet(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1Some(Request& r) {
    return DictSome(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1Get(Request& r) {
    return DictGet(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1Add(Request& r) {
    return DictAdd(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1Set(Request& r) {
    return DictSet(r, kGoodsBaseReserve1);
}
Reply GoodsBaseReserve1Del(Request& r) {
    return DictDel(r, kGoodsBaseReserve1);
}

}  // namespace httpsrv::vantoq::httppost

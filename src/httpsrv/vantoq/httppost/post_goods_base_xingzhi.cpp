/*
 * Answers eight requests on the goods nature dictionary through the generic dictionary handlers,
 * all with one definition; beside list, picker and the record operations, it also serves the
 * descriptions of the list's UI and of the detail form.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_xingzhi.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// This definition sets picker_column, generation and malformed_tag_is_none explicitly. All eight
// functions pass the same constant, so changing one of these settings can affect more than the
// request it was meant for.
constexpr services::DictDef kGoodsBaseXingzhi{
    .word = "goods_base_xingzhi",
    .table = "DictXingzhi",
    .column = "Xingzhi",
    .picker_column = "xingzhi",
    .title = "货品性质",
    .empty_text = "货品性质不能为空",
    .exists_text = "货品性质已经存在",
    .not_found_text = "货品性质信息不存在",
    .procedure = "p_goods_base_xingzhi_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
    .malformed_tag_is_none = true,
};

}  // namespace

Reply GoodsBaseXingzhiList(Request& r) {
    return DictList(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiUIGet(Request& r) {
    return DictUIGet(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiDetailUIGet(Request& r) {
    return DictDetailUIGet(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiSome(Request& r) {
    return DictSome(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiGet(Request& r) {
    return DictGet(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiAdd(Request& r) {
    return DictAdd(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiSet(Request& r) {
    return DictSet(r, kGoodsBaseXingzhi);
}
Reply GoodsBaseXingzhiDel(Request& r) {
    return DictDel(r, kGoodsBaseXingzhi);
}

}  // namespace httpsrv::vantoq::httppost

/*
 * Binds the 上市日期 dictionary to the generic Dict functions, with every handler reading the same
 * constant definition.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_newold.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Users see 上市日期 in the title and messages, while the table and column are called Newold, so the
// text and the SQL names have to be looked up separately. Generation kSecond goes with the UI and
// detail form handlers, has_some with the picker.
constexpr services::DictDef kGoodsBaseNewold{
    .word = "goods_base_newold",
    .table = "DictNewold",
    .column = "Newold",
    .picker_column = "newold",
    .title = "上市日期",
    .empty_text = "上市日期不能为空",
    .exists_text = "上市日期已经存在",
    .not_found_text = "上市日期信息不存在",
    .procedure = "p_goods_base_newold_list",
    .generation = services::DictGeneration::kSecond,
    .has_some = true,
};

}  // namespace

Reply GoodsBaseNewoldList(Request& r) {
    return DictList(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldUIGet(Request& r) {
    return DictUIGet(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldDetailUIGet(Request& r) {
    return DictDetailUIGet(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldSome(Request& r) {
    return DictSome(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldGet(Request& r) {
    return DictGet(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldAdd(Request& r) {
    return DictAdd(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldSet(Request& r) {
    return DictSet(r, kGoodsBaseNewold);
}
Reply GoodsBaseNewoldDel(Request& r) {
    return DictDel(r, kGoodsBaseNewold);
}

}  // namespace httpsrv::vantoq::httppost

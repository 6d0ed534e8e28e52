/*
 * Answers the six year requests by passing each one on to the generic dictionary handler for its
 * operation, with a common definition that names the storage and the messages.
 */
#include "httpsrv/vantoq/httppost/post_goods_base_year.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The definition is constexpr and is only passed along, so concurrent requests can share it;
// members left out, such as picker_column, keep their defaults.
constexpr services::DictDef kGoodsBaseYear{
    .word = "goods_base_year",
    .table = "DictYear",
    .column = "Year",
    .title = "年份名称",
    .empty_text = "年份名称不能为空",
    .exists_text = "年份名称已经存在",
    .not_found_text = "货品年份信息不存在",
    .procedure = "p_goods_base_year_list",
    .has_some = true,
};

}  // namespace

Reply GoodsBaseYearList(Request& r) {
    return DictList(r, kGoodsBaseYear);
}
Reply GoodsBaseYearGet(Request& r) {
    return DictGet(r, kGoodsBaseYear);
}
Reply GoodsBaseYearAdd(Request& r) {
    return DictAdd(r, kGoodsBaseYear);
}
Reply GoodsBaseYearSet(Request& r) {
    return DictSet(r, kGoodsBaseYear);
}
Reply GoodsBaseYearDel(Request& r) {
    return DictDel(r, kGoodsBaseYear);
}
Reply GoodsBaseYearSome(Request& r) {
    return DictSome(r, kGoodsBaseYear);
}

}  // namespace httpsrv::vantoq::httppost

/*
 * Serves the list, get, add, set and del calls for fee items by passing each request, with one
 * constant description, to the shared Dict functions; table, column, procedure and message texts
 * are changed in that description, not in the handlers.
 */
#include "httpsrv/vantoq/httppost/post_fee_item.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost {
namespace {

constexpr services::DictDef kFeeItem{
    .word = "fee_item",
    .table = "DictFeeItem",
    .column = "FeeItem",
    .title = "费用名称",
    .empty_text = "费用名称不能为空",
    .exists_text = "费用名称已经存在",
    .not_found_text = "费用项目信息不存在",
    .procedure = "p_fee_item_list",
    .trim_reads = true,
};

}  // namespace

Reply FeeItemList(Request& r) {
    return DictList(r, kFeeItem);
}
Reply FeeItemGet(Request& r) {
    return DictGet(r, kFeeItem);
}
Reply FeeItemAdd(Request& r) {
    return DictAdd(r, kFeeItem);
}
Reply FeeItemSet(Request& r) {
    return DictSet(r, kFeeItem);
}
Reply FeeItemDel(Request& r) {
    return DictDel(r, kFeeItem);
}

}  // namespace httpsrv::vantoq::httppost

/*
 * Answers the customer sort requests by handing each one, with a single constant definition, to
 * the shared dictionary functions. The handlers only forward, so a change of table, column,
 * message or procedure for this dictionary is made in kCustomerSort.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_sort.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// has_some goes together with CustomerSortSome, the picker that the customer_v2 filter form names
// as customer_sort.some.
constexpr services::DictDef kCustomerSort{
    .word = "customer_sort",
    .table = "DictSort",
    .column = "[Sort]",
    .picker_column = "sort",
    .title = "客户类别",
    .empty_text = "客户类别不能为空",
    .exists_text = "客户类别已经存在",
    .not_found_text = "客户类别信息不存在",
    .procedure = "p_customer_sort_list",
    .has_some = true,
};

}  // namespace

Reply CustomerSortList(Request& r) {
    return DictList(r, kCustomerSort);
}
Reply CustomerSortGet(Request& r) {
    return DictGet(r, kCustomerSort);
}
Reply CustomerSortAdd(Request& r) {
    return DictAdd(r, kCustomerSort);
}
Reply CustomerSortSet(Request& r) {
    return DictSet(r, kCustomerSort);
}
Reply CustomerSortDel(Request& r) {
    return DictDel(r, kCustomerSort);
}
Reply CustomerSortSome(Request& r) {
    return DictSome(r, kCustomerSort);
}

}  // namespace httpsrv::vantoq::httppost::basic

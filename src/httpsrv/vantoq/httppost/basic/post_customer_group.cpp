/*
 * Answers the customer group requests by handing each one, with a single constant definition, to
 * the shared dictionary functions. The handlers hold no logic of their own, so what sets groups
 * apart from other dictionaries is in kCustomerGroup.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_group.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// The column is written in brackets because GROUP is a reserved word in SQL Server.
constexpr services::DictDef kCustomerGroup{
    .word = "customer_group",
    .table = "DictGroup",
    .column = "[Group]",
    .picker_column = "[group]",
    .title = "客户组",
    .empty_text = "客户组不能为空",
    .exists_text = "客户组已经存在",
    .not_found_text = "客户组信息不存在",
    .procedure = "p_customer_group_list",
    .has_some = true,
};

}  // namespace

Reply CustomerGroupList(Request& r) {
    return DictList(r, kCustomerGroup);
}
Reply CustomerGroupGet(Request& r) {
    return DictGet(r, kCustomerGroup);
}
Reply CustomerGroupAdd(Request& r) {
    return DictAdd(r, kCustomerGroup);
}
Reply CustomerGroupSet(Request& r) {
    return DictSet(r, kCustomerGroup);
}
Reply CustomerGroupDel(Request& r) {
    return DictDel(r, kCustomerGroup);
}
Reply CustomerGroupSome(Request& r) {
    return DictSome(r, kCustomerGroup);
}

}  // namespace httpsrv::vantoq::httppost::basic

/*
 * Serves the supplier groups, a dictionary of names, by giving each handler the same constant
 * description and a general Dict function. The list and the single-record reads and edits thus
 * share one table, column and set of messages.
 */
#include "httpsrv/vantoq/httppost/basic/post_supplier_group.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// The column name is written in brackets because GROUP is a reserved word in SQL.
constexpr services::DictDef kSupplierGroup{
    .word = "supplier_group",
    .table = "DictGroup",
    .column = "[Group]",
    .picker_column = "[group]",
    .title = "供应商组",
    .empty_text = "供应商组不能为空",
    .exists_text = "供应商组已经存在",
    .not_found_text = "供应商组信息不存在",
    .procedure = "p_supplier_group_list",
};

}  // namespace

Reply SupplierGroupList(Request& r) {
    return DictList(r, kSupplierGroup);
}
Reply SupplierGroupGet(Request& r) {
    return DictGet(r, kSupplierGroup);
}
Reply SupplierGroupAdd(Request& r) {
    return DictAdd(r, kSupplierGroup);
}
Reply SupplierGroupSet(Request& r) {
    return DictSet(r, kSupplierGroup);
}
Reply SupplierGroupDel(Request& r) {
    return DictDel(r, kSupplierGroup);
}

}  // namespace httpsrv::vantoq::httppost::basic

/*
 * Serves the wholesale salesmen through two constant descriptions of the same table and column.
 * The first backs the plain list, the picker and the single-record reads and edits; the second
 * backs the V2 list and its two form handlers. Each handler only picks a description and hands it
 * to a general Dict function, so an edit made through the first shows up in both lists.
 */
#include "httpsrv/vantoq/httppost/basic/post_pf_salesman.h"

#include "httpsrv/vantoq/dict_reply.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// The wholesale salesmen of the ERP, keyed by name; both list generations page the same table.
constexpr services::DictDef kPfSalesman{
    .word = "pf_salesman",
    .table = "DictSaleman",
    .column = "Saleman",
    .title = "姓名",
    .empty_text = "姓名不能为空",
    .exists_text = "姓名已经存在",
    .not_found_text = "销售员信息不存在",
    .procedure = "p_pf_salesman_list",
    .has_some = true,
    .args_every_page = true,
};

// Repeats the table, column and messages of kPfSalesman, so a change to those belongs in both.
// What differs is the list procedure, the api name, the second generation and the flags; the
// picker stays with kPfSalesman, which alone sets has_some.
constexpr services::DictDef kPfSalesmanV2{
    .word = "pf_salesman",
    .table = "DictSaleman",
    .column = "Saleman",
    .title = "姓名",
    .empty_text = "姓名不能为空",
    .exists_text = "姓名已经存在",
    .not_found_text = "销售员信息不存在",
    .procedure = "p_pf_salesman_v2_list",
    .api_name = "pf_salesman_v2.list",
    .generation = services::DictGeneration::kSecond,
    .malformed_tag_is_none = true,
};

}  // namespace

Reply PfSalesmanList(Request& r) {
    return DictList(r, kPfSalesman);
}
Reply PfSalesmanGet(Request& r) {
    return DictGet(r, kPfSalesman);
}
Reply PfSalesmanAdd(Request& r) {
    return DictAdd(r, kPfSalesman);
}
Reply PfSalesmanSet(Request& r) {
    return DictSet(r, kPfSalesman);
}
Reply PfSalesmanDel(Request& r) {
    return DictDel(r, kPfSalesman);
}
Reply PfSalesmanSome(Request& r) {
    return DictSome(r, kPfSalesman);
}
Reply PfSalesmanV2List(Request& r) {
    return DictList(r, kPfSalesmanV2);
}
Reply PfSalesmanUIV2Get(Request& r) {
    return DictUIGet(r, kPfSalesmanV2);
}
Reply PfSalesmanDetailUIV2Get(Request& r) {
    return DictDetailUIGet(r, kPfSalesmanV2);
}

}  // namespace httpsrv::vantoq::httppost::basic

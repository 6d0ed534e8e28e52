/*
 * Connects the receipt endpoints to the code shared by money bills. Get, add, set, del and print
 * data pass the request on with the bill definition registered as "receipt"; the list uses its own
 * definition, built once below. The handlers hold no logic of their own, so a change in behaviour
 * belongs in a definition or in the shared functions.
 */
#include "httpsrv/vantoq/httppost/finance/post_receipt.h"

#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/money_bill_reply.h"
#include "httpsrv/vantoq/print_times.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "services/money_bill.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

const services::MoneyBill& Bill() {
    return services::GetMoneyBill("receipt");
}

// Every field in columns_json also appears in page_columns, which besides these names rptid, id,
// ordidx, created_at and salesman_id. A column added to the grid should be entered in both.
const services::ListDef& List() {
    static const services::ListDef def = MoneyListDef({
        .api_name = "receipt.list",
        .procedure = "p_receipt_list",
        .columns_json = R"([
            {"field":"code","title":"单据编号","fixedWidth":120},
            {"field":"salesman_name","title":"销售员","fixedWidth":100},
            {"field":"customer_code","title":"客户编号","fixedWidth":100},
            {"field":"customer_name","title":"客户名称","fixedWidth":120},
            {"field":"balance_account_name","title":"付款方式","fixedWidth":100},
            {"field":"bill_date","title":"单据日期","fixedWidth":120},
            {"field":"audit_time","title":"审核时间","fixedWidth":150},
            {"field":"amount","title":"金额","fixedWidth":100,"numeric":true},
            {"field":"state","title":"已保存","fixedWidth":90,"cellType":"check"},
            {"field":"remark","title":"备注","minimumWidth":150,"cwmode":"lastColumnFill"}])",
        .amount_perm_ids = {"receipt_list", "company_receipt_list"},
        .filters = services::ReceiptListFilters(),
        .page_columns = {"rptid", "id", "ordidx", "code", "customer_code", "balance_account_name",
                         "customer_name", "amount", "bill_date", "created_at", "audit_time", "state",
                         "salesman_id", "salesman_name", "remark"},
        .customer_names = true,
        .grid = true,
    });
    return def;
}

}  // namespace

Reply ReceiptList(Request& r) {
    return MoneyListReply(r, List());
}

Reply ReceiptGet(Request& r) {
    return MoneyBillGet(r, Bill());
}

Reply ReceiptAdd(Request& r) {
    return MoneyBillAdd(r, Bill());
}

Reply ReceiptSet(Request& r) {
    return MoneyBillSet(r, Bill());
}

Reply ReceiptDel(Request& r) {
    return MoneyBillDel(r, Bill());
}

Reply ReceiptPrintData(Request& r) {
    return MoneyBillPrintData(r, Bill());
}

// The print counter works on a BillKind rather than the MoneyBill of the other handlers; both are
// looked up by the text "receipt", so the two lookups must stay in line.
Reply ReceiptPrint(Request& r) {
    return HandlerUpdatePrintTimes(r, services::GetBillKind("receipt"));
}

}  // namespace httpsrv::vantoq::httppost::finance

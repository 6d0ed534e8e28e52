/*
 * Connects the supplier payment endpoints to shared code. The list passes a list definition, the
 * bill handlers pass the money bill description, and the print counter goes through the bill kind
 * instead. Behaviour common to money bills is therefore changed in the shared functions, not here.
 */
#include "httpsrv/vantoq/httppost/post_payment.h"

#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/money_bill_reply.h"
#include "httpsrv/vantoq/print_times.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "services/money_bill.h"

namespace httpsrv::vantoq::httppost {
namespace {

// The key "payment" selects the bill for get, add, set, del and print data alike.
const services::MoneyBill& Bill() {
    return services::GetMoneyBill("payment");
}

// Built on the first call and reused, so the reference outlives the request. The titles are
// display text, while the field names have to agree with page_columns.
const services::ListDef& List() {
    static const services::ListDef def = MoneyListDef({
        .api_name = "payment.list",
        .procedure = "p_payment_list",
        .columns_json = R"([
            {"field":"code","title":"单据编号"},
            {"field":"supplier_name","title":"供应商名称"},
            {"field":"state","title":"审核状态"},
            {"field":"bill_date","title":"业务日期"},
            {"field":"balance_account_name","title":"付款方式"},
            {"field":"amount","title":"结算金额"},
            {"field":"created_at","title":"创建日期"}])",
        .amount_perm_ids = {"payment_list"},
        .filters = services::PaymentListFilters(),
        .page_columns = {"rptid", "ordidx", "id", "code", "balance_account_name", "supplier_name", "amount",
                         "bill_date", "created_at", "state"},
    });
    return def;
}

}  // namespace

Reply PaymentList(Request& r) {
    return MoneyListReply(r, List());
}

Reply PaymentGet(Request& r) {
    return MoneyBillGet(r, Bill());
}

Reply PaymentAdd(Request& r) {
    return MoneyBillAdd(r, Bill());
}

Reply PaymentSet(Request& r) {
    return MoneyBillSet(r, Bill());
}

Reply PaymentDel(Request& r) {
    return MoneyBillDel(r, Bill());
}

Reply PaymentPrintData(Request& r) {
    return MoneyBillPrintData(r, Bill());
}

// Counting a print needs the general bill kind, not the money bill description the other handlers
// use.
Reply PaymentPrint(Request& r) {
    return HandlerUpdatePrintTimes(r, services::GetBillKind("payment"));
}

}  // namespace httpsrv::vantoq::httppost

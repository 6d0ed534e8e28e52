/*
 * Connects the payable fee endpoints to the shared money bill and list code. The handlers hold no
 * logic of their own: the list passes a list definition, the others pass the bill description, and
 * the shared functions do the work.
 */
#include "httpsrv/vantoq/httppost/post_payable_fee.h"

#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/money_bill_reply.h"
#include "services/list_filters.h"
#include "services/money_bill.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Get, add, set, del and print data all take the bill from here, so they cannot end up on
// different bill kinds.
const services::MoneyBill& Bill() {
    return services::GetMoneyBill("payable_fee");
}

// Built once on the first call, so the filters are fetched once too. page_columns also names
// rptid, id and ordidx, which have no titled column.
const services::ListDef& List() {
    static const services::ListDef def = MoneyListDef({
        .api_name = "payable_fee.list",
        .procedure = "p_payable_fee_list",
        .columns_json = R"([
            {"field":"code","title":"单据编号"},
            {"field":"supplier_name","title":"供应商名称"},
            {"field":"state","title":"单据状态"},
            {"field":"bill_date","title":"业务日期"},
            {"field":"item_name","title":"费用项目"},
            {"field":"amount","title":"费用金额"},
            {"field":"created_at","title":"创建日期"}])",
        .amount_perm_ids = {"payable_fee_list"},
        .filters = services::PayableFeeListFilters(),
        .page_columns = {"rptid", "id", "ordidx", "code", "supplier_name", "amount", "item_name", "bill_date",
                         "created_at", "state"},
        .orderby_json = true,
    });
    return def;
}

}  // namespace

Reply PayableFeeList(Request& r) {
    return MoneyListReply(r, List());
}

Reply PayableFeeGet(Request& r) {
    return MoneyBillGet(r, Bill());
}

Reply PayableFeeAdd(Request& r) {
    return MoneyBillAdd(r, Bill());
}

Reply PayableFeeSet(Request& r) {
    return MoneyBillSet(r, Bill());
}

Reply PayableFeeDel(Request& r) {
    return MoneyBillDel(r, Bill());
}

Reply PayableFeePrintData(Request& r) {
    return MoneyBillPrintData(r, Bill());
}

}  // namespace httpsrv::vantoq::httppost

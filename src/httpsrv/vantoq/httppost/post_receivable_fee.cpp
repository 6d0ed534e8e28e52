/*
 * Serves the receivable fee bill's requests by passing each one to a shared money bill handler
 * together with one of two fixed descriptions. Get, add, set, delete and print data take the bill
 * description from Bill(), while the list takes its columns, filters and procedure from List(). No
 * SQL or value check sits here, so behaviour changes either in those descriptions or in the shared
 * handlers.
 */
#include "httpsrv/vantoq/httppost/post_receivable_fee.h"

#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/money_bill_reply.h"
#include "services/list_filters.h"
#include "services/money_bill.h"

namespace httpsrv::vantoq::httppost {
namespace {

const services::MoneyBill& Bill() {
    return services::GetMoneyBill("receivable_fee");
}

const services::ListDef& List() {
    // Built at the first call and shared by later requests; C++ runs this initialisation once even
    // when requests arrive together. Each field in columns_json is also in page_columns, which
    // adds rptid, ordidx, id and created_at without a grid column defined here.
    static const services::ListDef def = MoneyListDef({
        .api_name = "receivable_fee.list",
        .procedure = "p_receivable_fee_list",
        .columns_json = R"([
            {"field":"code","title":"单据编号","fixedWidth":120},
            {"field":"customer_code","title":"客户编号","fixedWidth":100},
            {"field":"customer_name","title":"客户名称","fixedWidth":120},
            {"field":"item_name","title":"费用项目","fixedWidth":120},
            {"field":"bill_date","title":"单据日期","fixedWidth":120},
            {"field":"audit_time","title":"审核时间","fixedWidth":150},
            {"field":"amount","title":"金额","numeric":true,"fixedWidth":100},
            {"field":"state","title":"已保存","cellType":"check","fixedWidth":90},
            {"field":"remark","title":"备注","minimumWidth":150,"cwmode":"lastColumnFill"}])",
        // The fee's own module grants the amounts, as does the list's.
        .amount_perm_ids = {"receivable_fee", "receivable_fee_list"},
        .filters = services::ReceivableFeeListFilters(),
        .page_columns = {"rptid", "ordidx", "id", "code", "customer_code", "customer_name", "amount",
                         "item_name", "bill_date", "created_at", "audit_time", "state", "remark"},
        .customer_names = true,
        .grid = true,
    });
    return def;
}

}  // namespace

Reply ReceivableFeeList(Request& r) {
    return MoneyListReply(r, List());
}

Reply ReceivableFeeGet(Request& r) {
    return MoneyBillGet(r, Bill());
}

Reply ReceivableFeeAdd(Request& r) {
    return MoneyBillAdd(r, Bill());
}

Reply ReceivableFeeSet(Request& r) {
    return MoneyBillSet(r, Bill());
}

Reply ReceivableFeeDel(Request& r) {
    return MoneyBillDel(r, Bill());
}

Reply ReceivableFeePrintData(Request& r) {
    return MoneyBillPrintData(r, Bill());
}

}  // namespace httpsrv::vantoq::httppost

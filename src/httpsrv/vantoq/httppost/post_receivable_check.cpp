#include "httpsrv/vantoq/httppost/post_receivable_check.h"

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/statement_list.h"
#include "services/customer_account.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::JsonObject;

constexpr StatementKindUi kKinds[] = {
    {"销售出货", "/client_sale_outbound_detail", "#FF7F50"},
    {"销售退货", "/client_sale_inbound_return_detail", "#8B4513"},
    {"收款单", "/client_receipt_detail", "#2a9d8f"},
    {"应收费用", "/client_receivable_fee_detail", "#20B2AA"},
    {"零售费用", "/shop_fee_detail", "#20B2AA"},
};

std::vector<services::RptProcArg> ErpVersionArg(const services::ListArgsFor&) {
    return {{"@erp_version = ?", common::dbutil::Value(common::dbutil::GetErpVersion())}};
}

std::vector<services::RptProcArg> NewRunArgs(const services::ListArgsFor& a) {
    if (!a.in.OneFilter) RequireFilterText(a.in, "customer_id", kReceivableCheckNoCustomer);
    return {{common::config::ReadConfig().custom.customer_abbrev_as_name ? "@customer_abbrev_as_name=1"
                                                                         : "@customer_abbrev_as_name=0"}};
}

const services::ListDef& List() {
    static const services::ListDef def = StatementListDef({
        .api_name = "receivable_check.list",
        .procedure = "p_receivable_check_list",
        .columns_json = kCustomerStatementColumns,
        .filter_keys = {"customer_id", "date_begin", "date_end"},
        .page_columns = {"rptid", "ordidx", "bill_type", "bill_id", "bill_date", "related_unit_code",
                         "related_unit_name", "quantity", "amount"},
        .lead_args = ErpVersionArg,
        .new_run_args = NewRunArgs,
    });
    return def;
}

// Retail fees are listed but count in no sum.
JsonObject Total(common::dbutil::Session& db, const zucommon::model::RptQueryInput& in,
                 const std::string& table) {
    const auto rows = db.Query(
        "select isnull(sum(quantity), 0) quantity, "
        "isnull(sum(case when bill_type = ? then amount else 0 end), 0) - "
        "isnull(sum(case when bill_type = ? then amount else 0 end), 0) sale_amount, "
        "isnull(sum(case when bill_type = ? then amount else 0 end), 0) received_amount, "
        "isnull(sum(case when bill_type = ? then amount else 0 end), 0) fee_amount from " +
            table,
        "销售出货", "销售退货", "收款单", "应收费用");
    const std::string customer = FilterText(in, "customer_id");
    JsonObject total;
    total["quantity"] = rows.empty() ? 0 : rows[0].Int("quantity");
    if (const auto begin = FilterDay(in, "date_begin", 1))
        total["begin_amount"] = services::GetCustomerReceivableMoney(db, customer, *begin);
    total["end_amount"] =
        services::GetCustomerReceivableMoney(db, customer, FilterDay(in, "date_end", 0).value_or(""));
    for (const char* key : {"sale_amount", "received_amount", "fee_amount"})
        total[key] = rows.empty() ? 0.0 : rows[0].Double(key);
    total["ui"] = StatementUi(kKinds);
    return total;
}

}  // namespace

Reply ReceivableCheckList(Request& r) {
    return StatementListReply(r, List(), Total);
}

}  // namespace httpsrv::vantoq::httppost

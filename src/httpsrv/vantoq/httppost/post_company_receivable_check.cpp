/*
 * Answers the statement list of one customer within one company, with opening and closing amounts
 * beside the rows. CompanyReceivableCheckList hands the list definition and the Total callback to
 * StatementListReply: the definition names the procedure, filters and page columns, and Total asks
 * p_GetCompanyCustomerAccount for the amounts. Total calls it twice, first for the period and then
 * for the balance at the start, and the second answer replaces part of the first.
 */
#include "httpsrv/vantoq/httppost/post_company_receivable_check.h"

#include "common/dbutil/db.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/post_receivable_check.h"
#include "httpsrv/vantoq/statement_list.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

constexpr StatementKindUi kKinds[] = {
    {"批发", "/client_sale_outbound_detail", "#FF7F50"},
    {"配货出货", "/client_sale_outbound_detail", "#FF7F50"},
    {"退货", "/client_sale_inbound_return_detail", "#8B4513"},
    {"回款", "/client_receipt_detail", "#2a9d8f"},
    {"费用", "/client_receivable_fee_detail", "#20B2AA"},
};

// The ERP's far date: no bound on that side.
constexpr std::string_view kOpenDay = "2900-01-01";

// Both ids are demanded before a new run, and nothing is added to the procedure's arguments, hence
// the empty list.
std::vector<services::RptProcArg> NewRunArgs(const services::ListArgsFor& a) {
    RequireFilterText(a.in, "company_id", kCompanyCheckNoCompany);
    RequireFilterText(a.in, "customer_id", kCompanyCheckNoCustomer);
    return {};
}

const services::ListDef& List() {
    // Built on the first call and shared by later requests, so it must hold nothing that belongs
    // to one request.
    static const services::ListDef def = StatementListDef({
        .api_name = "company_receivable_check.list",
        .procedure = "p_company_receivable_check_list",
        .columns_json = kCustomerStatementColumns,
        .filters = {{"company_id"}, {"customer_id"}, {"date_begin", "date"}, {"date_end", "date"}},
        .page_columns = {"rptid", "ordidx", "bill_type", "bill_id", "bill_date", "quantity", "amount"},
        .new_run_args = NewRunArgs,
    });
    return def;
}

// The first row of the ERP's account, its values as returned; an empty object when none.
JsonObject Account(common::dbutil::Session& db, std::string_view sql,
                   std::vector<common::dbutil::Value> args) {
    const auto rows = common::dbutil::BaseSQLRows2JsonArray(db.Query(sql, std::move(args)));
    return rows.empty() || !rows[0].is_object() ? JsonObject() : rows[0].as_object();
}

double Number(const JsonObject& row, std::string_view key) {
    // A column the row lacks counts as 0, so the sums in Total need no check of their own.
    const Json* value = row.if_contains(key);
    return value == nullptr ? 0.0 : zucommon::util::CastValue("float64", *value).as_double();
}

// Opening and closing from the period call, overridden by the balance at the start when the ERP
// gives one: the closing is then that balance plus the period's movement.
JsonObject Total(common::dbutil::Session& db, const zucommon::model::RptQueryInput& in, const std::string&) {
    const std::string company = FilterText(in, "company_id");
    const std::string customer = FilterText(in, "customer_id");
    const std::string start = FilterDay(in, "date_begin", 1).value_or(std::string(kOpenDay));
    const std::string end = FilterDay(in, "date_end", 0).value_or(std::string(kOpenDay));
    JsonObject total;
    // This result must be stored before the balance below, which overwrites begin_amount and
    // end_amount; when the balance call returns no row, these period figures stand.
    const JsonObject period = Account(
        db, "exec p_GetCompanyCustomerAccount @company_id = ?,@Customer_ID = ?,@StartDate = ?,@EndDate = ?",
        {common::dbutil::Value(company), common::dbutil::Value(customer), common::dbutil::Value(start),
         common::dbutil::Value(end)});
    double movement = 0;
    if (!period.empty()) {
        // A missing column becomes JSON null here, where at() alone would throw.
        const auto get = [&](std::string_view key) { return period.contains(key) ? period.at(key) : Json(); };
        total["begin_amount"] = get("upamount");
        total["end_amount"] = get("ysamount");
        total["current_amount"] = get("currentamount");
        total["received_amount"] = get("payment");
        movement = Number(period, "ysamount");
    }
    const JsonObject balance = Account(
        db, "exec p_GetCompanyCustomerAccount @company_id = ?,@Customer_ID = ?,@EndDate = ?",
        {common::dbutil::Value(company), common::dbutil::Value(customer), common::dbutil::Value(start)});
    if (!balance.empty()) {
        // With a balance of 500 and a period ysamount of 120, begin_amount becomes 500 and
        // end_amount 620; current_amount and received_amount keep the period's values. Without a
        // period row the movement is 0 and both ends equal the balance.
        const double opening = Number(balance, "ysamount");
        total["begin_amount"] = opening;
        total["end_amount"] = opening + movement;
    }
    total["ui"] = StatementUi(kKinds);
    return total;
}

}  // namespace

Reply CompanyReceivableCheckList(Request& r) {
    return StatementListReply(r, List(), Total);
}

}  // namespace httpsrv::vantoq::httppost

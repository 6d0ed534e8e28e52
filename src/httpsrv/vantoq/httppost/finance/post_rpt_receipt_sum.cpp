/*
 * Describes the receipt summary to the shared tab-summary replies: a build step that fills the
 * run's table, the tabs that regroup it and a filter form. The build turns the filter into SQL
 * conditions and bound arguments and runs one template with them, then each tab supplies its own
 * key, name and grouping expressions. The form's selector keys are also the keys the build looks
 * up in the filter, so the two must change together.
 */
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt_sum.h"

#include <string>

#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/finance/sql/rpt_receipt_sum_build.h"
#include "httpsrv/vantoq/tab_summary_reply.h"
#include "services/report_def.h"
#include "services/tab_summary.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

namespace dbutil = common::dbutil;
using services::SummaryTab;

// Receipts of wholesale, franchise and agency customers that are not shut out, within the user's
// customer rights.
void BuildReceiptSum(services::TabBuildFor& run) {
    // The rights condition names @userid, so this argument is bound whatever the filter holds. A
    // RightCust row for 全部 admits every customer; a receipt with no matching row is left out.
    dbutil::SqlArgs args{{"userid", dbutil::Value(std::string(run.user_id))}};
    const std::string customers = services::TabInConditions(
        run.filter, {{"customers", "c.customer_id"}, {"regions", "c.Region"}, {"opn_modes", "c.Mathod"}},
        "exists(select 1 from dbo.RightCust rc where rc.UserNo = @userid and (rc.customer_id = a.Customer_ID "
        "or rc.customer_id = N'全部'))",
        args);
    const std::string payways = services::TabInConditions(run.filter, {{"payways", "a.Payment"}}, "", args);
    const dbutil::SqlArgs dates = services::TabDateBounds(run.filter);
    args.insert(args.end(), dates.begin(), dates.end());
    // The date condition is made from the same bounds that were just added to args, so text and
    // arguments agree.
    const std::string terms = customers + payways + services::TabDateWhere("a.Received_Date", dates);
    dbutil::ExecArgs(
        run.db, dbutil::ParseTplSql(sql::kRptReceiptSumBuild.raw, {{"Table", run.table}, {"Terms", terms}}),
        args);
}

// Both flags are ignored, so the form is the same for every caller. It has no selector for regions
// or opn_modes, though the build accepts them.
zucommon::util::JsonObject ReceiptSumFilter(bool, bool) {
    static const services::ReportDef form = [] {
        services::ReportDef d;
        d.base_items = {services::DateRangeItem()};
        d.selectors = {
            services::Selector("payways", "支付方式", "payway.some?for=receipt", {.empty_option = true}),
            services::Selector("customers", "客户", "customer.some?opnmodetype=4",
                               {.auto_query = false, .display_fields = {"id", "name"}})};
        return d;
    }();
    return services::ReportFilterForm(form, {}, [](std::string_view) { return true; });
}

const services::TabSummaryDef& Def() {
    static const services::TabSummaryDef def = [] {
        services::TabSummaryDef d;
        d.api_name = "rpt_receipt_sum.list";
        d.module = "rpt_receipt_sum";
        d.money_rule = "show_cost";
        d.money_key = "showCost";
        d.ui = "rpt_receipt_sum.tab.list.ui";
        d.figures = {services::TabFigure{"amount", "sum(a.amount)"}};
        d.order = "sum(a.amount) desc";
        // Used both as the tab's key and as its grouping, which SQL Server needs to agree. The
        // left join keeps receipts without a customer record; they share the '' group with
        // customers that have no salesman.
        const std::string salesman = "isnull(rtrim(c.Saleman), '')";
        d.tabs = {
            SummaryTab{"payway", "a.payment", "''", "", "a.payment"},
            SummaryTab{"customer", "a.customer_id", "a.customer_name", "", "a.customer_id,a.customer_name"},
            SummaryTab{"customersaleman", salesman, "''",
                       "left join dbo.Customer c with(nolock) on c.customer_id = a.customer_id", salesman},
        };
        d.indexes = {{"customer", "customer_id"}};
        d.build = BuildReceiptSum;
        d.filter_form = ReceiptSumFilter;
        d.refuse_malformed_tag = true;
        return d;
    }();
    return def;
}

}  // namespace

Reply RptReceiptSumTabListUI(Request& r) {
    return TabSummaryUIReply(r, Def());
}

Reply RptReceiptSumList(Request& r) {
    return TabSummaryListReply(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::finance

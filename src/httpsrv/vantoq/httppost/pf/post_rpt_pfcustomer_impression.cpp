/*
 * Answers the list request for a wholesale customer's sales by category over a fixed recent
 * period. Impression() defines the columns, filters and sums once; on each request LastYearArg
 * adds the start date and BarColours the chart colours through the definition's callbacks.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_impression.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "httpsrv/vantoq/httppost/pf/sales_grid_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "zucommon/util/date_range.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

// The period is always the last year: from today less 364 days, with no end.
void LastYearArg(const services::ReportRunFor&, std::vector<services::RptProcArg>& args) {
    // The subtraction is done in days, so month ends and leap years need no care: 2025-03-10 gives
    // 2024-03-11.
    const std::chrono::year_month_day day{std::chrono::sys_days(zucommon::util::LocalToday()) -
                                          std::chrono::days(364)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    // The date is computed per request, so the shared definition does not go stale at midnight.
    args.push_back({"@begin_date = ?", ::common::dbutil::Value(std::string(text))});
}

void BarColours(services::ReportRunFor& run) {
    // A request that wants no columns gets no colours either.
    if (run.in.NoColumns) return;
    (*run.extra)["bar_bk_color"] = "#50627c";
    (*run.extra)["bar_value_bk_color"] = "#589ad3";
    (*run.extra)["bar_value_color"] = "#ffffff";
}

services::ReportDef Impression() {
    // Shares do not get the error colour for negative values.
    constexpr FigureOpts kShare{.lt0 = false};
    const std::vector<services::RptFieldDef> columns = {
        services::ReportColumn("item", "品类", 120), FigureColumn("outqty", "出货数", 90),
        FigureColumn("backqty", "退货数", 90),       FigureColumn("factqty", "实销数", 90),
        FigureColumn("fhl", "返货率", 100, kShare),  FigureColumn("outzb", "出货占比", 100, kShare)};
    services::ReportDef d;
    d.list.api_name = "rpt_pfcustomer_impression.list";
    d.list.procedure = "p_rpt_pfcustomer_impression_list";
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = services::ColumnIds(columns);
    d.list.filters = {{"customer_id"}, {"sum_type"}, {"order_type"}};
    // Every page carries each row's colours.
    d.bare_columns = {"bk_color", "text_color"};
    d.arg_builders = {LastYearArg};
    // Only the quantities are summed; adding up the rates fhl and outzb would give a meaningless
    // figure.
    d.sums = {"outqty", "backqty", "factqty"};
    d.totals = {.rptcount = true, .with_rows_only = true};
    d.first_page = BarColours;
    return d;
}

}  // namespace

Reply RptPfCustomerImpressionList(Request& r) {
    static const services::ReportDef impression = Impression();
    return ReportList(r, impression);
}

}  // namespace httpsrv::vantoq::httppost::pf

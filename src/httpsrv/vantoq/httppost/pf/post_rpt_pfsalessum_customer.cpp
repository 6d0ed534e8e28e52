/*
 * Defines the sales summary by customer and serves its list, filter form, row UI and output
 * chooser. BuiltIn sets out the columns, filters, sums and selectors, and one ConfiguredReport
 * object supplies either that definition or the one from the JSON file. The filter form bypasses
 * the file and uses the built-in definition.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_customer.h"

#include <vector>

#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"
#include "httpsrv/vantoq/httppost/pf/sales_grid_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using services::ReportColumn;

// The report as built in: its columns, output ids and sums stand until a configuration file
// replaces them; the filter form is always this one.
services::ReportDef BuiltIn() {
    constexpr FigureOpts kCount{.lt0 = false};
    std::vector<services::RptFieldDef> columns = {
        GridColumn("customer_abbrev"),
        FigureColumn("qty", "净销数", 90),
        FigureColumn("amount", "净销额", 100),
        FigureColumn("sales_qty", "出货数", 90),
        FigureColumn("sales_amount", "销售额", 100),
        FigureColumn("return_qty", "退货数", 90),
        FigureColumn("return_amount", "退货额", 100),
        FigureColumn("cost_amount", "净销成本额", 100),
        FigureColumn("gross_profit", "毛利", 100, {.primary = false}),
        FigureColumn("gross_margin", "毛利率", 100, {.numeric = false, .primary = false}),
        ReportColumn("nonaccess_days", "未拿货天数", 120),
        FigureColumn("sales_bill_count", "出货单数", 90, kCount),
        FigureColumn("return_bill_count", "退货单数", 90, kCount),
        Required(GridColumn("customer_code")),
        GridColumn("customer_name"),
        ReportColumn("opn_mode", "经营方式", 90),
        ReportColumn("region", "区域", 90),
        ReportColumn("customer_group", "客户组", 90),
        GridColumn("province"),
        GridColumn("city")};

    services::ReportDef d = SalesGridReport("rpt_pfsalessum_customer", columns);
    // One row per customer: its code stays in every row whatever shows.
    d.bare_columns = {"customer_code"};
    d.list.filters = services::FiltersNamed(
        services::RptPfsalessumCustomerListFilters(),
        {"keywords", "opn_modes", "customers", "customer_groups", "regions", "provinces", "cities"});
    // Ties the cost columns to show_cost. Their ids come from a shared function, so a cost column
    // added here under a new id must be known there too.
    d.trims = {{"show_cost", services::CostColumnIds()}};
    // The margin is a ratio and is not summed: 10% on 1000 and 50% on 100 make 150 on 1100, about
    // 13.6%, not 60%. Days without a purchase are left out as well. Bill counts can be added,
    // since a bill belongs to one customer and so falls in one row.
    d.sums = {"qty",           "amount",           "sales_qty",         "sales_amount", "return_qty",
              "return_amount", "sales_bill_count", "return_bill_count", "cost_amount",  "gross_profit"};
    for (const char* id : {"opn_modes", "customer_groups", "customers", "regions", "provinces", "cities"})
        d.selectors.push_back(SalesGridSelector(id));
    // Index 3 is regions, counted from the loop above: opn_modes 0, customer_groups 1, customers
    // 2, regions 3. Reordering or inserting ids before it would rename another selector.
    d.selectors[3].Name = "区域";
    return d;
}

services::ConfiguredReport report("rpt_pfsalessum_customer.json", BuiltIn);

// The list, row UI and output chooser share this one source, so a configured change of columns
// reaches all three.
const services::ReportDef& rptPfSalesSumCustomerGetUIConfig() {
    return report.Get();
}

}  // namespace

void ResetRptPfSalesSumCustomerUIConfigForTest() {
    report.Reset();
}

Reply RptPfSalesSumCustomerList(Request& r) {
    return ReportList(r, rptPfSalesSumCustomerGetUIConfig());
}
Reply RptPfSalesSumCustomerFilterGet(Request& r) {
    return ReportFilter(r, report.BuiltIn());
}
Reply RptPfSalesSumCustomerUIGet(Request& r) {
    return ReportUI(r, rptPfSalesSumCustomerGetUIConfig());
}
Reply RptPfSalesSumCustomerOutput(Request& r) {
    return ReportOutput(r, rptPfSalesSumCustomerGetUIConfig());
}

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Defines the sales summary by goods and serves its list, filter form, row UI and output chooser.
 * BuiltIn puts together sales, return, cost and stock figures with the goods and supplier columns,
 * then adds filters, sums and selectors. The ConfiguredReport object lets a JSON file stand in for
 * that definition everywhere but in the filter form.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_goods.h"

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
        Required(GridColumn("goods_code")),
        GridColumn("avatar_url"),
        FigureColumn("qty", "净销数", 90),
        FigureColumn("amount", "净销额", 100),
        FigureColumn("sales_qty", "出货数", 90),
        FigureColumn("sales_amount", "销售额", 100),
        FigureColumn("return_qty", "退货数", 90),
        FigureColumn("return_amount", "退货额", 100),
        FigureColumn("cost_amount", "净销成本额", 100),
        FigureColumn("gross_profit", "毛利", 100, {.primary = false}),
        FigureColumn("gross_margin", "毛利率", 100, {.numeric = false, .primary = false}),
        FigureColumn("warehouse_stock", "仓库库存", 100, {.numeric = false, .primary = false}),
        FigureColumn("sales_bill_count", "出货单数", 90, kCount),
        FigureColumn("return_bill_count", "退货单数", 90, kCount),
        GridColumn("goods_name")};
    // Appended after the braced list, so these columns follow the goods name and come before the
    // supplier columns in the built-in order.
    for (const char* id : {"category", "brand", "sex", "year", "season"})
        columns.push_back(GridColumn(id));
    columns.push_back(ReportColumn("supplier_code", "厂商编号", 90));
    columns.push_back(ReportColumn("supplier_name", "厂商名称", 120));

    services::ReportDef d = SalesGridReport("rpt_pfsalessum_goods", columns);
    // One row per goods: its code stays in every row whatever shows.
    d.bare_columns = {"goods_code"};
    d.list.filters =
        services::FiltersNamed(services::RptPfsalessumGoodsListFilters(),
                               {"keywords", "goodses", "customers", "opn_modes", "regions", "brands",
                                "categories", "years", "seasons", "suppliers", "warehouses"});
    // Two separate settings: one governs the supplier code and name, the other the cost columns.
    // Column ids named here must match the ids in the list above.
    d.trims = {{"show_supplier", {"supplier_code", "supplier_name"}},
               {"show_cost", services::CostColumnIds()}};
    // Bill counts are shown per row but not summed, unlike in the customer summary. A bill with
    // three goods counts once in each of three rows, so a sum would give 3 for one bill. The
    // margin is a ratio and is left out too.
    d.sums = {"qty",           "amount",      "sales_qty",    "sales_amount",   "return_qty",
              "return_amount", "cost_amount", "gross_profit", "warehouse_stock"};
    for (const char* id : {"goodses", "customers", "opn_modes", "regions", "brands", "categories", "years",
                           "seasons", "suppliers", "warehouses"})
        d.selectors.push_back(SalesGridSelector(id));
    // Links the supplier selector to the setting that governs the supplier columns.
    d.selector_rules = {{"suppliers", "show_supplier"}};
    return d;
}

services::ConfiguredReport report("rpt_pfsalessum_goods.json", BuiltIn);

const services::ReportDef& rptPfSalesSumGoodsGetUIConfig() {
    return report.Get();
}

}  // namespace

void ResetRptPfSalesSumGoodsUIConfigForTest() {
    report.Reset();
}

Reply RptPfSalesSumGoodsList(Request& r) {
    return ReportList(r, rptPfSalesSumGoodsGetUIConfig());
}
// Reads BuiltIn and not Get, so a configuration file can change the columns without touching the
// filter form.
Reply RptPfSalesSumGoodsFilterGet(Request& r) {
    return ReportFilter(r, report.BuiltIn());
}
Reply RptPfSalesSumGoodsUIGet(Request& r) {
    return ReportUI(r, rptPfSalesSumGoodsGetUIConfig());
}
Reply RptPfSalesSumGoodsOutput(Request& r) {
    return ReportOutput(r, rptPfSalesSumGoodsGetUIConfig());
}

}  // namespace httpsrv::vantoq::httppost::pf

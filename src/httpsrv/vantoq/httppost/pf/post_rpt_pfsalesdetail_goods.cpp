/*
 * Defines the goods sales detail report and serves its list, filter form, row UI and output
 * chooser through the shared report handlers. BuiltIn assembles the definition, and the
 * ConfiguredReport object holds it together with the JSON file that may replace it. List, UI and
 * output take the configured definition, while the filter form takes the built-in one.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalesdetail_goods.h"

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
    constexpr FigureOpts kFigure{.lt0 = false};
    std::vector<services::RptFieldDef> columns = {Required(ReportColumn("bill_date", "日期", 120)),
                                                  Required(ReportColumn("bill_type", "单据类型", 90)),
                                                  Required(GridColumn("goods_code")),
                                                  GridColumn("avatar_url"),
                                                  FigureColumn("qty", "数量", 90, kFigure),
                                                  FigureColumn("amount", "结算额", 100, kFigure),
                                                  FigureColumn("price", "结算价", 90, kFigure),
                                                  GridColumn("goods_name")};
    for (const char* id : {"category", "brand", "sex", "year", "season"})
        columns.push_back(GridColumn(id));
    columns.push_back(ReportColumn("supplier_code", "厂商编号", 90));
    columns.push_back(ReportColumn("supplier_name", "厂商名称", 120));

    // The column list must be complete before this call, since the grid definition is made from
    // it. The assignments below then add what is particular to this report.
    services::ReportDef d = SalesGridReport("rpt_pfsalesdetail_goods", columns);
    // One row per day, kind, goods and price: these stay in every row whatever shows.
    d.bare_columns = {"bill_date", "bill_type", "goods_code"};
    // Picks the named filters out of the report's full list; a new filter has to be named here as
    // well.
    d.list.filters = services::FiltersNamed(services::RptPfsalesdetailGoodsListFilters(),
                                            {"keywords", "goodses", "customers", "opn_modes", "regions",
                                             "brands", "categories", "years", "seasons", "suppliers"});
    d.trims = {{"show_supplier", {"supplier_code", "supplier_name"}}};
    // The price is left out because unit prices do not add up: 2 pieces at 50 and 3 at 60 give an
    // amount of 280, but 110 as a sum of prices would mean nothing.
    d.sums = {"qty", "amount"};
    // The same names as the filters above except keywords, which has no selector.
    for (const char* id : {"goodses", "customers", "opn_modes", "regions", "brands", "categories", "years",
                           "seasons", "suppliers"})
        d.selectors.push_back(SalesGridSelector(id));
    // Uses the same key as the trims, so the supplier selector and the supplier columns depend on
    // one setting.
    d.selector_rules = {{"suppliers", "show_supplier"}};
    return d;
}

services::ConfiguredReport report("rpt_pfsalesdetail_goods.json", BuiltIn);

const services::ReportDef& rptPfSalesDetailGoodsGetUIConfig() {
    return report.Get();
}

}  // namespace

void ResetRptPfSalesDetailGoodsUIConfigForTest() {
    report.Reset();
}

Reply RptPfSalesDetailGoodsList(Request& r) {
    return ReportList(r, rptPfSalesDetailGoodsGetUIConfig());
}
Reply RptPfSalesDetailGoodsFilterGet(Request& r) {
    return ReportFilter(r, report.BuiltIn());
}
Reply RptPfSalesDetailGoodsUIGet(Request& r) {
    return ReportUI(r, rptPfSalesDetailGoodsGetUIConfig());
}
Reply RptPfSalesDetailGoodsOutput(Request& r) {
    return ReportOutput(r, rptPfSalesDetailGoodsGetUIConfig());
}

}  // namespace httpsrv::vantoq::httppost::pf

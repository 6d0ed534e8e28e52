/*
 * Defines one wholesale report in code and answers its four requests from it. BuiltIn assembles
 * the columns, filters, rights, sums and form, and the tracking object holds that definition
 * together with whatever a JSON configuration file puts in its place. List, row UI and output
 * chooser read the configured definition, while the filter form reads the built-in one. The
 * handlers hold no logic of their own: each passes the request and a definition to the shared
 * report functions.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute_track.h"

#include <string>
#include <utility>
#include <vector>

#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "services/permission.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using services::ReportColumn;

// Marks a copy: the column comes in by value, so the caller's own is unchanged and has to be
// replaced with the result, as the goods_code line in BuiltIn does.
services::RptFieldDef FillRow(services::RptFieldDef c) {
    c["_fillrow"] = true;
    return c;
}

// The report as built in: its columns, output ids and sums stand until a configuration file
// replaces them; the filter form is always this one.
services::ReportDef BuiltIn() {
    constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
    std::vector<services::RptFieldDef> columns = {ReportColumn("bill_code", "配货单号", 120),
                                                  FillRow(GridColumn("bill_date")),
                                                  GridColumn("customer_code"),
                                                  GridColumn("customer_abbrev"),
                                                  GridColumn("goods_code"),
                                                  GridColumn("avatar_url"),
                                                  GridColumn("goods_name"),
                                                  GridColumn("color_code"),
                                                  GridColumn("color_name"),
                                                  GridColumn("size"),
                                                  ReportColumn("dist_qty", "配货数", 90, kFigure),
                                                  ReportColumn("dist_amount", "配货额", 100, kFigure),
                                                  ReportColumn("outbound_qty", "出货数", 90, kFigure),
                                                  ReportColumn("outbound_amount", "出货额", 100, kFigure),
                                                  ReportColumn("diff_qty", "差异数", 90, kFigure),
                                                  ReportColumn("diff_amount", "差异额", 100, kFigure),
                                                  FillRow(GridColumn("customer_name"))};
    for (const char* id : {"province", "city", "category", "brand", "sex", "year", "season"})
        columns.push_back(GridColumn(id));
    // The index counts from bill_code at 0: bill_date is 1, customer_code 2, customer_abbrev 3 and
    // goods_code 4. A column added or moved ahead of goods_code shifts it, and the flag would land
    // on another column without any error. It has to be set before ColumnMap and ColumnIds read
    // the vector.
    columns[4] = FillRow(columns[4]);  // goods_code

    services::ReportDef d;
    d.list.api_name = "rpt_sale_distribute_track.list";
    d.list.procedure = "p_rpt_sale_distribute_track_list";
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = services::ColumnIds(columns);
    // A selector added below needs its name here as well; all nine are listed, together with
    // bill_code and date_scope.
    d.list.filters =
        services::FiltersNamed(services::RptSaleDistributeTrackListFilters(),
                               {"keywords", "bill_code", "date_scope", "customers", "regions", "provinces",
                                "cities", "goodses", "brands", "categories", "years", "seasons"});
    d.module = "rpt_sale_distribute_track";
    // No column ids are listed here, only the ending "_amount", which dist_amount, outbound_amount
    // and diff_amount share; the quantity columns do not carry it.
    d.trims = {{std::string(services::rule::kShowAmount), {}, "_amount"}};
    d.sums = {"dist_qty", "dist_amount", "outbound_qty", "outbound_amount", "diff_qty", "diff_amount"};
    d.dates = services::ReportDates::kSingle;
    d.totals = {.rptcount = true, .with_rows_only = true};
    d.ui.footer = services::ReportFooter::kFooterWidget;
    d.ui.item_nontap = false;

    zucommon::model::WidgetItem scope = services::FilterItem("date_scope", "menu", "日期作用域");
    scope.HideWhenSelect = true;
    for (const auto& [id, name] :
         {std::pair{"0", "输出配货单号或配货数时只判断配货日期"}, {"1", "判断所有单据日期"}}) {
        zucommon::util::JsonObject o;
        o["id"] = id;
        o["name"] = name;
        scope.Items.push_back(std::move(o));
    }
    // Matches the id of the first choice above, so it must change with that id.
    scope.Value = "0";
    d.base_items = {services::DateRangeItem(), scope, services::FilterItem("bill_code", "", "配货单号")};
    for (const char* id : {"customers", "regions", "provinces", "cities", "goodses", "brands", "categories",
                           "years", "seasons"})
        d.selectors.push_back(WholesaleSelector(id));
    return d;
}

services::ConfiguredReport tracking("rpt_sale_distribute_track.json", BuiltIn);

// The configured report; its amount columns, whatever the file names, need the amount right.
const services::ReportDef& rptSaleDistributeTrackGetUIConfig() {
    return tracking.Get();
}

}  // namespace

void ResetRptSaleDistributeTrackUIConfigForTest() {
    tracking.Reset();
}

Reply RptSaleDistributeTrackList(Request& r) {
    return ReportList(r, rptSaleDistributeTrackGetUIConfig());
}
Reply RptSaleDistributeTrackFilterGet(Request& r) {
    return ReportFilter(r, tracking.BuiltIn());
}
Reply RptSaleDistributeTrackUIGet(Request& r) {
    return ReportUI(r, rptSaleDistributeTrackGetUIConfig());
}
Reply RptSaleDistributeTrackOutput(Request& r) {
    return ReportOutput(r, rptSaleDistributeTrackGetUIConfig());
}

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Defines three purchase line reports from one recipe and answers four requests for each: list,
 * filter form, UI and output. LineReport turns a small LineKind into a full ReportDef, and
 * Inbound, Order and OutboundReturn each hold one finished definition. Every handler passes its
 * request and the matching definition to the shared report replies, so the four answers of a
 * report work from the same columns, filters, rights and sums. A change in LineReport reaches all
 * three reports unless one of the LineKind flags guards it.
 */
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_detail.h"

#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/purchase/report_items.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

using services::ReportColumn;

// What sets one line report of the family apart.
struct LineKind {
    std::string id;          // report id and permission module
    std::string bill_title;  // the bill number's column and filter title
    bool warehouse = false;  // warehouse columns, filter and picker; the order number
    bool finished = false;   // the order's finished flag
    // The procedure's filters, of which the report binds all but the period (the kit's own).
    const std::vector<services::FilterDecl>& (*filters)() = nullptr;
};

// Works through the definition in order: columns, then the list with its filters, then rights and
// sums, then the filter form and its pickers. The two flags are tested again in each part, so a
// column, its filter and its form item have to be added or removed together. k.filters is called
// without a test and must be set, although its default is null.
services::ReportDef LineReport(const LineKind& k) {
    constexpr services::ColumnOpts kNumber{.numeric = true, .lt0 = true};
    // The picture and remark columns need keys that ReportColumn is not given here, so they are
    // prepared first and placed in the lists below by name.
    services::RptFieldDef avatar = ReportColumn("avatar_url", "图片", 60);
    avatar["cellType"] = "image";
    services::RptFieldDef remark = ReportColumn("remark", "备注", 0);
    remark["minimumWidth"] = 150;
    remark["cwmode"] = "lastColumnFill";
    std::vector<services::RptFieldDef> columns = {
        ReportColumn("bill_code", k.bill_title, 120), ReportColumn("manual_code", "手工单号", 120),
        ReportColumn("bill_date", "单据日期", 120), ReportColumn("supplier_code", "供应商编号", 120),
        ReportColumn("supplier_abbrev", "供应商简称", 120)};
    if (k.warehouse) columns.push_back(ReportColumn("warehouse_code", "仓库编号", 120));
    // The elements of a braced list are const, so the loop takes each one as a copy and moves that
    // copy into the vector. Binding by const reference would turn the move into a second copy.
    for (auto c :
         {ReportColumn("goods_code", "货号", 120), avatar, ReportColumn("goods_name", "品名", 120),
          ReportColumn("color_code", "颜色", 90), ReportColumn("color_name", "颜色名称", 90),
          ReportColumn("size", "尺码", 90), ReportColumn("price", "结算价", 90, kNumber),
          ReportColumn("quantity", "数量", 90, kNumber), ReportColumn("amount", "金额", 100, kNumber),
          ReportColumn("unit_price", "吊牌价", 90, kNumber),
          ReportColumn("unit_amount", "吊牌额", 100, kNumber), CheckColumn("state", "已审核", "审核状态")})
        columns.push_back(std::move(c));
    // Receipts and returns carry the order number as an extra column. The order report goes
    // without it because its own bill_code already has the title 订货单号.
    if (k.warehouse) columns.push_back(ReportColumn("order_code", "订货单号", 120));
    if (k.finished) columns.push_back(CheckColumn("finished", "已完成", "完成状态"));
    for (auto c : {ReportColumn("created_at", "录入日期", 150), ReportColumn("audited_at", "审核日期", 150),
                   remark, ReportColumn("supplier_name", "供应商名称", 120)})
        columns.push_back(std::move(c));
    if (k.warehouse) columns.push_back(ReportColumn("warehouse_name", "仓库名称", 120));
    // Only the first pair spells out its type, two C strings, and the braces after it convert to
    // that type. Whatever entry is moved to the front has to be written as std::pair too.
    for (const auto& [id, title] : {std::pair{"category", "类别"},
                                    {"brand", "品牌"},
                                    {"sex", "性别"},
                                    {"year", "年份"},
                                    {"season", "季节"}})
        columns.push_back(ReportColumn(id, title, 90));

    services::ReportDef d;
    // The id is the stem of both names: "rpt_purchase_order" gives the API name
    // "rpt_purchase_order.list" and the procedure "p_rpt_purchase_order_list". Renaming an id
    // therefore also changes the procedure that is named, and the permission module set below.
    d.list.api_name = k.id + ".list";
    d.list.procedure = "p_" + k.id + "_list";
    // The column map and the default items come from the same vector, so a column pushed above is
    // also one of the defaults, in the order of the pushes.
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = services::ColumnIds(columns);
    // Names the filters to take from the procedure's own declarations, so each name here must
    // match one declared there. The flags decide as they do for the columns: receipts and returns
    // offer 16 names, with warehouses and order_code, and orders offer 15, with finished instead
    // of those two.
    std::vector<std::string> offered = {"keywords", "bill_code", "suppliers"};
    if (k.warehouse) offered.push_back("warehouses");
    for (const char* ids : {"goodses", "brands", "categories", "years", "seasons"})
        offered.push_back(ids);
    offered.push_back("manual_code");
    if (k.warehouse) offered.push_back("order_code");
    offered.push_back("state");
    if (k.finished) offered.push_back("finished");
    for (const char* day : {"created_begin", "created_end", "audited_begin", "audited_end"})
        offered.push_back(day);
    d.list.filters = services::FiltersNamed(k.filters(), offered);
    d.module = k.id;
    // The settlement price shows the amount too; the tag amount needs the amount right.
    d.trims = {{std::string(services::rule::kShowPrice), {"price", "amount"}},
               {std::string(services::rule::kShowAmount), {"unit_amount"}}};
    // The two prices stay out of the sums, since adding prices per piece over several lines gives
    // no useful figure.
    d.sums = {"quantity", "amount", "unit_amount"};
    d.dates = services::ReportDates::kSingle;
    d.totals = {.rptcount = true, .with_rows_only = true};
    // In the default order a run keeps its names apart, in side tables that its last page drops
    // with it.
    d.side_table = true;
    d.layout = {};
    d.ui.footer = services::ReportFooter::kFooterWidget;

    // The kit's range item is changed as a local copy, so the new label stays with these reports.
    zucommon::model::WidgetItem range = services::DateRangeItem();
    range.Label = "出货日期";
    d.base_items = {range, FilterItem("bill_code", "", k.bill_title)};
    if (k.warehouse) d.base_items.push_back(FilterItem("order_code", "", "订货单号"));
    d.base_items.push_back(StateMenuItem("state", "审核状态", "未审核", "已审核"));
    if (k.finished) d.base_items.push_back(StateMenuItem("finished", "完成状态", "未完成", "已完成"));
    for (const auto& [id, label] : {std::pair{"created_begin", "录入开始日期"},
                                    {"created_end", "录入截止日期"},
                                    {"audited_begin", "审核开始日期"},
                                    {"audited_end", "审核截止日期"}})
        d.base_items.push_back(FilterItem(id, "date", label));

    // Two option sets cover most pickers: goods and warehouses show id and name without an
    // automatic query, while the dictionary pickers add an empty option. Suppliers show the
    // abbreviation instead of the name, so they need options of their own.
    const services::SelectorOpts picked{.auto_query = false, .display_fields = {"id", "name"}};
    const services::SelectorOpts dict{.empty_option = true};
    d.selectors.push_back(services::Selector("suppliers", "供应商", "supplier.some",
                                             {.auto_query = false, .display_fields = {"id", "abbrev"}}));
    if (k.warehouse)
        d.selectors.push_back(services::Selector("warehouses", "仓库", "warehouse.some", picked));
    d.selectors.push_back(services::Selector("goodses", "货品", "goods.some", picked));
    d.selectors.push_back(services::Selector("brands", "品牌", "brand.some", dict));
    d.selectors.push_back(services::Selector("categories", "类别", "goods_base_category.some", dict));
    d.selectors.push_back(services::Selector("years", "年份", "goods_base_year.some", dict));
    d.selectors.push_back(services::Selector("seasons", "季节", "goods_base_season.some", dict));
    return d;
}

// Builds the receipt report on the first call and returns the same object afterwards. C++ runs the
// initialisation of a local static once even when several threads arrive together, and the
// reference stays valid while requests are served. The finished flag is not named and keeps its
// default, false.
const services::ReportDef& Inbound() {
    static const services::ReportDef def = LineReport({.id = "rpt_purchase_inbound",
                                                       .bill_title = "收货单号",
                                                       .warehouse = true,
                                                       .filters = services::RptPurchaseInboundListFilters});
    return def;
}

// The one kind with a finished flag and no warehouse. It therefore has the 已完成 column, filter and
// menu, and lacks the warehouse columns and picker as well as the separate order number.
const services::ReportDef& Order() {
    static const services::ReportDef def = LineReport({.id = "rpt_purchase_order",
                                                       .bill_title = "订货单号",
                                                       .finished = true,
                                                       .filters = services::RptPurchaseOrderListFilters});
    return def;
}

// Sets the same flag as the receipts, so the two reports have the same layout. They differ in id,
// bill title and the procedure's filter declarations.
const services::ReportDef& OutboundReturn() {
    static const services::ReportDef def =
        LineReport({.id = "rpt_purchase_outbound_return",
                    .bill_title = "退货单号",
                    .warehouse = true,
                    .filters = services::RptPurchaseOutboundReturnListFilters});
    return def;
}

}  // namespace

Reply RptPurchaseInboundList(Request& r) {
    return ReportList(r, Inbound());
}
Reply RptPurchaseInboundFilterGet(Request& r) {
    return ReportFilter(r, Inbound());
}
Reply RptPurchaseInboundUIGet(Request& r) {
    return ReportUI(r, Inbound());
}
Reply RptPurchaseInboundOutput(Request& r) {
    return ReportOutput(r, Inbound());
}
Reply RptPurchaseOrderList(Request& r) {
    return ReportList(r, Order());
}
Reply RptPurchaseOrderFilterGet(Request& r) {
    return ReportFilter(r, Order());
}
Reply RptPurchaseOrderUIGet(Request& r) {
    return ReportUI(r, Order());
}
Reply RptPurchaseOrderOutput(Request& r) {
    return ReportOutput(r, Order());
}
Reply RptPurchaseOutboundReturnList(Request& r) {
    return ReportList(r, OutboundReturn());
}
Reply RptPurchaseOutboundReturnFilterGet(Request& r) {
    return ReportFilter(r, OutboundReturn());
}
Reply RptPurchaseOutboundReturnUIGet(Request& r) {
    return ReportUI(r, OutboundReturn());
}
Reply RptPurchaseOutboundReturnOutput(Request& r) {
    return ReportOutput(r, OutboundReturn());
}

}  // namespace httpsrv::vantoq::httppost::purchase

/*
 * Builds one report definition, with columns, filters, sums, widgets and rights, and answers the
 * list, filter, UI and output requests from it. Def creates the definition on its first call, and
 * later calls return the same constant object. What depends on the user is decided per request:
 * the definition names the permission rules for the purchase price and the suppliers, and
 * RequirePriceKeys looks at the columns that user would really get before the price may be shown.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_sale_stock.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;

constexpr std::string_view kModule = "rpt_sale_stock";

// A price is only of use on a row that names the goods and the warehouse or shop it came to.
void RequirePriceKeys(common::dbutil::Session& db, std::string_view user_id,
                      zucommon::model::RptQueryInput& in, services::ReportDef& def) {
    // The user's permitted columns have to be known first, because the item list is worked out
    // from both the request and these rights. The check below therefore sees the columns that will
    // be output, not merely those the client asked for.
    const std::vector<std::string> allowed = services::ReportAllowedIds(db, user_id, def);
    const auto items = services::CommonRptQueryListVars(in, def.list.columns, allowed, "a.").items;
    const auto has = [&](std::string_view id) {
        return std::find(items.begin(), items.end(), id) != items.end();
    };
    // The three keys are needed together. Items goods_code, item_type, last_purprice are refused
    // because item_code is missing; with item_code added they pass, and a list without
    // last_purprice passes whatever else it holds.
    if (has("last_purprice") && !(has("goods_code") && has("item_type") && has("item_code")))
        throw zucommon::util::Error("输出最近采购价必须同时输出货号，项目类型，项目编号");
}

// Makes a single-choice widget whose options keep the order of the initializer list. Each pair
// becomes an object with the key under "id" and the shown text under "name", so the key is what a
// filter of the same ID has to understand.
zucommon::model::WidgetItem Menu(std::string_view id, std::string_view label,
                                 std::initializer_list<std::pair<const char*, const char*>> items) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = "menu";
    item.Label = label;
    for (const auto& [key, name] : items) {
        zucommon::util::JsonObject o;
        o["id"] = key;
        o["name"] = name;
        item.Items.push_back(std::move(o));
    }
    // The preset is fixed at 0 for whatever menu is built here, so a caller has to give its
    // default choice the key 0, as both callers below do.
    item.Value = 0;
    return item;
}

// The lambda runs once, on the first call, and C++ makes other threads wait until it has finished.
// Callers get a reference to a constant, so per-request changes cannot be stored here.
const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
        // The picture column is built apart from the others because it needs a cellType, which
        // ReportColumn does not take as an argument here.
        services::RptFieldDef avatar = ReportColumn("avatar_url", "图片", 60);
        avatar["cellType"] = "image";
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("item_type", "项目类型", 120),
            ReportColumn("item_code", "项目编号", 120),
            ReportColumn("item_name", "项目", 120),
            ReportColumn("goods_code", "货号", 120),
            avatar,
            ReportColumn("goods_name", "品名", 120),
            ReportColumn("category", "类别", 90),
            ReportColumn("category2", "二级类别", 90),
            ReportColumn("brand", "品牌", 90),
            ReportColumn("sex", "性别", 90),
            ReportColumn("year", "年份", 90),
            ReportColumn("season", "季节", 90),
            ReportColumn("color_code", "颜色", 90),
            ReportColumn("color_name", "颜色名称", 90),
            ReportColumn("size", "尺码", 90),
            ReportColumn("sale_qty", "销售数", 90, kFigure),
            ReportColumn("stock_qty", "库存数", 90, kFigure),
            ReportColumn("last_purprice", "最近采购价", 90, {.numeric = true})};
        services::ReportDef d;
        d.list.api_name = "rpt_sale_stock.list";
        d.list.procedure = "p_rpt_sale_stock_list";
        d.list.columns = services::ColumnMap(columns);
        // The default layout includes the price and also goods_code, item_type and item_code, so
        // it satisfies RequirePriceKeys. Taking one of those three out while leaving last_purprice
        // in would make the default choice itself fail.
        d.list.default_items = {"avatar_url", "goods_code", "goods_name",   "item_name", "color_code",
                                "size",       "sale_qty",   "stock_qty",    "item_type", "item_code",
                                "color_name", "category",   "category2",    "brand",     "sex",
                                "year",       "season",     "last_purprice"};
        // These names have to match the widget ids further down: the two menus and the selectors
        // send their values under the same names. A new selector needs its name here as well.
        d.list.filters = services::FiltersNamed(
            services::RptSaleStockListFilters(),
            {"keywords", "size_horz", "goods_show", "warehouses", "shops", "opn_modes", "regions", "goodses",
             "brands", "categories", "years", "seasons", "manufacturers", "suppliers", "newolds"});
        d.module = kModule;
        d.trims = {{std::string(services::rule::kShowPurchasePrice), {"last_purprice"}}};
        d.sums = {"sale_qty", "stock_qty"};
        d.dates = services::ReportDates::kSingle;
        d.arg_builders = {services::ExcludeRetailOrderIdArg};
        // This hook is handed the session and the user id, which the price check needs to look up
        // the user's permitted columns.
        d.prepare_for = RequirePriceKeys;
        d.totals = {.rptcount = true, .with_rows_only = true};
        d.ui.footer = services::ReportFooter::kFooterWidget;

        // The period limits the sales only, as the stock figures are current, so the shared date
        // item is relabelled as the sales date. It is a local copy and other reports keep their
        // own label.
        zucommon::model::WidgetItem range = services::DateRangeItem();
        range.Label = "销售日期";
        d.base_items = {range, Menu("size_horz", "尺码显示方式", {{"0", "尺码竖排"}, {"1", "尺码横排"}}),
                        Menu("goods_show", "货品显示", {{"0", "有销售或库存的货品"}, {"1", "所有货品"}})};
        const services::SelectorOpts dict{.empty_option = true};
        d.bad_extra_escape_refused = true;
        d.selectors = {
            services::Selector("goodses", "货品", "goods.some",
                               {.auto_query = false, .display_fields = {"id", "name"}}),
            services::Selector("warehouses", "仓库", "warehouse.some",
                               {.auto_query = false, .empty_option = true, .display_fields = {"id", "name"}}),
            services::Selector(
                "shops", "店铺", "shop.some",
                {.auto_query = false, .empty_option = true, .display_fields = {"id", "abbrev"}}),
            services::OpnModesSelector(),
            services::Selector("regions", "店铺区域", "region.some", dict),
            services::Selector("brands", "品牌", "brand.some", dict),
            services::Selector("categories", "类别", "goods_base_category.some", dict),
            services::Selector("years", "年份", "goods_base_year.some", dict),
            services::Selector("seasons", "季节", "goods_base_season.some", dict),
            services::Selector("manufacturers", "厂家", "goods_base_manufacturer.some", dict),
            services::Selector("suppliers", "供应商", "supplier.some",
                               {.auto_query = false, .empty_option = true}),
            services::Selector("newolds", "上市日期", "goods_base_newold.some", dict)};
        // Ties the supplier selector to the supplier right. The key has to equal the selector's id
        // above, or the rule would point at nothing.
        d.selector_rules = {{"suppliers", std::string(services::rule::kShowSupplier)}};
        return d;
    }();
    return def;
}

}  // namespace

Reply RptSaleStockList(Request& r) {
    return ReportList(r, Def());
}
Reply RptSaleStockFilterGet(Request& r) {
    return ReportFilter(r, Def());
}
Reply RptSaleStockUIGet(Request& r) {
    return ReportUI(r, Def());
}
Reply RptSaleStockOutput(Request& r) {
    return ReportOutput(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::retail

/*
 * Describes the purchase order tracking report once and serves its list, filter form, UI and
 * output from that single definition. Def builds the columns first, with a table of five figures
 * that also yields the list of sums and the list of amounts cut by the amount right. It then adds
 * the filters, the date scope menu and the pickers. The handlers only pass the request and the
 * definition on to the shared report replies.
 */
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_track.h"

#include <string>
#include <tuple>
#include <utility>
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

// The lambda runs on the first call and its result lives in a local static, so later requests
// share one definition that must not depend on the caller.
const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
        // Takes the field by value, marks the copy and returns it, which lets the mark be added
        // inside the column list. Bill date, goods code and goods name carry it.
        const auto own_row = [](services::RptFieldDef c) {
            c["_fillrow"] = true;
            return c;
        };
        services::RptFieldDef avatar = ReportColumn("avatar_url", "图片", 60);
        avatar["cellType"] = "image";
        std::vector<services::RptFieldDef> columns = {ReportColumn("bill_code", "订货单号", 120),
                                                      own_row(ReportColumn("bill_date", "单据日期", 120)),
                                                      ReportColumn("supplier_code", "供应商", 120),
                                                      own_row(ReportColumn("goods_code", "货号", 120)),
                                                      avatar,
                                                      own_row(ReportColumn("goods_name", "品名", 120)),
                                                      ReportColumn("color_code", "颜色", 90),
                                                      ReportColumn("size", "尺码", 90)};
        // Both lists are filled by the loop below: sums receives quantities and amounts, amounts
        // only the money columns that the right removes.
        std::vector<std::string> sums, amounts;
        // One entry yields two columns, so "owed" becomes owed_qty and owed_amount. The five
        // entries give ten columns, ten sums and five trimmed amounts, and a new figure added here
        // reaches all three lists without further edits. The procedure has to return columns under
        // these built names. The first entry is a typed tuple because the braces after it take
        // their type from it.
        for (const auto& [figure, qty_title, amount_title] : {std::tuple{"order", "订货数", "订货额"},
                                                              {"received", "收货数", "收货额"},
                                                              {"returned", "退货数", "退货额"},
                                                              {"net_received", "净收数", "净收额"},
                                                              {"owed", "未收数", "未收额"}}) {
            const std::string qty = std::string(figure) + "_qty", amount = std::string(figure) + "_amount";
            columns.push_back(ReportColumn(qty, qty_title, 90, kFigure));
            columns.push_back(ReportColumn(amount, amount_title, 100, kFigure));
            sums.insert(sums.end(), {qty, amount});
            amounts.push_back(amount);
        }
        // These descriptive columns stand after the figures and get no numeric options, so they
        // are neither summed nor trimmed.
        for (const auto& [id, title, width] : {std::tuple{"color_name", "颜色名称", 90},
                                               {"supplier_abbrev", "供应商简称", 120},
                                               {"supplier_name", "供应商名称", 120},
                                               {"province", "省份", 90},
                                               {"city", "城市", 90},
                                               {"category", "类别", 90},
                                               {"brand", "品牌", 90},
                                               {"sex", "性别", 90},
                                               {"year", "年份", 90},
                                               {"season", "季节", 90}})
            columns.push_back(ReportColumn(id, title, width));

        services::ReportDef d;
        d.list.api_name = "rpt_purchase_track.list";
        d.list.procedure = "p_rpt_purchase_track_list";
        // The vector now holds 28 columns: 8 leading ones, 10 figures and 10 descriptive ones. The
        // map and the default items are both made from it, so it must be complete at this point.
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        // All but the period, which the report binds itself.
        d.list.filters =
            services::FiltersNamed(services::RptPurchaseTrackListFilters(),
                                   {"keywords", "bill_code", "date_scope", "suppliers", "provinces", "cities",
                                    "goodses", "brands", "categories", "years", "seasons"});
        d.module = "rpt_purchase_track";
        // One rule covers all five amounts; the quantities stay visible without the right.
        d.trims = {{std::string(services::rule::kShowAmount), amounts}};
        d.sums = sums;
        d.dates = services::ReportDates::kSingle;
        d.totals = {.rptcount = true, .with_rows_only = true};
        // In the default order a run keeps its names apart, in side tables that its last page
        // drops with it.
        d.side_table = true;
        d.ui.footer = services::ReportFooter::kFooterWidget;

        // The menu is put together by hand because StateMenuItem would add an entry for all, and
        // this choice has just two meanings: with "0" only the order date is tested when the order
        // number or ordered quantity is output, with "1" the dates of all bills are.
        zucommon::model::WidgetItem scope = FilterItem("date_scope", "menu", "日期作用域");
        scope.HideWhenSelect = true;
        for (const auto& [id, name] :
             {std::pair{"0", "输出订单号或订货数时只判断订单日期"}, {"1", "判断所有单据日期"}}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            o["name"] = name;
            scope.Items.push_back(std::move(o));
        }
        // Preselects the first entry, so the value has to remain one of the ids listed above.
        scope.Value = "0";
        // The braced list copies scope, so its entries and its value must be set before this line;
        // later changes to the local item would not reach the form.
        d.base_items = {services::DateRangeItem(), scope, FilterItem("bill_code", "", "订单编号")};

        // Only the four goods dictionaries take the empty option. Provinces and cities use the
        // selector's defaults, and suppliers and goods switch off the automatic query.
        const services::SelectorOpts dict{.empty_option = true};
        d.selectors = {services::Selector("suppliers", "供应商", "supplier.some",
                                          {.auto_query = false, .display_fields = {"id", "abbrev"}}),
                       services::Selector("provinces", "省份", "province.some"),
                       services::Selector("cities", "城市", "city.some"),
                       services::Selector("goodses", "货品", "goods.some",
                                          {.auto_query = false, .display_fields = {"id", "name"}}),
                       services::Selector("brands", "品牌", "brand.some", dict),
                       services::Selector("categories", "类别", "goods_base_category.some", dict),
                       services::Selector("years", "年份", "goods_base_year.some", dict),
                       services::Selector("seasons", "季节", "goods_base_season.some", dict)};
        return d;
    }();
    return def;
}

}  // namespace

Reply RptPurchaseTrackList(Request& r) {
    return ReportList(r, Def());
}
Reply RptPurchaseTrackFilterGet(Request& r) {
    return ReportFilter(r, Def());
}
Reply RptPurchaseTrackUIGet(Request& r) {
    return ReportUI(r, Def());
}
Reply RptPurchaseTrackOutput(Request& r) {
    return ReportOutput(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::purchase

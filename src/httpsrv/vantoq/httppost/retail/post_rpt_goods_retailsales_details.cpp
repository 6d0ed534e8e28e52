/*
 * Describes one report as data and hands that description to the shared list, filter and UI
 * handlers, which is why the handlers here hold no logic. The rows come from a stored procedure,
 * while the totals come from a hook that queries the run's own "_detail" table, the same
 * bill-level table the drill-downs read. Each goods card passes its goods code as `id` and the
 * run's tag as `rpttag` to those drill-downs, so these argument names must stay in step with the
 * fields their request binds.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;

// The card of one goods row, with its two drill-downs, and the card of the totals.
constexpr const char* kItemWidget =
    R"({"widget":"Card","padding":{"left":10,"right":10,"bottom":10},"child":{"widget":"Column","children":[)"
    R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"AutoSizeText","text":"{{goods_code}}"}},)"
    R"({"widget":"TextButton","child":{"widget":"Text","text":"色码明细","style":{"fontSize":12,"color":"primary"}},)"
    R"("action":{"type":"routeToNamed","name":"rpt_goods_retailsales_details_colorsize","arguments":{"id":"{{goods_code}}","rpttag":"{{_rpttag_}}"}}},)"
    R"({"widget":"TextButton","child":{"widget":"Text","text":"小票明细","style":{"fontSize":12,"color":"primary"}},)"
    R"("action":{"type":"routeToNamed","name":"rpt_goods_retailsales_details_bill","arguments":{"id":"{{goods_code}}","rpttag":"{{_rpttag_}}"}}}]},)"
    R"({"widget":"Row","children":[{"widget":"AvatarImage","imgUrl":"{{ avatar_url }}","width":80,"height":80},)"
    R"({"widget":"SizedBox","width":8},{"widget":"Expanded","child":{"widget":"GestureDetector",)"
    R"("onTap":{"type":"routeToNamed","name":"rpt_goods_base_detail","arguments":{"id":"{{goods_code}}"}},)"
    R"("child":{"widget":"Column","crossAxisAlignment":"start","children":[{"widget":"Text","text":"品名: {{goods_name}}"},)"
    R"({"widget":"Text","text":"助记码: {{mnemonic_code}}"},{"widget":"Text","text":"品牌: {{brand}}"},)"
    R"({"widget":"Text","text":"吊牌价: {{unit_price}}"}]}}}]},{"widget":"Divider","thickness":0.5},)"
    R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[)"
    R"({"widget":"VertItemWidget","label":"金额","value":"{{sales_amount}}"},)"
    R"({"widget":"VertItemWidget","label":"平均折扣","value":"{{discount}}"},)"
    R"({"widget":"VertItemWidget","label":"平均单价","value":"{{price}}"},)"
    R"({"widget":"VertItemWidget","label":"数量","value":"{{quantity}}"}]}]}})";
// The placeholders here are filled from the keys that DetailTotals writes; a key renamed on one
// side must be renamed on the other.
constexpr const char* kItemTotalWidget =
    R"({"widget":"Card","margin":{"bottom":10},"child":{"widget":"Padding","padding":10,"child":{"widget":"Row",)"
    R"("mainAxisAlignment":"spaceBetween","children":[)"
    R"({"widget":"VertItemWidget","label":"销售金额","value":"{{sales_amount}}"},)"
    R"({"widget":"VertItemWidget","label":"实收金额","value":"{{received_amount}}"},)"
    R"({"widget":"VertItemWidget","label":"销售数量","value":"{{quantity}}"},)"
    R"({"widget":"VertItemWidget","label":"销售单数","value":"{{bill_count}}"}]}}})";

// The totals come from the bill-level table, not from the result table.
void DetailTotals(services::ReportRunFor& run, zucommon::util::JsonObject& total) {
    // Each line of the table adds to the sums, but a bill counts once however many lines it has.
    // With 2 pieces at 50 and 1 at 30 on one bill and 1 at 20 on another, quantity is 4,
    // bill_count 2 and sales_amount 150. A run without lines gives NULL sums, which isnull turns
    // into 0.
    const auto rows = run.db.Query(
        "select isnull(sum(quantity), 0) quantity, count(distinct bill_id) bill_count, "
        "isnull(sum(price * quantity), 0) sales_amount from " +
        common::dbutil::RptDataTableName(run.rpttag) + "_detail");
    // An aggregate without GROUP BY returns one row even over an empty table, so the fallback to 0
    // is only a guard.
    const double amount = rows.empty() ? 0 : rows[0].Double("sales_amount");
    total["sales_amount"] = amount;
    total["received_amount"] = amount;
    total["quantity"] = rows.empty() ? 0 : rows[0].Int("quantity");
    total["bill_count"] = rows.empty() ? 0 : rows[0].Int("bill_count");
}

}  // namespace

const services::ReportDef& RptGoodsRetailsalesDetailsDef() {
    // The lambda runs once, on the first call, and C++ makes concurrent first callers wait for it.
    // Later calls get the same object, so nothing that depends on a request or a user may go into
    // it.
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kNumber{.numeric = true};
        // The picture column is made apart from the others because it needs a cell type of its
        // own, set on the next line.
        auto avatar = ReportColumn("avatar_url", "图片", 0);
        avatar["cellType"] = "image";
        const std::vector<services::RptFieldDef> columns = {
            avatar,
            ReportColumn("goods_code", "货号", 120),
            ReportColumn("mnemonic_code", "助记码", 100),
            ReportColumn("goods_name", "品名", 120),
            ReportColumn("brand", "品牌", 100),
            ReportColumn("price", "平均单价", 100, kNumber),
            ReportColumn("discount", "平均折扣", 100, kNumber),
            ReportColumn("unit_price", "吊牌价", 100, kNumber),
            ReportColumn("quantity", "销售数量", 90, kNumber),
            ReportColumn("sales_amount", "销售额", 100, kNumber),
            ReportColumn("unit_amount", "吊牌额", 100, kNumber),
            ReportColumn("received_amount", "实收金额", 100, kNumber)};
        services::ReportDef d;
        d.list.api_name = "rpt_goods_retailsales_details.list";
        d.list.procedure = "p_rpt_goods_retailsales_details_list";
        // The column map and the default items are derived from the same vector, so a column added
        // above reaches both without a second edit.
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        // The period comes from the date range; the procedure's supplier list is not offered.
        d.list.filters = services::FiltersNamed(
            services::RptGoodsRetailsalesDetailsListFilters(),
            {"keywords", "goodses", "brands", "categories", "years", "seasons", "opn_modes", "shops", "shop_groups",
             "regions", "provinces", "cities"});
        d.module = "rpt_goods_retailsales_details";
        d.trims = {{std::string(services::rule::kShowCost), services::CostColumnIds()}};
        d.dates = services::ReportDates::kRange2;
        d.show_cost_flag = true;
        // No built-in kind of total is chosen, which leaves the hook as the source of the figures
        // on the totals card.
        d.totals = {.kind = services::ReportTotalKind::kNone, .hook = DetailTotals};
        // Each rule holds the id the client sends, its label, the column to sort by and the
        // direction, -1 for descending and 1 for ascending: "amount_down" puts the largest
        // sales_amount first. The sort columns are ids from the column list above, so renaming a
        // column means changing its two rules as well.
        d.order_rules = {{"amount_down", "金额降序", "sales_amount", -1},
                         {"amount_up", "金额升序", "sales_amount", 1},
                         {"qty_down", "数量降序", "quantity", -1},
                         {"qty_up", "数量升序", "quantity", 1},
                         {"goods_code_down", "货号降序", "goods_code", -1},
                         {"goods_code_up", "货号升序", "goods_code", 1},
                         {"goods_name_down", "品名降序", "goods_name", -1},
                         {"goods_name_up", "品名升序", "goods_name", 1}};
        // The order item is built from `order_rules`, so the rules have to be filled in before
        // this line. The default, "goods_code_up", must be the id of one of them.
        d.base_items = {services::DateRangeItem(), services::OrderRuleItem(d.order_rules, "goods_code_up")};
        d.bad_extra_escape_refused = true;
        // Goods selectors come first and shop selectors after them, the reverse of the trend form,
        // because this report is about goods.
        d.selectors = GoodsSelectors();
        for (auto& s : ShopSelectors())
            d.selectors.push_back(std::move(s));
        // Both widgets are JSON kept as text; their double-brace placeholders name row or total
        // keys, so a column id changed above must be changed in the card too.
        d.ui.card_item_widget = kItemWidget;
        d.ui.card_item_total_widget = kItemTotalWidget;
        return d;
    }();
    return def;
}

// List, filter and UI pass the same definition object, so the columns, filters and sort rules they
// work from can't drift apart.
Reply RptGoodsRetailsalesDetailsList(Request& r) {
    return ReportList(r, RptGoodsRetailsalesDetailsDef());
}
Reply RptGoodsRetailsalesDetailsFilterGet(Request& r) {
    return ReportFilter(r, RptGoodsRetailsalesDetailsDef());
}
Reply RptGoodsRetailsalesDetailsUIGet(Request& r) {
    return ReportUI(r, RptGoodsRetailsalesDetailsDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

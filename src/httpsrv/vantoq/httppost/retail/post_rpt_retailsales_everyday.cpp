/*
 * Describes the day-by-day retail sales report and answers its list, filter and UI requests.
 * Besides columns, filters and a totals statement, the definition carries two JSON card templates,
 * one for a day and one for the totals, whose {{name}} placeholders repeat column ids. The day
 * card is put together from small string helpers, while the totals card is a single constant. Both
 * are stored in the definition when it is first built, and the handlers then share it.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_everyday.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/httppost/retail/sql/rpt_retailsales_everyday_totals.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

#include <string>
#include <string_view>

namespace httpsrv::vantoq::httppost::retail {
namespace {

// The adjacent literals join into one JSON text, so the commas and closing brackets at the end of
// each piece matter to the pieces after it. It holds three rows of four figures with a 10-high
// spacer between rows. The compiler does not check the placeholders: renaming a column such as
// ldv_quantity means changing it here and in ItemWidget too.
constexpr const char* kItemTotalWidget =
    R"({"widget":"Card","margin":{"bottom":10},"child":{"widget":"Padding","padding":{"all":10},"child":{"widget":"Column","children":[)"
    R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[)"
    R"({"widget":"VertItemWidget","label":"实收金额","value":"{{received_amount}}"},)"
    R"({"widget":"VertItemWidget","label":"销售金额","value":"{{amount}}"},)"
    R"({"widget":"VertItemWidget","label":"总单数","value":"{{bill_count}}"},)"
    R"({"widget":"VertItemWidget","label":"总数量","value":"{{quantity}}"}]},)"
    R"({"widget":"SizedBox","height":10},)"
    R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[)"
    R"({"widget":"VertItemWidget","label":"会员销售","value":"{{vip_amount}}"},)"
    R"({"widget":"VertItemWidget","label":"散客销售","value":"{{sanke_amount}}"},)"
    R"({"widget":"VertItemWidget","label":"客单价","value":"{{kedanjia}}"},)"
    R"({"widget":"VertItemWidget","label":"件单价","value":"{{jiandanjia}}"}]},)"
    R"({"widget":"SizedBox","height":10},)"
    R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[)"
    R"({"widget":"VertItemWidget","label":"新增会员","value":"{{vip_new_count}}"},)"
    R"({"widget":"VertItemWidget","label":"连带单数","value":"{{ldv_bill_count}}"},)"
    R"({"widget":"VertItemWidget","label":"连带件数","value":"{{ldv_quantity}}"},)"
    R"({"widget":"VertItemWidget","label":"连带率","value":"{{liandailv}}"}]}]}}})";

// Label and value are inserted as they are, without JSON escaping, so neither may contain a double
// quote or a backslash. The callers pass fixed texts: "数量" with "{{quantity}}" gives
// "label":"数量","value":"{{quantity}}", and the placeholder stays in the template.
std::string LabelValueRow(std::string_view label, std::string_view value) {
    return R"({"widget":"LabelValueRow","label":")" + std::string(label) + R"(","value":")" +
           std::string(value) + R"(","dwidth":5,"vcolor":"primary","lfontSize":12.5,"vfontSize":12.5})";
}

// Joins the rows with commas by testing whether `children` is still empty, which works because
// LabelValueRow never returns an empty string. Two rows A and B become A,B with no comma at either
// end, and an empty list gives an empty children array. The final brackets close the array, the
// Column and the Expanded.
std::string ValueColumn(std::initializer_list<std::pair<const char*, const char*>> rows) {
    std::string children;
    for (const auto& [label, value] : rows)
        children += (children.empty() ? "" : ",") + LabelValueRow(label, value);
    return R"({"widget":"Expanded","child":{"widget":"Column","crossAxisAlignment":"start","children":[)" +
           children + "]}}";
}

// Three ValueColumn blocks of four rows stand side by side; the pair of empty strings brings the
// third, which has only three figures, up to four rows like its neighbours. The commas between the
// blocks are added here, since ValueColumn adds none around itself. Both buttons pass the
// bill_date of the card as their action parameter, so that column has to be in the row data for
// them to name a day.
std::string ItemWidget() {
    return R"({"widget":"Card","child":{"widget":"Padding","padding":{"all":10},"child":{"widget":"Column","children":[)"
           R"({"widget":"Row","children":[{"widget":"Text","text":"实收: "},)"
           R"({"widget":"Text","text":"{{received_amount}}","style":{"color":"#FFAB40","fontSize":16}},)"
           R"({"widget":"Spacer"},{"widget":"Text","text":"{{bill_date}}","style":{"color":"primary"}}]},)"
           R"({"widget":"Row","children":[)" +
           ValueColumn({{"销售额", "{{amount}}"},
                        {"会员销售", "{{vip_amount}}"},
                        {"散客销售", "{{sanke_amount}}"},
                        {"数量", "{{quantity}}"}}) +
           "," +
           ValueColumn({{"新增会员", "{{vip_new_count}}"},
                        {"连带率", "{{liandailv}}"},
                        {"连带单数", "{{ldv_bill_count}}"},
                        {"连带数量", "{{ldv_quantity}}"}}) +
           "," +
           ValueColumn({{"客单价", "{{kedanjia}}"},
                        {"件单价", "{{jiandanjia}}"},
                        {"单数", "{{bill_count}}"},
                        {"", ""}}) +
           R"(]},{"widget":"Divider","thickness":0.5},{"widget":"Row","children":[)"
           R"({"widget":"Expanded","child":{"widget":"TextButton","child":{"widget":"Text","text":"零售明细","style":{"color":"primary"}},)"
           R"("onPressed":{"actionName":"NavToRetailDetails","actionParams":{"bill_date":"{{bill_date}}"}}}},)"
           R"({"widget":"Expanded","child":{"widget":"TextButton","child":{"widget":"Text","text":"零售单查询","style":{"color":"primary"}},)"
           R"("onPressed":{"actionName":"NavToRetailBill","actionParams":{"bill_date":"{{bill_date}}"}}}}]}]}}})";
}

}  // namespace

// Built once, on the first call from any of the handlers, together with the card texts. The
// columns unit_amount, vip_quantity, sanke_quantity and bill_over1_count appear on neither card,
// so a change to them leaves the templates alone.
const services::ReportDef& RptRetailsalesEverydayDef() {
    static const services::ReportDef def = [] {
        using services::ReportColumn;
        // Every column but bill_date takes this option. It is the same option that NumberColumn in
        // the sales-target report turns on only for its styled columns.
        constexpr services::ColumnOpts kNumber{.numeric = true};
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("bill_date", "单据日期", 150),
            ReportColumn("quantity", "销售数量", 90, kNumber),
            ReportColumn("amount", "销售金额", 100, kNumber),
            ReportColumn("unit_amount", "吊牌额", 100, kNumber),
            ReportColumn("received_amount", "实收金额", 100, kNumber),
            ReportColumn("vip_quantity", "会员销售数", 90, kNumber),
            ReportColumn("vip_amount", "会员销售金额", 100, kNumber),
            ReportColumn("sanke_quantity", "散客销售数", 90, kNumber),
            ReportColumn("sanke_amount", "散客销售金额", 100, kNumber),
            ReportColumn("bill_count", "单数", 90, kNumber),
            ReportColumn("bill_over1_count", "单数(>1)", 90, kNumber),
            ReportColumn("vip_new_count", "新增会员", 100, kNumber),
            ReportColumn("kedanjia", "客单价", 90, kNumber),
            ReportColumn("jiandanjia", "件单价", 90, kNumber),
            ReportColumn("liandailv", "连带率", 100, kNumber),
            ReportColumn("ldv_quantity", "连带数量", 90, kNumber),
            ReportColumn("ldv_bill_count", "连带单数", 90, kNumber)};
        services::ReportDef d;
        d.list.api_name = "rpt_retailsales_everyday.list";
        d.list.procedure = "p_rpt_retailsales_everyday_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = services::ColumnIds(columns);
        d.list.filters = services::RptRetailShopListFilters();
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange2;
        // Every new run, rows or none; the ratios of the sums as the day rows have them.
        d.totals = {.kind = services::ReportTotalKind::kStatement,
                    .statement = std::string(sql::kRptRetailsalesEverydayTotals)};
        d.base_items = {services::DateRangeItem()};
        d.selectors = ShopSelectors();
        // The two templates are separate texts: a figure added to the day card does not appear on
        // the totals card unless kItemTotalWidget gets it too, and the totals statement then has
        // to return it under the same name.
        d.ui.card_item_widget = ItemWidget();
        d.ui.card_item_total_widget = kItemTotalWidget;
        return d;
    }();
    return def;
}

Reply RptRetailsalesEverydayList(Request& r) {
    return ReportList(r, RptRetailsalesEverydayDef());
}
Reply RptRetailsalesEverydayFilterGet(Request& r) {
    return ReportFilter(r, RptRetailsalesEverydayDef());
}
// The card templates reach ReportUI inside the definition's `ui` member, so this handler needs no
// template code of its own.
Reply RptRetailsalesEverydayUIGet(Request& r) {
    return ReportUI(r, RptRetailsalesEverydayDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

/*
 * Serves the list, filter and UI requests of one report from a static definition, including a card
 * layout for showing a row outside a table. The procedure's output columns are fixed, so the
 * columns here describe what it returns. Sorting is switched off through the first-page hook and
 * not through the layout. The card refers to columns by name, so renaming a column means changing
 * the card text too.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_skc_shouqing.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;

// allowSorting is sent with nocolumns too.
void NoSorting(services::ReportRunFor& run) {
    (*run.extra)["allowSorting"] = false;
}

}  // namespace

// Returns the card as one JSON text, assembled by the compiler from adjacent raw strings. The
// pieces are not valid JSON on their own: brackets opened in one are closed in a later one, so
// lines can only be moved or removed with their matching ends. The {{ name }} marks use the field
// ids from the column list below. The argument is unnamed because the card does not depend on the
// user's columns.
std::string RptSkcShouqingUI(const std::vector<std::string>&) {
    return R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","crossAxisAlignment":"start","children":[)"
           R"({"widget":"Row","children":[{"widget":"AvatarImage","width":60.0,"height":60.0,"imgUrl":"{{ avatar_url }}"},)"
           R"({"widget":"SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"Column","crossAxisAlignment":"start",)"
           R"("children":[{"widget":"Text","text":"货号: {{ goods_code }}","style":{"fontWeight":"bold","fontSize":13}},)"
           R"({"widget":"Text","text":"颜色: {{ color_code }}","style":{"fontWeight":"bold","fontSize":13}},)"
           R"({"widget":"Text","text":"品名: {{ goods_name }}","style":{"fontWeight":"bold","fontSize":12.5}}]}}]},)"
           R"({"widget":"Divider","thickness":0.3},{"widget":"Text","text":"首次到货日期: {{ frecvdate }}"},)"
           R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"Text","text":"售罄率: {{ shouqinglv }}"}},)"
           R"({"widget":"Expanded","child":{"widget":"Text","text":"首次数量: {{ frecvqty }}"}}]},)"
           R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"Text","text":"总进货: {{ recvqty }}"}},)"
           R"({"widget":"Expanded","child":{"widget":"Text","text":"总销售: {{ salesqty }}"}}]},)"
           R"({"widget":"Row","children":[{"widget":"Expanded","child":{"widget":"Text","text":"总退货: {{ retqty }}"}},)"
           R"({"widget":"Expanded","child":{"widget":"Text","text":"退货率: {{ retrate }}"}}]}]}})";
}

const services::ReportDef& RptSkcShouqingDef() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kNumber{.numeric = true};
        // Built apart so that cellType can be added before the column goes into the list.
        auto avatar = ReportColumn("avatar_url", "图片", 60);
        avatar["cellType"] = "image";
        const std::vector<services::RptFieldDef> columns = {
            avatar,
            ReportColumn("goods_code", "货号", 120),
            ReportColumn("color_code", "颜色", 90),
            ReportColumn("goods_name", "品名", 100),
            ReportColumn("shouqinglv", "售罄率", 100, kNumber),
            ReportColumn("frecvdate", "首次到货日期", 120),
            ReportColumn("frecvqty", "首次数量", 90, kNumber),
            ReportColumn("recvqty", "总进货", 90, kNumber),
            ReportColumn("salesqty", "总销售", 90, kNumber),
            ReportColumn("retqty", "总退货", 90, kNumber),
            ReportColumn("retrate", "退货率", 90, kNumber)};
        services::ReportDef d;
        d.list.api_name = "rpt_skc_shouqing.list";
        d.list.procedure = "p_rpt_skc_shouqing_list";
        d.list.columns = services::ColumnMap(columns);
        // The goods name is offered as a column but does not belong to the defaults.
        d.list.default_items = {"avatar_url", "goods_code", "color_code", "shouqinglv", "frecvdate",
                                "frecvqty",   "recvqty",    "salesqty",   "retqty",     "retrate"};
        d.list.filters = services::FiltersNamed(
            services::RptSkcShouqingListFilters(),
            {"goodses", "brands", "categories", "years", "seasons", "serieses", "styles", "suppliers", "manufacturers"});
        // The procedure's output list is fixed.
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange2;
        // The sorting setting is left empty here because NoSorting puts allowSorting into the
        // reply itself; with a value here the flag would have two sources.
        d.layout = {.fixed_left = 2, .fixed_left_sm = 1, .allow_sorting = std::nullopt};
        d.first_page = NoSorting;
        d.totals.kind = services::ReportTotalKind::kNone;
        // The shared date item is relabelled because the range applies to the first arrival date,
        // not to the sales date. The entries below are appended to this local copy only, and they
        // carry an id without a name.
        auto first_day = services::DateRangeItem();
        first_day.Label = "首次到货日期";
        for (int id : {9, 10, 11, 12, 13}) {
            zucommon::util::JsonObject o;
            o["id"] = id;
            first_day.Items.push_back(std::move(o));
        }
        d.base_items = {first_day};
        // The shared goods selectors are split so that others can be placed in between: the first
        // one, then suppliers and manufacturers, then the rest of the shared ones, then serieses
        // and styles. GoodsSelectors must return at least one entry, since both goods[0] and
        // begin() + 1 rely on it.
        auto goods = GoodsSelectors();
        d.bad_extra_escape_refused = true;
        d.selectors = {goods[0],
                       services::Selector("suppliers", "供应商", "supplier.some",
                                          {.auto_query = false, .empty_option = true}),
                       services::Selector("manufacturers", "厂家", "goods_base_manufacturer.some",
                                          {.empty_option = true})};
        // Starts at the second entry because goods[0] already stands at the front; starting at
        // begin() would show that selector twice.
        d.selectors.insert(d.selectors.end(), goods.begin() + 1, goods.end());
        d.selectors.push_back(
            services::Selector("serieses", "系列", "goods_base_series.some", {.empty_option = true}));
        d.selectors.push_back(
            services::Selector("styles", "款型", "goods_base_style.some", {.empty_option = true}));
        // Stores the function and not its text, so the card is produced when a UI request needs
        // it.
        d.ui.card = RptSkcShouqingUI;
        d.ui.footer = services::ReportFooter::kNone;
        return d;
    }();
    return def;
}

Reply RptSkcShouqingList(Request& r) {
    return ReportList(r, RptSkcShouqingDef());
}
Reply RptSkcShouqingFilterGet(Request& r) {
    return ReportFilter(r, RptSkcShouqingDef());
}
Reply RptSkcShouqingUIGet(Request& r) {
    return ReportUI(r, RptSkcShouqingDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

/*
 * Builds what the goods rankings share: the card layout, the column list, the form items and the
 * arguments for the goods entry period. The card is put together as JSON text, from small helpers
 * that each return one complete widget object, and the {{ }} marks are left in it as plain text.
 * The form and column builders return fresh values, while GoodsInputDateArgs appends to the
 * caller's list and NoSortingOnFirstPage writes into the caller's run. The entry period ties two
 * of them together: GoodsRankBaseItems gives its item the same id that GoodsInputDateArgs looks up
 * in the filter.
 */
#include "services/goods_rank_report.h"

#include <algorithm>
#include <utility>

namespace services {
namespace {

std::string TwoTexts(std::string_view left, std::string_view right) {
    return R"({"widget":"Row","children":[{"widget":"Expanded","child":)" + CardText(left) +
           R"(},{"widget":"Expanded","child":)" + CardText(right) + "}]}";
}

// Each pair is an id and the label shown for it, kept in the order given. `value` is the id to
// start with, such as "amount_down", not its label, and it is not checked against the pairs.
zucommon::model::WidgetItem MenuItem(std::string_view id, std::string_view label,
                                     std::vector<std::pair<std::string_view, std::string_view>> items,
                                     std::string_view value) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = "menu";
    item.Label = label;
    for (const auto& [k, v] : items) {
        zucommon::util::JsonObject o;
        o["id"] = k;
        o["name"] = v;
        item.Items.push_back(std::move(o));
    }
    item.Value = value;
    return item;
}

}  // namespace

// Both arguments go into the JSON as they stand, so `text` must already be fit for a JSON string
// and `style` must be a whole object. CardText("a", {"fontSize":12.5}) gives
// {"widget":"Text","text":"a","style":{"fontSize":12.5}}; with an empty style the key is left out.
std::string CardText(std::string_view text, std::string_view style) {
    std::string out = R"({"widget":"Text","text":")" + std::string(text) + "\"";
    if (!style.empty()) out += R"(,"style":)" + std::string(style);
    return out + "}";
}

std::string CardTextAndAutoSize(std::string_view left, std::string_view right) {
    return R"({"widget":"Row","children":[{"widget":"Expanded","child":)" + CardText(left) +
           R"(},{"widget":"Expanded","child":{"widget":"AutoSizeText","text":")" + std::string(right) +
           "\"}}]}";
}

std::string GoodsRankCard(const std::vector<std::string>& allowed, const GoodsRankCardOpts& opts) {
    // Ids are compared whole and with case, so an id must be listed exactly as it is asked for
    // here.
    const auto has = [&](std::string_view id) {
        return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
    };
    constexpr std::string_view kSmall = R"({"fontSize":12.5})";
    constexpr std::string_view kDivider = R"({"widget":"Divider","thickness":0.3})";
    // The order here is the order on the card. A row the user may not see is replaced by an empty
    // SizedBox rather than by an empty text, because every entry is later joined with a comma and
    // an empty one would leave invalid JSON.
    std::vector<std::string> children = {
        R"({"widget":"Row","children":[{"widget":"IndexWidget","index":"{{ rptid }}","width":40.0},)"
        R"({"widget":"SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"AutoSizeText","maxLines":2,)"
        R"("text":"[{{ goods_code }}] {{ goods_name }}","style":{"fontWeight":"bold"}}}]})",
        std::string(kDivider),
        R"({"widget":"Row","children":[{"widget":"AvatarImage","width":80.0,"height":80.0,"imgUrl":"{{ avatar_url }}"},)"
        R"({"widget":"SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"Column","crossAxisAlignment":"start",)"
        R"("children":[)" +
            CardText("平均售价: {{ avg_price }}", R"({"fontWeight":"bold","fontSize":13})") + "," +
            CardText("品牌: {{ brand }}", kSmall) + "," + CardText("类别: {{ category }}", kSmall) + "," +
            CardText("助记码: {{ mnemonic_code }}", kSmall) + "," +
            CardText("厂商货号: {{ csgoods_code }}", kSmall) + "]}}]}",
        std::string(kDivider),
        has("supplier_abbrev") ? CardText("供应商: {{ supplier_abbrev }}") : R"({"widget":"SizedBox"})",
        TwoTexts("销售数量: {{ sales_quantity }}", "销售金额: {{ sales_amount }}"),
        TwoTexts("标准金额: {{ unit_amount }}", "平均折扣: {{ avg_discount }}"),
        TwoTexts("标准进价: {{ cost_price }}", "标准售价: {{ unit_price }}"),
        has("gross_profit") ? TwoTexts("毛利金额: {{ gross_profit }}", "毛利率: {{ gross_margin }}")
                            : R"({"widget":"SizedBox"})",
        CardTextAndAutoSize("上市天数: {{ put_days }}", "上市日期: {{ put_date }}")};
    // Each extra row becomes one child of the card's column, so it has to be a complete widget
    // object without a trailing comma.
    children.insert(children.end(), opts.extra_rows.begin(), opts.extra_rows.end());
    children.push_back(CardText("货品录入日期: {{ goods_created_at }}"));
    children.emplace_back(kDivider);
    // `stock_button` lands straight after the opening bracket and is followed by a comma, so it
    // must hold a widget object; an empty text would leave "[,".
    children.push_back(
        R"({"widget":"Row","mainAxisAlignment":"spaceAround","children":[)" + opts.stock_button +
        R"(,{"widget":"TextButton","child":)" + CardText("采购详情") +
        R"(,"onPressed":{"actionName":"NavToPurchase","actionParams":{"id":"{{ id }}","name":"{{ goods_name }}"}}}]})");
    std::string joined;
    // The comma goes in front of each child but the first, which is recognised by `joined` still
    // being empty.
    for (const std::string& c : children)
        joined += (joined.empty() ? "" : ",") + c;
    return R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","crossAxisAlignment":"start",)"
           R"("children":[)" +
           joined + "]}}";
}

void GoodsInputDateArgs(const ReportRunFor& run, std::vector<RptProcArg>& args) {
    const auto* range = run.in.Filter.if_contains("goods_input_date_range");
    if (range == nullptr) return;
    // ReportDateArgs is given a whole filter, so the entry period is copied into a temporary one
    // under "date_range". The bill period in the run's own filter stays untouched.
    zucommon::util::JsonObject filter;
    filter["date_range"] = *range;
    for (auto& a : ReportDateArgs(filter, ReportDates::kRange2)) {
        // Only the leading "@date" is swapped, so "@date_begin" becomes "@goods_input_date_begin"
        // and the rest of the text stays. The replacement goes by length from position 0 and
        // relies on each argument text starting with "@date".
        a.text.replace(0, std::string_view("@date").size(), "@goods_input_date");
        args.push_back(std::move(a));
    }
}

// `run.extra` is dereferenced without a test, so it has to be set before this is called.
void NoSortingOnFirstPage(ReportRunFor& run) {
    (*run.extra)["allowSorting"] = false;
}

std::vector<zucommon::model::WidgetItem> GoodsRankBaseItems(std::string_view date_label) {
    zucommon::model::WidgetItem goods_name;
    goods_name.ID = "goods_name";
    goods_name.Label = "货品名称";
    goods_name.Clearable = true;
    // DateRangeItem is called once per period because each copy is changed afterwards. This one
    // keeps the id it came with and only gets a new label; the second needs an id of its own so
    // that the two periods do not share one filter key.
    auto sold = DateRangeItem();
    sold.Label = date_label;
    auto input = DateRangeItem();
    input.ID = "goods_input_date_range";
    input.Label = "货品录入日期";
    input.Value = 10;
    // Menu ids are texts, the row limits included, and the last argument of each menu must be one
    // of its ids. The limit "-1" is the entry labelled as all rows.
    return {goods_name, sold,
            MenuItem("order_rule", "排序规则",
                     {{"amount_down", "金额降序"},
                      {"amount_up", "金额升序"},
                      {"qty_down", "数量降序"},
                      {"qty_up", "数量升序"}},
                     "amount_down"),
            MenuItem("max_count", "记录数",
                     {{"10", "10条"},
                      {"50", "50条"},
                      {"100", "100条"},
                      {"200", "200条"},
                      {"300", "300条"},
                      {"500", "500条"},
                      {"-1", "所有"}},
                     "10"),
            input};
}

// Takes no allowed ids, unlike GoodsRankCard, so the supplier, cost and profit columns are in the
// list for every caller.
std::vector<RptFieldDef> GoodsRankColumns(const std::vector<RptFieldDef>& extra) {
    constexpr ColumnOpts kNumber{.numeric = true};
    // Built ahead of the list because it needs a cell type besides what ReportColumn sets; the
    // list then takes a copy.
    auto avatar = ReportColumn("avatar_url", "图片", 60);
    avatar["cellType"] = "image";
    std::vector<RptFieldDef> columns = {ReportColumn("goods_code", "货号", 100),
                                        ReportColumn("goods_name", "品名", 120),
                                        ReportColumn("mnemonic_code", "助记码", 120),
                                        ReportColumn("csgoods_code", "厂商货号", 120),
                                        avatar,
                                        ReportColumn("category", "类别", 90),
                                        ReportColumn("brand", "品牌", 90),
                                        ReportColumn("sex", "性别", 90),
                                        ReportColumn("year", "年份", 90),
                                        ReportColumn("season", "季节", 90),
                                        ReportColumn("supplier_code", "供应商编号", 120),
                                        ReportColumn("supplier_abbrev", "供应商简称", 120),
                                        ReportColumn("sales_quantity", "销售数量", 90, kNumber),
                                        ReportColumn("sales_amount", "销售金额", 100, kNumber),
                                        ReportColumn("unit_amount", "标准金额", 100, kNumber),
                                        ReportColumn("avg_price", "平均售价", 100, kNumber),
                                        ReportColumn("avg_discount", "平均折扣", 100, kNumber),
                                        ReportColumn("cost_price", "标准进价", 100, kNumber),
                                        ReportColumn("unit_price", "标准售价", 100, kNumber),
                                        ReportColumn("cost_amount", "成本金额", 100, kNumber),
                                        ReportColumn("gross_profit", "毛利金额", 100, kNumber),
                                        ReportColumn("gross_margin", "毛利率", 100, kNumber),
                                        ReportColumn("put_days", "上市天数", 90, kNumber),
                                        ReportColumn("put_date", "上市日期", 120)};
    columns.insert(columns.end(), extra.begin(), extra.end());
    columns.push_back(ReportColumn("goods_created_at", "货品录入日期", 120));
    return columns;
}

}  // namespace services

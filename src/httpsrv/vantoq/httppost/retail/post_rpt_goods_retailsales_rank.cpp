#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_rank.h"

#include <algorithm>

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/permission.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;

std::string Text(std::string_view text, std::string_view style = {}) {
    std::string out = R"({"widget":"Text","text":")" + std::string(text) + "\"";
    if (!style.empty()) out += R"(,"style":)" + std::string(style);
    return out + "}";
}

std::string TwoTexts(std::string_view left, std::string_view right) {
    return R"({"widget":"Row","children":[{"widget":"Expanded","child":)" + Text(left) +
           R"(},{"widget":"Expanded","child":)" + Text(right) + "}]}";
}

std::string TextAndAutoSize(std::string_view left, std::string_view right) {
    return R"({"widget":"Row","children":[{"widget":"Expanded","child":)" + Text(left) +
           R"(},{"widget":"Expanded","child":{"widget":"AutoSizeText","text":")" + std::string(right) +
           "\"}}]}";
}

// The goods' input period: a second date range of the filter.
void GoodsInputDateArgs(const services::ReportRunFor& run, std::vector<services::RptProcArg>& args) {
    const auto* range = run.in.Filter.if_contains("goods_input_date_range");
    if (range == nullptr) return;
    zucommon::util::JsonObject filter;
    filter["date_range"] = *range;
    for (auto& a : services::ReportDateArgs(filter, services::ReportDates::kRange2)) {
        a.text.replace(0, std::string_view("@date").size(), "@goods_input_date");
        args.push_back(std::move(a));
    }
}

// allowSorting is sent with nocolumns too.
void NoSorting(services::ReportRunFor& run) {
    (*run.extra)["allowSorting"] = false;
}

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

std::string RptGoodsRetailsalesRankUI(const std::vector<std::string>& allowed) {
    const auto has = [&](std::string_view id) {
        return std::find(allowed.begin(), allowed.end(), id) != allowed.end();
    };
    constexpr std::string_view kSmall = R"({"fontSize":12.5})";
    constexpr std::string_view kDivider = R"({"widget":"Divider","thickness":0.3})";
    std::vector<std::string> children = {
        R"({"widget":"Row","children":[{"widget":"IndexWidget","index":"{{ rptid }}","width":40.0},)"
        R"({"widget":"SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"AutoSizeText","maxLines":2,)"
        R"("text":"[{{ goods_code }}] {{ goods_name }}","style":{"fontWeight":"bold"}}}]})",
        std::string(kDivider),
        R"({"widget":"Row","children":[{"widget":"AvatarImage","width":80.0,"height":80.0,"imgUrl":"{{ avatar_url }}"},)"
        R"({"widget":"SizedBox","width":8.0},{"widget":"Expanded","child":{"widget":"Column","crossAxisAlignment":"start",)"
        R"("children":[)" +
            Text("平均售价: {{ avg_price }}", R"({"fontWeight":"bold","fontSize":13})") + "," +
            Text("品牌: {{ brand }}", kSmall) + "," + Text("类别: {{ category }}", kSmall) + "," +
            Text("助记码: {{ mnemonic_code }}", kSmall) + "," + Text("厂商货号: {{ csgoods_code }}", kSmall) +
            "]}}]}",
        std::string(kDivider),
        has("supplier_abbrev") ? Text("供应商: {{ supplier_abbrev }}") : R"({"widget":"SizedBox"})",
        TwoTexts("销售数量: {{ sales_quantity }}", "销售金额: {{ sales_amount }}"),
        TwoTexts("标准金额: {{ unit_amount }}", "平均折扣: {{ avg_discount }}"),
        TwoTexts("标准进价: {{ cost_price }}", "标准售价: {{ unit_price }}"),
        has("gross_profit") ? TwoTexts("毛利金额: {{ gross_profit }}", "毛利率: {{ gross_margin }}")
                            : R"({"widget":"SizedBox"})",
        TextAndAutoSize("上市天数: {{ put_days }}", "上市日期: {{ put_date }}"),
        TextAndAutoSize("首次到店: {{ first_inshop_date }}", "最后到店: {{ last_inshop_date }}"),
        Text("货品录入日期: {{ goods_created_at }}"),
        std::string(kDivider),
        R"({"widget":"Row","mainAxisAlignment":"spaceAround","children":[{"widget":"TextButton","child":)" +
            Text("销存详情") +
            R"(,"onPressed":{"actionName":"NavToRetailStock","actionParams":{"id":"{{ id }}"}}},)"
            R"({"widget":"TextButton","child":)" +
            Text("采购详情") +
            R"(,"onPressed":{"actionName":"NavToPurchase","actionParams":{"id":"{{ id }}","name":"{{ goods_name }}"}}}]})"};
    std::string joined;
    for (const std::string& c : children)
        joined += (joined.empty() ? "" : ",") + c;
    return R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","crossAxisAlignment":"start",)"
           R"("children":[)" +
           joined + "]}}";
}

const services::ReportDef& RptGoodsRetailsalesRankDef() {
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kNumber{.numeric = true};
        auto avatar = ReportColumn("avatar_url", "图片", 60);
        avatar["cellType"] = "image";
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("goods_code", "货号", 100),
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
            ReportColumn("put_date", "上市日期", 120),
            ReportColumn("first_inshop_date", "首次到店", 120),
            ReportColumn("last_inshop_date", "最后到店", 120),
            ReportColumn("goods_created_at", "货品录入日期", 120)};
        services::ReportDef d;
        d.list.api_name = "rpt_goods_retailsales_rank.list";
        d.list.procedure = "p_rpt_goods_retailsales_rank_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = {"goods_code",       "goods_name",      "avatar_url",     "mnemonic_code",
                                "csgoods_code",     "avg_price",       "unit_price",     "brand",
                                "category",         "supplier_abbrev", "sales_quantity", "sales_amount",
                                "unit_amount",      "avg_discount",    "cost_price",     "gross_profit",
                                "gross_margin",     "put_days",        "put_date",       "first_inshop_date",
                                "last_inshop_date", "goods_created_at"};
        d.list.filters = {{"order_rule"}, {"max_count", "int64"}};
        for (const char* f : {"opn_modes", "shops", "shop_groups", "regions", "provinces", "cities",
                              "goodses", "brands", "categories", "years", "seasons", "suppliers"})
            d.list.filters.push_back({f, "string_slice"});
        d.list.filters.push_back({"goods_name"});
        d.module = "rpt_goods_retailsales_rank";
        d.trims = {{std::string(services::rule::kShowCost), services::CostColumnIds()},
                   {std::string(services::rule::kShowSupplier), services::SupplierColumnIds()}};
        d.sums = {"sales_quantity", "sales_amount", "unit_amount", "cost_amount", "gross_profit"};
        d.bare_columns = {"goods_code"};
        d.dates = services::ReportDates::kRange2;
        d.arg_builders = {services::PriceFieldSqlArg, services::ExcludeRetailOrderIdArg, GoodsInputDateArgs};
        d.layout = {.fixed_left = 2, .fixed_left_sm = 2, .allow_sorting = std::nullopt};
        d.first_page = NoSorting;

        zucommon::model::WidgetItem goods_name;
        goods_name.ID = "goods_name";
        goods_name.Label = "货品名称";
        goods_name.Clearable = true;
        auto sold = services::DateRangeItem();
        sold.Label = "零售日期";
        auto input = services::DateRangeItem();
        input.ID = "goods_input_date_range";
        input.Label = "货品录入日期";
        input.Value = 10;
        d.base_items = {goods_name, sold,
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
        d.selectors = ShopSelectors();
        d.selectors[1].Name = "店铺组";
        d.selectors.push_back(services::Selector("goodses", "货品", "goods.some",
                                                 {.auto_query = false, .display_fields = {"id", "name"}}));
        d.selectors.push_back(services::Selector("suppliers", "供应商", "supplier.some",
                                                 {.auto_query = false, .empty_option = true}));
        auto goods = GoodsSelectors();
        d.selectors.insert(d.selectors.end(), goods.begin() + 1, goods.end());
        d.selector_rules = {{"suppliers", std::string(services::rule::kShowSupplier)}};
        d.ui.card = RptGoodsRetailsalesRankUI;
        d.ui.footer = services::ReportFooter::kExtraFooterOfAllowed;
        return d;
    }();
    return def;
}

Reply RptGoodsRetailsalesRankList(Request& r) {
    return ReportList(r, RptGoodsRetailsalesRankDef());
}
Reply RptGoodsRetailsalesRankFilterGet(Request& r) {
    return ReportFilter(r, RptGoodsRetailsalesRankDef());
}
Reply RptGoodsRetailsalesRankUIGet(Request& r) {
    return ReportUI(r, RptGoodsRetailsalesRankDef());
}
Reply RptGoodsRetailsalesRankOutput(Request& r) {
    return ReportOutput(r, RptGoodsRetailsalesRankDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

/*
 * Runs a retail income report whose rows are grouped by what the user picks, such as year, brand
 * or goods. The output handler offers the groupings; the filter and UI handlers take the picked
 * ids as outitems and turn them into filter widgets, card texts and sort entries. For the list,
 * IncomeColumns rewrites the requested items into real columns, and the argument builders read
 * those to tell the procedure its grouping keys and whether to give costs. In the list, supplier
 * and cost columns each need a permission, looked up for the run.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_income_v2.h"

#include <algorithm>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/url_escape.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using services::ReportColumn;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr const char* kModule = "rpt_retail_income_v2";

// One grouping the user may choose: its columns, its card text and its filter widget.
struct Choice {
    const char* id;
    const char* name;
    // The real columns the choice stands for: the first is the grouping key and the others go
    // along with it. A new accompanying column must also go into kCompanions, or it would become a
    // key itself.
    std::vector<std::string> columns;
    const char* card;
};

const std::vector<Choice>& Choices() {
    static const std::vector<Choice> choices = {
        {"year", "年份", {"year"}, "年份:{{ year }}"},
        {"season", "季节", {"season"}, "季节:{{ season }}"},
        {"brand", "品牌", {"brand"}, "品牌:{{ brand }}"},
        {"category", "类别", {"category"}, "类别:{{ category }}"},
        {"category2", "二级类别", {"category2"}, "二级类别:{{ category2 }}"},
        {"goods", "货号", {"goods_id", "avatar_url", "goods_name"}, "货号:{{ goods_id }}"},
        {"shop", "店铺", {"shop_id", "shop_abbrev"}, "店铺:{{ shop_id }} {{ shop_abbrev }}"},
        {"supplier",
         "供应商",
         {"supplier_id", "supplier_abbrev"},
         "供应商:{{ supplier_id }} {{ supplier_abbrev }}"}};
    return choices;
}

// Gives null for anything that is not a choice id, real column ids such as shop_id included. The
// pointer stays good because the list is static and const.
const Choice* FindChoice(std::string_view id) {
    for (const Choice& c : Choices())
        if (id == c.id) return &c;
    return nullptr;
}

// Appended to each run in this order, whether asked for or not.
const std::vector<std::string> kMeasures = {"qty", "amount", "unit_amount", "avg_discount"};
const std::vector<std::string> kCosts = {"cost_amount", "gross_profit", "gross_margin"};
// Columns that come with a grouping key and are no key of their own.
const std::vector<std::string> kCompanions = {"avatar_url", "goods_name", "shop_abbrev", "supplier_abbrev"};

bool Listed(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An administrator passes without an explicit grant.
bool Granted(const services::PermCheck& c) {
    return c.granted || c.admin;
}

// Asks about the report's own module, so unlike the cost check the answer does not depend on the
// app id.
bool ShowSupplier(common::dbutil::Session& db, std::string_view user) {
    return Granted(services::HasPermission(db, user, kModule, services::rule::kShowSupplier));
}

// Costs only through the app the report was opened from; no app, no costs.
bool ShowCost(common::dbutil::Session& db, std::string_view user, std::string_view app_id) {
    return !app_id.empty() &&
           Granted(services::HasPermissionByAppID(db, user, app_id, services::rule::kShowCost));
}

// The run's columns: the chosen groupings' in the order of the choices, then the measures and,
// with costs, the cost columns. The kit then sees them as the request's output items.
void IncomeColumns(common::dbutil::Session& db, std::string_view user, zucommon::model::RptQueryInput& in,
                   services::ReportDef& def) {
    const bool supplier = ShowSupplier(db, user);
    std::vector<std::string> items;
    // Keeps the first place of a column: goods followed by goods_id still gives goods_id once.
    const auto add = [&](const std::string& id) {
        if (!Listed(items, id)) items.push_back(id);
    };
    // An item may be a choice or a column id; unknown ones are dropped. A request for goods and
    // qty ends up as goods_id, avatar_url, goods_name, then qty, amount, unit_amount and
    // avg_discount.
    for (const std::string& item : services::RequestOutItems(in)) {
        const bool of_supplier = item == "supplier" || item == "supplier_id" || item == "supplier_abbrev";
        // Covers the column ids as well as the choice, so asking for supplier_id directly needs
        // the same right.
        if (of_supplier && !supplier) continue;
        // The choice is tried first, as year or brand is both a choice and a column. Measures and
        // costs asked for by name are passed over here; they are added below, the costs only with
        // the permission.
        if (const Choice* c = FindChoice(item)) {
            for (const std::string& id : c->columns)
                add(id);
        } else if (def.list.columns.contains(item) && !Listed(kMeasures, item) && !Listed(kCosts, item)) {
            add(item);
        }
    }
    for (const std::string& id : kMeasures)
        add(id);
    const bool costs = ShowCost(db, user, in.AppID);
    if (costs) {
        for (const std::string& id : kCosts)
            add(id);
        // Replaces the definition's statement, which sums no cost columns. The average discount
        // and the margin are in neither, since adding up ratios gives no total.
        def.totals.statement =
            "select isnull(sum(qty), 0) qty, cast(isnull(sum(amount), 0) as float) amount, "
            "cast(isnull(sum(unit_amount), 0) as float) unit_amount, cast(isnull(sum(cost_amount), 0) as "
            "float) "
            "cost_amount, cast(isnull(sum(gross_profit), 0) as float) gross_profit from {table}";
    }
    // The defaults and the request get the same list. Without a valid grouping it holds just the
    // measures, plus the costs if allowed.
    def.list.default_items = items;
    JsonArray out;
    for (const std::string& id : items)
        out.emplace_back(id);
    in.Extra["outitems"] = std::move(out);
}

void GroupFieldsArg(const services::ReportRunFor& run, std::vector<services::RptProcArg>& args) {
    const std::string keys = RetailIncomeGroupFields(run.items);
    // Without a key the argument is left out altogether and not sent empty.
    if (!keys.empty()) args.push_back({"@groupfieldsstr = ?", common::dbutil::Value(keys)});
}

void ShowCostArg(const services::ReportRunFor& run, std::vector<services::RptProcArg>& args) {
    // Goes by the columns of the run and not by a second permission check: IncomeColumns puts
    // cost_amount there only after ShowCost has agreed.
    if (Listed(run.items, "cost_amount")) args.push_back({"@show_cost = ?", common::dbutil::Value(true)});
}

std::string TextWidget(std::string_view text) {
    std::string out = R"({"widget":"Text","text":)";
    zucommon::util::AppendJsonString(out, text);
    return out + "}";
}

std::string CardRow(const std::vector<std::string>& widgets) {
    std::string children;
    for (const std::string& w : widgets)
        children += (children.empty() ? "" : ",") + w;
    return R"({"widget":"Row","mainAxisAlignment":"spaceBetween","children":[)" + children + "]}";
}

// Lays out the row card: the first grouping shares its row with the index, the rest go two to a
// row. Year, season, brand and shop give year with the index, season with brand, then shop alone.
// An id that is no choice adds no text but still takes up its position.
std::string ItemWidget(const std::vector<std::string>& outitems, bool costs) {
    std::vector<std::string> rows;
    std::vector<std::string> pending;
    for (size_t i = 0; i < outitems.size(); ++i) {
        const Choice* c = FindChoice(outitems[i]);
        if (c != nullptr) pending.push_back(TextWidget(c->card));
        if (i == 0) {
            pending.push_back(R"({"widget":"IndexWidget","index":"{{ ordidx }}"})");
            rows.push_back(CardRow(pending));
            pending.clear();
        } else if (i % 2 == 0) {
            rows.push_back(CardRow(pending));
            pending.clear();
        }
    }
    // With an even count the last item has an odd index and is still pending; with an odd count
    // the loop has already emptied the list.
    if (outitems.size() > 1 && outitems.size() % 2 == 0) rows.push_back(CardRow(pending));
    rows.push_back(CardRow({TextWidget("数量:{{ qty }}"), TextWidget("生意额:{{ amount }}")}));
    rows.push_back(
        CardRow({TextWidget("吊牌额:{{ unit_amount }}"), TextWidget("平均折扣:{{ avg_discount }}")}));
    if (costs)
        rows.push_back(CardRow({TextWidget("成本额:{{ cost_amount }}"), TextWidget("毛利:{{ gross_profit }}"),
                                TextWidget("毛利率:{{ gross_margin }}%")}));
    std::string children;
    for (const std::string& row : rows)
        children += (children.empty() ? "" : ",") + row;
    return R"({"widget":"Padding","padding":{"all":10.0},"child":{"widget":"Column","children":[)" +
           children + "]}}";
}

// Each placeholder names a sum of the totals statement, so the cost pairs belong only where that
// statement includes costs.
std::string FooterWidget(bool costs) {
    std::vector<std::pair<const char*, const char*>> pairs = {
        {"数量:", "{{qty}}"}, {"生意额:", "{{amount}}"}, {"吊牌额:", "{{unit_amount}}"}};
    if (costs) {
        pairs.emplace_back("成本额:", "{{cost_amount}}");
        pairs.emplace_back("毛利:", "{{gross_profit}}");
    }
    std::string children;
    for (const auto& [label, value] : pairs) {
        // The spacer's text starts and ends with a comma, joining it to the pair before and the
        // one after.
        if (!children.empty()) children += R"(,{"widget":"SizedBox","width":10},)";
        children += TextWidget(label) + R"(,{"widget":"Text","text":)";
        zucommon::util::AppendJsonString(children, value);
        children += R"(,"style":{"color":"primary","fontSize":18.0}})";
    }
    return R"({"widget":"Row","children":[)" + children + "]}";
}

JsonObject SortEntry(std::string_view field, std::string_view name) {
    JsonObject o;
    o["field"] = field;
    o["name"] = name;
    o["order"] = 0;
    return o;
}

}  // namespace

// Builds the procedure's list of grouping keys, leaving out measures, costs and companions. The
// columns year, goods_id, goods_name and qty give -$-year-$-goods_id-$-. The marks on both sides
// keep keys apart: -$-category-$- does not occur in a list that has only category2. No keys gives
// an empty text, not a lone mark.
std::string RetailIncomeGroupFields(const std::vector<std::string>& items) {
    std::string keys;
    for (const std::string& id : items)
        if (!Listed(kMeasures, id) && !Listed(kCosts, id) && !Listed(kCompanions, id)) keys += "-$-" + id;
    return keys.empty() ? keys : keys + "-$-";
}

const services::ReportDef& RptRetailIncomeV2Def() {
    // Shared by the requests; what depends on the user or the app is settled per run in
    // IncomeColumns.
    static const services::ReportDef def = [] {
        constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
        auto avatar = ReportColumn("avatar_url", "图片", 60);
        avatar["cellType"] = "image";
        auto name = ReportColumn("goods_name", "品名", 0);
        name["minimumWidth"] = 120;
        name["cwmode"] = "lastColumnFill";
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("shop_id", "店铺编号", 120),
            ReportColumn("shop_abbrev", "店铺简称", 120),
            ReportColumn("goods_id", "货号", 120),
            avatar,
            name,
            ReportColumn("year", "年份", 90),
            ReportColumn("season", "季节", 90),
            ReportColumn("brand", "品牌", 90),
            ReportColumn("category", "类别", 90),
            ReportColumn("category2", "二级类别", 90),
            ReportColumn("supplier_id", "供应商编号", 120),
            ReportColumn("supplier_abbrev", "供应商简称", 120),
            ReportColumn("qty", "数量", 90, kFigure),
            ReportColumn("amount", "生意额", 100, kFigure),
            ReportColumn("unit_amount", "吊牌额", 100, kFigure),
            ReportColumn("avg_discount", "平均折扣", 100, {.numeric = true}),
            ReportColumn("cost_amount", "成本额", 100, kFigure),
            ReportColumn("gross_profit", "毛利", 100, kFigure),
            ReportColumn("gross_margin", "毛利率", 100, kFigure)};
        services::ReportDef d;
        d.list.api_name = "rpt_retail_income_v2.list";
        d.list.procedure = "p_rpt_retail_income_v2_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = kMeasures;
        // The procedure's shop regions are not offered.
        d.list.filters = services::FiltersNamed(
            services::RptRetailIncomeV2ListFilters(),
            {"date_begin", "date_end", "goodses", "shops", "brands", "categories", "years", "seasons", "suppliers"});
        d.module = kModule;
        d.rawoutfields = false;
        d.prepare_for = IncomeColumns;
        // The grouping and cost builders read the run's items, so they depend on IncomeColumns
        // having set these before.
        d.arg_builders = {GroupFieldsArg, services::ExcludeRetailOrderIdArg, ShowCostArg};
        d.totals = {.kind = services::ReportTotalKind::kStatement,
                    .statement =
                        "select isnull(sum(qty), 0) qty, cast(isnull(sum(amount), 0) as float) amount, "
                        "cast(isnull(sum(unit_amount), 0) as float) unit_amount from {table}"};
        return d;
    }();
    return def;
}

Reply RptRetailIncomeV2List(Request& r) {
    return ReportList(r, RptRetailIncomeV2Def());
}

Reply RptRetailIncomeFilterV2Get(Request& r) {
    using services::Selector;
    const auto items = QueryItems(r, "outitems");
    const auto chosen = [&](std::string_view id) { return Listed(items, id); };
    JsonArray datas;
    zucommon::model::FilterWidget group;
    group.ID = "base";
    group.Name = "常用";
    group.WidgetName = "FilterCustomWidget";
    // The two dates are offered whatever groupings are chosen.
    for (const auto& [id, label] : {std::pair{"date_begin", "开始日期"}, std::pair{"date_end", "截止日期"}}) {
        zucommon::model::WidgetItem day;
        day.ID = id;
        day.Type = "date";
        day.Label = label;
        day.Clearable = true;
        group.WidgetItems.push_back(day);
    }
    datas.push_back(zucommon::model::ToJson(group));
    const std::pair<const char*, zucommon::model::FilterWidget> widgets[] = {
        {"goods",
         Selector("goodses", "货品", "goods.some", {.auto_query = false, .display_fields = {"id", "name"}})},
        {"year", Selector("years", "年份", "goods_base_year.some")},
        {"season", Selector("seasons", "季节", "goods_base_season.some")},
        {"brand", Selector("brands", "品牌", "brand.some")},
        {"category", Selector("categories", "类别", "goods_base_category.some")},
        {"shop",
         Selector("shops", "店铺", "shop.some", {.auto_query = false, .display_fields = {"id", "abbrev"}})}};
    // The widgets come in the order of this table, whatever the order of the query. The second
    // category level has no entry, so choosing it adds no filter.
    for (const auto& [item, widget] : widgets)
        if (chosen(item)) datas.push_back(zucommon::model::ToJson(widget));
    // Kept out of the table because it also needs the right, which is looked up only when supplier
    // was chosen.
    if (chosen("supplier") && ShowSupplier(r.Db(), r.UserID()))
        datas.push_back(zucommon::model::ToJson(
            Selector("suppliers", "供应商", "supplier.some",
                     {.auto_query = false, .empty_option = true, .display_fields = {"id", "abbrev"}})));
    JsonObject data;
    data["datas"] = std::move(datas);
    data["cache"] = true;
    return Reply::Ok(data);
}

Reply RptRetailIncomeUIV2Get(Request& r) {
    const auto items = QueryItems(r, "outitems");
    // An app id that cannot be unescaped ends up empty, and ShowCost then withholds the costs.
    const std::string app_id = zucommon::util::QueryUnescape(r.Http().Query("app_id")).value_or("");
    const bool costs = ShowCost(r.Db(), r.UserID(), app_id);
    JsonArray orderby;
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> sorts[] = {
        {"goods", {{"goods_id", "货号"}, {"goods_name", "品名"}}},
        {"shop", {{"shop_id", "店铺"}, {"shop_abbrev", "店铺简称"}}},
        {"year", {{"year", "年份"}}},
        {"season", {{"season", "季节"}}},
        {"brand", {{"brand", "品牌"}}},
        {"category", {{"category", "类别"}}},
        {"category2", {{"category2", "二级类别"}}},
        {"supplier", {{"supplier_id", "供应商"}, {"supplier_abbrev", "供应商简称"}}}};
    // The entries follow this table's order, and one choice may bring two: shop gives shop_id and
    // shop_abbrev.
    for (const auto& [item, entries] : sorts)
        if (Listed(items, item))
            for (const auto& [field, name] : entries)
                orderby.push_back(SortEntry(field, name));
    for (const auto& [field, name] :
         {std::pair{"qty", "数量"}, std::pair{"amount", "生意额"}, std::pair{"unit_amount", "吊牌额"},
          std::pair{"avg_discount", "平均折扣"}})
        orderby.push_back(SortEntry(field, name));
    if (costs)
        for (const auto& [field, name] :
             {std::pair{"cost_amount", "成本额"}, std::pair{"gross_profit", "毛利"},
              std::pair{"gross_margin", "毛利率"}})
            orderby.push_back(SortEntry(field, name));
    JsonObject data;
    data["orderby"] = std::move(orderby);
    data["extraFooterWidget"] = FooterWidget(costs);
    data["itemWidget"] = ItemWidget(items, costs);
    data["cache"] = false;
    return Reply::Ok(data);
}

Reply RptRetailIncomeV2Output(Request& r) {
    const bool supplier = ShowSupplier(r.Db(), r.UserID());
    JsonArray datas;
    for (const Choice& c : Choices()) {
        // Without the right the choice is not even offered, in line with IncomeColumns, which
        // would drop its columns.
        if (std::string_view(c.id) == "supplier" && !supplier) continue;
        JsonObject o;
        o["id"] = c.id;
        o["name"] = c.name;
        datas.push_back(std::move(o));
    }
    JsonObject data;
    data["datas"] = std::move(datas);
    // Both must be ids in Choices; neither needs a permission.
    data["default"] = JsonArray{"year", "season"};
    data["cache"] = true;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost::retail

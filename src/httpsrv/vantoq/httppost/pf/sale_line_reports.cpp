/*
 * Turns a short description of a wholesale line report into a full report definition, and supplies
 * the shared columns and selectors that it and the other wholesale reports draw on. SaleLineReport
 * first completes one column list, from which it derives the list's column map and default order,
 * then names the filters, and last lays out the form with its base items and selectors. GridColumn
 * and WholesaleSelector are lookups by id that throw on an unknown one, so a mistyped id stops the
 * definition from being built.
 */
#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"

#include <map>
#include <utility>

#include "services/customer_account.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

using services::ReportColumn;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Each choice uses its text as its id, so the value behind a choice is the word itself: 期货 becomes
// {"id":"期货","name":"期货"}. Rewording a choice changes the filter's value too.
JsonArray SameIdAndName(std::initializer_list<const char*> names) {
    JsonArray out;
    for (const char* name : names) {
        JsonObject o;
        o["id"] = name;
        o["name"] = name;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace

services::RptFieldDef GridColumn(std::string_view id) {
    // std::less<> lets find take the string_view directly, without building a std::string for each
    // lookup.
    static const std::map<std::string, std::pair<const char*, int>, std::less<>> kColumns = {
        {"bill_date", {"单据日期", 120}},
        {"manual_code", {"手工单号", 120}},
        {"customer_code", {"客户编号", 120}},
        {"customer_abbrev", {"客户简称", 120}},
        {"customer_name", {"客户名称", 120}},
        {"province", {"省份", 90}},
        {"city", {"城市", 90}},
        {"warehouse_code", {"仓库编号", 100}},
        {"warehouse_name", {"仓库名称", 120}},
        {"salesman_name", {"销售员", 100}},
        {"goods_code", {"货号", 120}},
        {"avatar_url", {"图片", 60}},
        {"goods_name", {"品名", 120}},
        {"color_code", {"颜色", 90}},
        {"color_name", {"颜色名称", 90}},
        {"size", {"尺码", 90}},
        {"created_at", {"录入日期", 150}},
        {"audited_at", {"审核日期", 150}},
        {"remark", {"备注", 0}},
        {"category", {"类别", 90}},
        {"brand", {"品牌", 90}},
        {"sex", {"性别", 90}},
        {"year", {"年份", 90}},
        {"season", {"季节", 90}}};
    const auto it = kColumns.find(id);
    if (it == kColumns.end()) throw zucommon::util::Error("no grid column " + std::string(id));
    services::RptFieldDef c = ReportColumn(id, it->second.first, it->second.second);
    if (id == "avatar_url") c["cellType"] = "image";
    // The table gives remark a width of 0; a minimum width and the fill mode are set instead.
    if (id == "remark") {
        c["minimumWidth"] = 150;
        c["cwmode"] = "lastColumnFill";
    }
    return c;
}

zucommon::model::FilterWidget WholesaleSelector(std::string_view id) {
    // Two recurring sets of options: picked turns auto_query off and shows id and name, dict adds
    // an empty option. Customers need a third, since they show abbrev instead of name.
    const services::SelectorOpts picked{.auto_query = false, .display_fields = {"id", "name"}};
    const services::SelectorOpts dict{.empty_option = true};
    if (id == "warehouses") return services::Selector(id, "仓库", "warehouse.some", picked);
    if (id == "customers")
        return services::Selector(id, "客户", "customer.some",
                                  {.auto_query = false, .display_fields = {"id", "abbrev"}});
    if (id == "regions") return services::Selector(id, "客户区域", "region.some", dict);
    // The choices are given in place, so the source name is empty.
    if (id == "opn_modes")
        return services::Selector(id, "经营方式", "", {.items = services::CustomerOpnModes(0)});
    if (id == "salesmans") return services::Selector(id, "销售员", "pf_salesman.some", dict);
    if (id == "outbound_modes")
        return services::Selector(id, "出货方式", "",
                                  {.items = SameIdAndName({"期货", "补货", "铺货", "买断"})});
    if (id == "goodses") return services::Selector(id, "货品", "goods.some", picked);
    if (id == "provinces") return services::Selector(id, "省份", "province.some");
    if (id == "cities") return services::Selector(id, "城市", "city.some");
    if (id == "brands") return services::Selector(id, "品牌", "brand.some", dict);
    if (id == "categories") return services::Selector(id, "类别", "goods_base_category.some", dict);
    if (id == "years") return services::Selector(id, "年份", "goods_base_year.some", dict);
    if (id == "seasons") return services::Selector(id, "季节", "goods_base_season.some", dict);
    throw zucommon::util::Error("no wholesale selector " + std::string(id));
}

services::ReportDef SaleLineReport(const SaleLineKind& k) {
    constexpr services::ColumnOpts kNumber{.numeric = true, .lt0 = true};
    std::vector<services::RptFieldDef> columns = {ReportColumn("bill_code", k.bill_title, 120)};
    for (const char* id :
         {"manual_code", "bill_date", "customer_code", "customer_abbrev", "warehouse_code", "warehouse_name",
          "salesman_name", "goods_code", "avatar_url", "goods_name", "color_code", "color_name", "size"})
        columns.push_back(GridColumn(id));
    // c has to be a copy: the elements of an initializer list are const, so only a copy can be
    // moved into the vector.
    for (auto c :
         {ReportColumn("price", "结算价", 90, kNumber), ReportColumn("quantity", "数量", 90, kNumber),
          ReportColumn("amount", "金额", 100, kNumber), ReportColumn("unit_price", "吊牌价", 90, kNumber),
          ReportColumn("unit_amount", "吊牌额", 100, kNumber),
          services::CheckColumn("state", "已审核", "审核状态")})
        columns.push_back(std::move(c));
    // Links go in between state and outbound_mode. All columns must be in place before ColumnMap
    // and ColumnIds below, as later ones would be in neither.
    columns.insert(columns.end(), k.links.begin(), k.links.end());
    columns.push_back(ReportColumn("outbound_mode", k.mode_title, 100));
    for (const char* id : {"created_at", "audited_at", "remark", "customer_name", "province", "city",
                           "category", "brand", "sex", "year", "season"})
        columns.push_back(GridColumn(id));

    services::ReportDef d;
    d.list.api_name = k.id + ".list";
    // For the id rpt_sale_outbound this gives p_rpt_sale_outbound_list, and the line above gives
    // rpt_sale_outbound.list; changing an id therefore points the report at another procedure.
    d.list.procedure = "p_" + k.id + "_list";
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = services::ColumnIds(columns);
    std::vector<std::string> offered = {"keywords", "bill_code"};
    for (const char* ids :
         {"warehouses", "customers", "regions", "provinces", "cities", "opn_modes", "salesmans",
          "outbound_modes", "goodses", "brands", "categories", "years", "seasons"})
        offered.push_back(ids);
    offered.push_back("manual_code");
    // A link counts as a check column if it has a cellType at all, whatever its value. With two
    // plain links dist_code and order_code the names run manual_code, dist_code, order_code,
    // state; a check link would follow state.
    const auto is_check = [](const services::RptFieldDef& c) { return c.contains("cellType"); };
    for (const auto& c : k.links)
        if (!is_check(c)) offered.push_back(std::string(c.at("field").as_string()));
    offered.push_back("state");
    for (const auto& c : k.links)
        if (is_check(c)) offered.push_back(std::string(c.at("field").as_string()));
    for (const char* day : {"created_begin", "created_end", "audited_begin", "audited_end"})
        offered.push_back(day);
    d.list.filters = services::FiltersNamed(k.filters, offered);
    d.module = k.id;
    // The settlement price gives the amount away, so it goes with the amounts.
    d.trims = {{std::string(services::rule::kShowAmount), {"price", "amount", "unit_amount"}}};
    // Only figures that add up across lines: price and unit_price are per piece, so a total of
    // them would mean nothing.
    d.sums = {"quantity", "amount", "unit_amount"};
    d.detail = k.detail;
    d.dates = services::ReportDates::kSingle;
    d.totals = {.rptcount = true, .with_rows_only = true};
    // In the default order a run keeps its names apart, in side tables that its last page drops
    // with it.
    d.side_table = true;
    d.ui.footer = services::ReportFooter::kFooterWidget;
    d.ui.item_nontap = false;

    zucommon::model::WidgetItem range = services::DateRangeItem();
    range.Label = k.date_label;
    d.base_items = {range, services::FilterItem("bill_code", "", k.bill_title)};
    // Items are split by their own Type, not by the cellType of the matching column, so links and
    // link_items must agree: an untyped item goes before the state menu, a typed one after it.
    for (const auto& item : k.link_items)
        if (item.Type.empty()) d.base_items.push_back(item);
    d.base_items.push_back(services::StateMenuItem("state", "审核状态", "未审核", "已审核"));
    for (const auto& item : k.link_items)
        if (!item.Type.empty()) d.base_items.push_back(item);
    for (const auto& [id, label] : {std::pair{"created_begin", "录入开始日期"},
                                    {"created_end", "录入截止日期"},
                                    {"audited_begin", "审核开始日期"},
                                    {"audited_end", "审核截止日期"}})
        d.base_items.push_back(services::FilterItem(id, "date", label));
    for (const char* id : {"warehouses", "customers", "regions", "opn_modes", "salesmans", "outbound_modes",
                           "goodses", "provinces", "cities", "brands", "categories", "years", "seasons"})
        d.selectors.push_back(WholesaleSelector(id));
    // WholesaleSelector names this one 出货方式 whatever the report; a customer return renames it to
    // 退货方式, the title its column has.
    for (auto& s : d.selectors)
        if (s.ID == "outbound_modes") s.Name = k.mode_title;
    return d;
}

}  // namespace httpsrv::vantoq::httppost::pf

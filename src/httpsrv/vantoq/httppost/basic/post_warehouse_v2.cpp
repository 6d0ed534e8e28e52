/*
 * Serves the second-generation warehouse list and the descriptions a client needs to draw it:
 * filter form, list layout, output columns and detail form. One column map and one list of default
 * items feed the list, the layout and the output reply, so the three agree on what a warehouse row
 * can show. Picker calls run through the same definition; two callbacks adjust it by the
 * select-mode rule of the first list. The filter form is tied to the list only by the ids of its
 * widgets, which have to match the names of the list's filters.
 */
#include "httpsrv/vantoq/httppost/basic/post_warehouse_v2.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "httpsrv/vantoq/filter_form.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse_list.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"

namespace httpsrv::vantoq::httppost::basic {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Unlike the first list's columns, a column here may carry any number of keys, which is why state
// can have a cell type, a width and a second label at once. Each definition repeats its map key
// under "field".
services::RptFieldMap WarehouseColumns() {
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, Json>>>> specs = {
        {"code", {{"title", "编号"}, {"fixedWidth", 100}}},
        {"name", {{"title", "名称"}, {"minimumWidth", 100}}},
        {"region", {{"title", "区域"}, {"fixedWidth", 80}}},
        {"contact", {{"title", "联系人"}, {"fixedWidth", 80}}},
        {"tel", {{"title", "电话"}, {"fixedWidth", 130}}},
        {"mobile", {{"title", "手机"}, {"fixedWidth", 130}}},
        {"state", {{"title", "已启用"}, {"cellType", "check"}, {"fixedWidth", 70}, {"label", "状态"}}},
        {"province", {{"title", "省份"}, {"fixedWidth", 100}}},
        {"city", {{"title", "城市"}, {"fixedWidth", 100}}},
        {"district", {{"title", "县区"}, {"fixedWidth", 100}}},
        {"address", {{"title", "地址"}, {"minimumWidth", 100}, {"cwmode", "lastColumnFill"}}},
    };
    services::RptFieldMap m;
    for (const auto& [field, keys] : specs) {
        services::RptFieldDef c;
        c["field"] = field;
        for (const auto& [key, value] : keys)
            c[key] = value;
        m.emplace(field, std::move(c));
    }
    return m;
}

const std::vector<std::string>& WarehouseDefaultItems() {
    // Every name here needs an entry in WarehouseColumns. At present the two hold the same eleven
    // fields, so a column added to one is easily forgotten in the other.
    static const std::vector<std::string> items = {"code", "name",     "region", "contact",
                                                   "tel",  "mobile",   "state",  "province",
                                                   "city", "district", "address"};
    return items;
}

// A picker flags its call and shows the code even when the client's items leave it out.
void ForCaller(const services::ListCallerFor& c) {
    // Calls that are not a picker's keep the definition as it is, even when their items leave the
    // code out.
    if (!WarehouseSelectMode(c.in.Filter)) return;
    // Works out which items will be shown: the defaults, unless the client names its own. An empty
    // list from the client counts as naming none.
    std::vector<std::string> items = c.def.default_items;
    {
        std::vector<std::string> named = zucommon::util::ClientTexts("outitems", c.in.Extra.if_contains("outitems"));
        if (!named.empty()) items = std::move(named);
    }
    // With outitems of name and tel, code is added to the tail; with the default items it is
    // already there and nothing is added, so it does not appear twice.
    if (std::find(items.begin(), items.end(), "code") == items.end()) c.def.tail.push_back("code");
}

std::vector<services::RptProcArg> Args(const services::ListArgsFor& call) {
    if (!WarehouseSelectMode(call.in.Filter)) return {};
    // The flag is bound to the mark as a value, and is absent rather than false for other calls.
    return {{"@for_select = ?", common::dbutil::Value(true)}};
}

const services::ListDef& WarehouseV2ListDef() {
    // Built once for all requests. What depends on the caller goes through the two callbacks at
    // the end: Args for the procedure's arguments, ForCaller for the shown items.
    static const services::ListDef def{
        .api_name = "warehouse_v2.list",
        .procedure = "p_warehouse_v2_list",
        .perm_id = "",
        .columns = WarehouseColumns(),
        .default_items = WarehouseDefaultItems(),
        .filters = {{"keywords"},
                    {"code"},
                    {"name"},
                    {"contact"},
                    {"tel"},
                    {"mobile"},
                    {"state", "int"},
                    {"regions", "string_slice"}},
        .malformed_tag_is_none = true,
        .unknown_outfields = services::OutFieldRule::kOutputItems,
        .pass_rawoutfields = true,
        .raw_carried = {"code", "name"},
        .args = Args,
        .for_caller = ForCaller,
        .grid = services::ListGrid{.fixed_left = 1, .fixed_left_sm = 1, .allow_sorting = false},
        .drop_finished_at_once = true,
    };
    return def;
}

zucommon::model::WidgetItem Item(const char* id, const char* type, const char* label, bool hide_when_select) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = type;
    item.Label = label;
    // Every widget made here can be cleared; a filter that must keep a value needs this reset
    // after the call.
    item.Clearable = true;
    item.HideWhenSelect = hide_when_select;
    return item;
}

JsonObject Choice(const char* id, const char* name) {
    JsonObject o;
    o["id"] = id;
    o["name"] = name;
    return o;
}

}  // namespace

Reply WarehouseV2List(Request& r) {
    return ListReply(r, WarehouseV2ListDef());
}

Reply WarehouseFilterV2Get(Request& r) {
    // The state widget is the one hidden in select mode; contact, mobile and tel stay visible
    // there.
    auto state = Item("state", "menu", "状态", true);
    // The ids are texts, although the list declares its state filter as an int.
    state.Items = {Choice("-1", "全部"), Choice("0", "未启用"), Choice("1", "已启用")};
    zucommon::model::FilterWidget regions;
    // The id has to stay "regions", the name of the string_slice filter in WarehouseV2ListDef. The
    // choices are not sent along; the widget names region.some as the request to fetch them with.
    regions.ID = "regions";
    regions.Name = "区域";
    regions.KeywordsFilter = true;
    regions.QueryApi = "region.some";
    regions.QueryCount = 50;
    regions.AutoQuery = true;
    return FilterFormReply(r,
                           {Item("contact", "", "联系人", false), Item("mobile", "", "手机号码", false),
                            Item("tel", "", "联系电话", false), state},
                           {regions});
}

Reply WarehouseUIV2Get(Request& r) {
    // Asked once and used twice below, so the stock swipe action and the stock column action
    // appear or vanish together.
    const bool stock =
        services::HasPermissions(r.Db(), r.UserID(), "rpt_goods_stock_v2", {"get", "warehouse_stock"})
            .granted;
    auto ui =
        services::DefaultCommonUIV2GetBase(r.Http(), WarehouseV2ListDef().columns, WarehouseDefaultItems(),
                                           true, false, true, true, false, false);
    // A reference into ui, so ui has to live until the reply is made.
    JsonObject& d = ui.descriptor;
    d["replaceWhenDetailBack"] = false;
    d["reloadWhenDetailBack"] = false;
    // Detail and tel are offered to everyone; stock, when granted, comes last.
    JsonArray end{JsonObject{{"label", "详情"}, {"type", "detail"}},
                  JsonObject{{"label", "电话"}, {"type", "tel"}}};
    if (stock)
        end.push_back(JsonObject{{"label", "库存"},
                                 {"type", "stock"},
                                 {"icon", "pie_chart"},
                                 {"backgroundColor", "#009688"},
                                 {"foregroundColor", "#ffffff"}});
    d["endSlidables"] = std::move(end);
    // Without the right the client gets an explicit null here, not an empty array and not a
    // missing key.
    d["columnActions"] =
        stock ? Json(JsonArray{JsonObject{{"id", "stock"}, {"label", "库存"}}}) : Json(nullptr);
    // With no row or one row the icons are hidden; from two rows on they are shown.
    d["slidableHideIcon"] = ui.rows.size() < 2;
    d["slidableHideLabel"] = false;
    d["cache"] = true;
    return Reply::Ok(d);
}

Reply WarehouseV2Output(Request& r) {
    (void)r.UserID();  // a session is needed, no right
    // Draws on the same columns and default items as the list itself, so a column added there is
    // offered here without further work.
    return Reply::Ok(services::CommonV2Output(WarehouseV2ListDef().columns, WarehouseDefaultItems()));
}

Reply WarehouseDetailUIV2Get(Request& r) {
    (void)r.UserID();
    // Parsed on the first request and then reused. A typing error in the text therefore shows up
    // as an exception at run time, not when building, and again on each later request, since a
    // static whose setup threw is tried anew. The shown fields company_name, provinceCityDistrict
    // and created_at are read-only and not among the saved ones; company_id, province, city,
    // district and location_code are saved instead. Every field in the groups has its entry in
    // fieldsConfig, which a new field needs as well.
    static const Json descriptor = boost::json::parse(R"json({
        "saveFieldMaps":[{"field":"code","type":1},{"field":"name","type":1},{"field":"company_id","type":0},
            {"field":"contact","type":1},{"field":"tel","type":1},{"field":"mobile","type":1},
            {"field":"province","type":4},{"field":"city","type":4},{"field":"district","type":4},
            {"field":"location_code","type":4},{"field":"address","type":1},{"field":"remark","type":1},
            {"field":"state","type":0}],
        "fromGroupFieldsList":[["code","name","company_name"],["contact","tel","mobile","provinceCityDistrict","address"],
            ["remark","created_at"]],
        "formFieldsGrouped":true,
        "showStateWidget":true,
        "fieldsConfig":{
            "code":{"labelText":"编号","required":true,"maxLength":50,"readOnlyBySet":true,
                "validatorFunc":{"type":"isLengthBetween","min":1,"max":50}},
            "name":{"labelText":"名称","required":true,"maxLength":50,
                "validatorFunc":{"type":"isLengthBetween","min":1,"max":50}},
            "company_name":{"labelText":"所属公司","readOnly":true},
            "contact":{"labelText":"联系人"},
            "tel":{"labelText":"联系电话","keyboardType":"phone"},
            "mobile":{"labelText":"手机号码","keyboardType":"phone"},
            "provinceCityDistrict":{"labelText":"所在地区","readOnly":true},
            "address":{"labelText":"详细地址"},
            "remark":{"labelText":"备注","maxLines":2,"maxLength":200},
            "created_at":{"labelText":"创建时间","readOnly":true,"type":"datetime"}},
        "cache":true})json");
    return Reply::Ok(descriptor);
}

}  // namespace httpsrv::vantoq::httppost::basic

/*
 * Serves the second customer list together with the descriptions a client needs to show it: filter
 * form, list UI, and selectable output columns. One static ListDef holds what is common to all
 * users; ForCaller then narrows it to the user's rights and the site's hidden fields, and Args
 * adds the bound procedure arguments. The UI and output handlers reuse the same columns and
 * default items, so a column changed here changes in all of them. ClosedItems is the one place
 * that decides who may see receivable money and credit.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer_v2.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "httpsrv/vantoq/filter_form.h"
#include "httpsrv/vantoq/list_reply.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/customer_account.h"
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

// The `valueStyle` of the money and day columns, JSON members without their braces.
constexpr const char* kHighlighted = R"("styleName":"bodyMedium","color":"primary","overflow":"ellipsis")";

// Unlike the struct of the same name behind the first-generation list, this one takes any number
// of further keys. The two do not clash because each is in an unnamed namespace.
struct ColumnSpec {
    const char* field;
    const char* title;
    std::vector<std::pair<const char*, Json>> more;
};

// Builds the column map by field name. The valueStyle entries are stored as JSON strings, not as
// nested objects, because kHighlighted is plain text.
services::RptFieldMap CustomerV2Columns() {
    const std::vector<ColumnSpec> specs = {
        {"avatar_url", "图片", {{"cellType", "image"}, {"notsort", true}}},
        {"code", "编号", {{"fixedWidth", 100}}},
        {"abbrev", "简称", {{"fixedWidth", 100}}},
        {"name", "名称", {{"fixedWidth", 130}}},
        {"opn_mode", "经营方式", {{"fixedWidth", 100}}},
        {"tags", "标签", {{"fixedWidth", 150}, {"notsort", true}}},
        {"group_name", "客户组", {{"fixedWidth", 100}}},
        {"sort_name", "类别", {{"fixedWidth", 100}}},
        {"region_name", "区域", {{"fixedWidth", 80}}},
        {"category_name", "分类", {{"fixedWidth", 80}}},
        {"salesman_name", "销售员", {{"fixedWidth", 80}}},
        {"contact", "联系人", {{"fixedWidth", 80}}},
        {"tel", "电话", {{"fixedWidth", 130}}},
        {"mobile", "手机", {{"fixedWidth", 130}}},
        {"state", "已启用", {{"cellType", "check"}, {"fixedWidth", 70}, {"label", "状态"}}},
        {"credit", "信用额", {{"numeric", true}, {"fixedWidth", 100}}},
        {"receivable_money", "欠款", {{"numeric", true}, {"fixedWidth", 100}, {"valueStyle", kHighlighted}}},
        {"nonaccess_days",
         "未拿货天数",
         {{"numeric", true}, {"fixedWidth", 100}, {"valueStyle", kHighlighted}}},
        {"nonpay_days", "未回款天数", {{"numeric", true}, {"fixedWidth", 100}, {"valueStyle", kHighlighted}}},
        {"province", "省份", {{"fixedWidth", 100}}},
        {"city", "城市", {{"fixedWidth", 100}}},
        {"district", "县区", {{"fixedWidth", 100}}},
        {"address", "地址", {{"fixedWidth", 150}}},
        {"created_at", "录入日期", {{"fixedWidth", 150}}},
        {"remark", "备注", {{"minimumWidth", 100}, {"cwmode", "lastColumnFill"}}},
    };
    services::RptFieldMap m;
    for (const ColumnSpec& s : specs) {
        services::RptFieldDef c;
        c["field"] = s.field;
        c["title"] = s.title;
        for (const auto& [key, value] : s.more)
            c[key] = value;
        m.emplace(s.field, std::move(c));
    }
    return m;
}

// The 23 columns shown by default, in display order. The map has two more, address and remark,
// which appear only when they are asked for. Rights are not applied here; ForCaller and OpenItems
// filter this list.
const std::vector<std::string>& CustomerV2DefaultItems() {
    static const std::vector<std::string> items = {
        "avatar_url",  "abbrev",   "code", "credit",    "receivable_money", "nonaccess_days",
        "nonpay_days", "contact",  "tel",  "mobile",    "salesman_name",    "group_name",
        "name",        "opn_mode", "tags", "sort_name", "region_name",      "category_name",
        "state",       "province", "city", "district",  "created_at"};
    return items;
}

bool Listed(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool CustomerV2SelectMode(const zucommon::util::JsonObject& filter) {
    return IsSelectFilter(filter);
}

// The items a user may not see: the receivable money without `show_receivable_money` and the
// credit without `show_credit` of customer_v2 (an administrator sees both).
std::vector<std::string> ClosedItems(common::dbutil::Session& db, std::string_view user_id) {
    // The first check also tells whether the user is an administrator, in which case nothing is
    // closed and the second check is not needed.
    const services::PermCheck money =
        services::HasPermission(db, user_id, "customer_v2", "show_receivable_money");
    if (money.admin) return {};
    std::vector<std::string> closed;
    if (!money.granted) closed.push_back("receivable_money");
    if (!services::HasPermission(db, user_id, "customer_v2", "show_credit").granted)
        closed.push_back("credit");
    return closed;
}

// Column rights and select mode: the items left out of the defaults and of what the client
// names, and what a picker's rows carry besides their items.
void ForCaller(const services::ListCallerFor& c) {
    // The definition is changed in place and some of its lists are appended to, so it has to
    // belong to this request alone; a shared one would grow with every picker call.
    services::ListDef& def = c.def;
    const bool select = CustomerV2SelectMode(c.in.Filter);
    const auto& hidden_fields = common::config::ReadConfig().custom.customer_select_hide_fields;
    def.hidden_items = ClosedItems(c.db, c.user_id);
    def.hidden_items.insert(def.hidden_items.end(), hidden_fields.begin(), hidden_fields.end());
    // The defaults are rebuilt from the full list and not from def.default_items, keeping its
    // order and leaving out everything in hidden_items, which must therefore be complete by now.
    std::vector<std::string> defaults;
    for (const std::string& item : CustomerV2DefaultItems())
        if (!Listed(def.hidden_items, item)) defaults.push_back(item);
    def.default_items = std::move(defaults);
    if (!select) return;
    // These are added to the code and name that the static definition already carries, so picker
    // rows hold the salesman and shop flag even when no column shows them.
    for (const char* id : {"is_self_shop", "salesman_id", "salesman_name"})
        def.raw_carried.push_back(id);
    // A picker shows the code even when the client's items leave it out.
    std::vector<std::string> items = def.default_items;
    {
        // Items named by the client replace the defaults as a whole; an empty list counts as none
        // sent.
        std::vector<std::string> named = zucommon::util::ClientTexts("outitems", c.in.Extra.if_contains("outitems"));
        if (!named.empty()) items = named;
    }
    // The second test covers a code that is named but hidden and would otherwise be dropped. With
    // outitems "abbrev" and "name" the first test already applies, and the code is put in the
    // tail.
    if (!Listed(items, "code") || Listed(def.hidden_items, "code")) def.tail.push_back("code");
}

// The receivable from the ERP's own account where the site says so; a picker's flags. The picker
// of a transfer's other shop may offer customers outside the user's rights, but only to a user who
// may make that transfer.
std::vector<services::RptProcArg> Args(const services::ListArgsFor& call) {
    // Values are bound through `?` here, where the first-generation list writes them as literals.
    std::vector<services::RptProcArg> args;
    if (common::config::ReadConfig().custom.use_erp_receivable_fn)
        args.push_back({"@usevantoq = ?", common::dbutil::Value(false)});
    // Everything below concerns pickers only, so a normal list never gets @ignoreright.
    if (!CustomerV2SelectMode(call.in.Filter)) return args;
    const std::string bill_type = DataLooseText(call.in.Filter, "_bill_type");
    const std::string for_field = DataLooseText(call.in.Filter, "_for");
    // The exception holds only for the opposite side of the transfer: in a customer_movein bill
    // the field out_customer_id qualifies, while in_customer_id of the same bill keeps the user's
    // data rights.
    const bool other_shop = (bill_type == "customer_movein" && for_field == "out_customer_id") ||
                            (bill_type == "customer_moveout" && for_field == "in_customer_id");
    // The bill type comes from the client, but when it is used as the module name here the test
    // above has already limited it to the two transfer bills.
    if (other_shop && services::HasPermission(call.db, call.user_id, bill_type, services::rule::kAdd).granted)
        args.push_back({"@ignoreright = ?", common::dbutil::Value(true)});
    args.push_back({"@for_select = ?", common::dbutil::Value(true)});
    return args;
}

// Holds the state before any caller is known. ForCaller replaces default_items and extends
// raw_carried and others per request, so the values here are starting points and not what a given
// user sees.
const services::ListDef& CustomerV2ListDef() {
    static const services::ListDef def{
        .api_name = "customer_v2.list",
        .procedure = "p_customer_v2_list",
        .perm_id = "",
        .columns = CustomerV2Columns(),
        .default_items = CustomerV2DefaultItems(),
        .filters = services::CustomerV2ListFilters(),
        .malformed_tag_is_none = true,
        .unknown_outfields = services::OutFieldRule::kOutputItems,
        .pass_rawoutfields = true,
        .raw_carried = {"code", "name"},
        .args = Args,
        .for_caller = ForCaller,
        .grid = services::ListGrid{.allow_sorting = false},
        .drop_finished_at_once = true,
    };
    return def;
}

// The default items open to the user, without the hidden fields when `select`.
std::vector<std::string> OpenItems(common::dbutil::Session& db, std::string_view user_id, bool select) {
    // Rights apply in both modes, while the site's hidden fields count only for a picker. The
    // order of the default items is kept.
    const std::vector<std::string> closed = ClosedItems(db, user_id);
    const auto& hidden = common::config::ReadConfig().custom.customer_select_hide_fields;
    std::vector<std::string> items;
    for (const std::string& item : CustomerV2DefaultItems())
        if (!Listed(closed, item) && !(select && Listed(hidden, item))) items.push_back(item);
    return items;
}

// Tells whether the site hides the field in pickers; the filter form uses it for HideWhenSelect
// and the list UI for the phone action.
bool Hidden(std::string_view field) {
    return Listed(common::config::ReadConfig().custom.customer_select_hide_fields, field);
}

// Builds one plain filter field. An empty `type` is used for the text fields, and hide_when_select
// removes the field only when the form belongs to a picker.
zucommon::model::WidgetItem Item(const char* id, const char* type, const char* label, bool hide_when_select) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = type;
    item.Label = label;
    item.Clearable = true;
    item.HideWhenSelect = hide_when_select;
    return item;
}

// Builds one choice filter that loads its options from `api`. The caller fills Items itself when
// `api` is empty, as for the operating modes.
zucommon::model::FilterWidget Picker(const char* id, const char* name, const char* api, bool empty_choice) {
    zucommon::model::FilterWidget w;
    w.ID = id;
    w.Name = name;
    w.KeywordsFilter = true;
    w.QueryApi = api;
    w.QueryCount = 50;
    w.AutoQuery = true;
    // The flag and the empty option are set together, so a widget never has one without the other.
    if (empty_choice) {
        w.AddEvWhenEk = true;
        w.Ev = services::EmptyOptionValue();
    }
    return w;
}

// The type is compared as a string_view because comparing two const char* would compare addresses
// instead of text.
JsonObject Action(const char* label, const char* type, const char* background) {
    return JsonObject{{"label", label},
                      {"type", type},
                      {"icon", std::string_view(type) == "stock" ? "pie_chart" : "list_alt"},
                      {"backgroundColor", background},
                      {"foregroundColor", "#ffffff"}};
}

}  // namespace

Reply CustomerV2List(Request& r) {
    return ListReply(r, CustomerV2ListDef());
}

// `state` and `modes` are completed before the reply is built, because the lists passed to
// FilterFormReply copy them. The state filter is always hidden in pickers; contact, mobile and tel
// are hidden there only when the site says so.
Reply CustomerFilterV2Get(Request& r) {
    auto state = Item("state", "menu", "状态", true);
    for (const auto& [id, name] :
         {std::pair{"-1", "全部"}, std::pair{"0", "未启用"}, std::pair{"1", "已启用"}})
        state.Items.push_back(JsonObject{{"id", id}, {"name", name}});
    // The options are put in directly, so no API is named for this widget.
    auto modes = Picker("opn_modes", "经营方式", "", false);
    modes.Items = services::CustomerOpnModes(0);
    return FilterFormReply(
        r,
        {Item("code", "", "编号", false), Item("abbrev", "", "简称", false), Item("name", "", "名称", false),
         Item("contact", "", "联系人", Hidden("contact")), Item("mobile", "", "手机号码", Hidden("mobile")),
         Item("tel", "", "联系电话", Hidden("tel")), state,
         Item("created_begin", "date", "录入开始日期", false),
         Item("created_end", "date", "录入截止日期", false)},
        {Picker("regions", "区域", "region.some", true),
         Picker("groups", "客户组", "customer_group.some", false),
         Picker("tags", "标签", "customer_base_tag.some", false),
         Picker("categories", "分类", "customer_base_category.some", false),
         Picker("sorts", "类别", "customer_sort.some", false),
         Picker("salesmans", "销售员", "pf_salesman.some", true), modes,
         Picker("provinces", "省份", "province.some", false), Picker("cities", "城市", "city.some", false)});
}

Reply CustomerUIV2Get(Request& r) {
    auto& db = r.Db();
    const std::string user(r.UserID());
    // The four rights are looked up once and used twice, for the slidable actions and for
    // columnActions, so both offer the same operations.
    const bool stock =
        services::HasPermissions(db, user, "rpt_goods_stock_v2", {"get", "shop_stock"}).granted;
    const bool statement = services::HasPermissions(db, user, "receivable_check", {"get"}).granted;
    const bool outbound = services::HasPermissions(db, user, "sale_outbound", {"add"}).granted;
    const bool receipt = services::HasPermissions(db, user, "receipt", {"add"}).granted;
    auto ui =
        services::DefaultCommonUIV2GetBase(r.Http(), CustomerV2ListDef().columns, CustomerV2DefaultItems(),
                                           true, false, true, true, false, false);
    // A reference into `ui`, so the entries set below extend the base descriptor; ui.rows is still
    // needed further down.
    JsonObject& d = ui.descriptor;
    d["replaceWhenDetailBack"] = false;
    d["reloadWhenDetailBack"] = false;
    JsonArray end;
    // The detail and phone actions depend on site settings alone, the stock action on the user's
    // right.
    if (!common::config::ReadConfig().custom.customer_select_hide_detail)
        end.push_back(JsonObject{{"label", "详情"}, {"type", "detail"}});
    if (!Hidden("tel")) end.push_back(JsonObject{{"label", "电话"}, {"type", "tel"}});
    if (stock) end.push_back(Action("库存", "stock", "#009688"));
    d["endSlidables"] = std::move(end);
    JsonArray start;
    if (outbound) start.push_back(Action("出货", "outbound", "#009688"));
    if (receipt) start.push_back(Action("收款", "receipt", "#4CAF50"));
    if (statement) start.push_back(Action("对账", "receivable_check", "#607D8B"));
    d["startSlidables"] = std::move(start);
    JsonArray actions;
    // The ids repeat the type names of the slidable actions. A user holding only the stock and
    // receipt rights gets the two entries "stock" and "receipt", in that order.
    for (const auto& [held, id, label] :
         {std::tuple{stock, "stock", "库存"}, std::tuple{outbound, "outbound", "出货"},
          std::tuple{receipt, "receipt", "收款"}, std::tuple{statement, "receivable_check", "对账"}})
        if (held) actions.push_back(JsonObject{{"id", id}, {"label", label}});
    // Without any right the value is JSON null and not an empty array, whereas the two slidable
    // lists stay arrays even when empty.
    d["columnActions"] = actions.empty() ? Json(nullptr) : Json(std::move(actions));
    // The icons are hidden when the layout has fewer than two rows: one row gives true, two give
    // false.
    d["slidableHideIcon"] = ui.rows.size() < 2;
    d["slidableHideLabel"] = false;
    d["cache"] = true;
    return Reply::Ok(d);
}

// Lists the columns a user may choose from. An open_type of "1" or "2" means a picker and also
// leaves out the site's hidden fields; any other value applies the user's rights only.
Reply CustomerV2Output(Request& r) {
    const std::string open_type = r.Http().Query("open_type");
    const bool select = open_type == "1" || open_type == "2";
    return Reply::Ok(
        services::CommonV2Output(CustomerV2ListDef().columns, OpenItems(r.Db(), r.UserID(), select)));
}

Reply CustomerDetailUIV2Get(Request& r) {
    (void)r.UserID();  // a session is needed, no right
    // The reply is an empty object for every user, with no descriptor entries.
    return Reply::Ok(JsonObject{});
}

}  // namespace httpsrv::vantoq::httppost::basic

/*
 * Serves a report list over p_rpt_order_list together with its filter form, row layout and column
 * chooser. The handlers that deal with columns draw on one process-wide configuration, built from
 * the defaults below and passed through LoadUIConfig on first use under a mutex. From it a
 * per-user list of output ids is derived by dropping amount columns, and the list, the layout and
 * the chooser all use that same derivation, so they agree on what a user may see. The filter form
 * stands apart from the configuration, but its item names have to match the keys accepted by
 * RptOrderFilters.
 */
#include "httpsrv/vantoq/httppost/order/post_rpt_order.h"

#include <memory>
#include <mutex>

#include "common/dbutil/db.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/customer_account.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

using zucommon::util::JsonObject;

// Builds the default column map, keyed by each definition's own field. The order of the put calls
// does not set the order of output; kBuiltInOutColumnIds does. A new default column therefore
// needs an entry here and its id there.
services::RptFieldMap BuiltInColumns() {
    services::RptFieldMap m;
    const auto put = [&](services::RptFieldDef def) {
        // The id is copied into its own string because def is moved from on the next line; a view
        // into it would not outlive the move.
        const std::string id(def.at("field").as_string());
        m[id] = std::move(def);
    };
    // Writes an explicit true or false. Columns not passed through this helper have no _fillrow
    // key at all, which is a third state distinct from false.
    const auto fill = [](services::RptFieldDef def, bool value) {
        def["_fillrow"] = value;
        return def;
    };
    put(ColumnDef("bill_code", "订货单号", 120));
    put(ColumnDef("manual_code", "手工单号", 120));
    put(fill(ColumnDef("bill_date", "单据日期", 120), true));
    put(ColumnDef("customer_code", "客户编号", 120));
    put(ColumnDef("customer_abbrev", "客户简称", 120));
    put(fill(ColumnDef("customer_name", "客户名称", 120), true));
    put(ColumnDef("province", "省份", 90));
    put(ColumnDef("city", "城市", 90));
    put(fill(ColumnDef("goods_code", "货号", 120), true));
    auto avatar = ColumnDef("avatar_url", "图片", 60);
    avatar["cellType"] = "image";
    put(std::move(avatar));
    put(ColumnDef("goods_name", "品名", 120));
    put(ColumnDef("category", "类别", 90));
    put(ColumnDef("brand", "品牌", 90));
    put(ColumnDef("sex", "性别", 90));
    put(ColumnDef("year", "年份", 90));
    put(ColumnDef("season", "季节", 90));
    put(ColumnDef("color_code", "颜色", 90));
    put(ColumnDef("color_name", "颜色名称", 90));
    put(ColumnDef("size", "尺码", 90));
    auto price = ColumnDef("price", "价格", 80);
    price["numeric"] = true;
    put(std::move(price));
    put(FigureDef("order_qty", "订货数", 90));
    put(FigureDef("order_amount", "订货额", 100));
    put(FigureDef("dist_qty", "配货数", 90));
    put(FigureDef("dist_amount", "配货额", 100));
    put(FigureDef("outbound_qty", "出货数", 90));
    put(FigureDef("outbound_amount", "出货额", 100));
    put(FigureDef("diff_qty", "未出货数", 90));
    put(FigureDef("diff_amount", "未出货额", 100));
    put(fill(ColumnDef("first_outbound_date", "首次出货", 120), false));
    put(fill(ColumnDef("last_outbound_date", "最后出货", 120), false));
    auto today = fill(ColumnDef("today_outbounded", "今天有发货", 120), false);
    today["cellType"] = "check";
    put(std::move(today));
    return m;
}

// Default output ids in order. Each one has a definition in BuiltInColumns, and the ids ending in
// _amount are filtered later per user, so they are listed here unconditionally.
const std::vector<std::string> kBuiltInOutColumnIds = {"bill_code",
                                                       "manual_code",
                                                       "bill_date",
                                                       "customer_code",
                                                       "customer_abbrev",
                                                       "goods_code",
                                                       "avatar_url",
                                                       "goods_name",
                                                       "color_code",
                                                       "color_name",
                                                       "size",
                                                       "price",
                                                       "order_qty",
                                                       "order_amount",
                                                       "dist_qty",
                                                       "dist_amount",
                                                       "outbound_qty",
                                                       "outbound_amount",
                                                       "diff_qty",
                                                       "diff_amount",
                                                       "customer_name",
                                                       "province",
                                                       "city",
                                                       "category",
                                                       "brand",
                                                       "sex",
                                                       "year",
                                                       "season",
                                                       "first_outbound_date",
                                                       "last_outbound_date",
                                                       "today_outbounded"};

// config_mu guards the config pointer: every read, assignment or reset of it below happens with
// the lock held. The object it points to is not changed after it has been stored.
std::mutex config_mu;
std::unique_ptr<RptOrderUIConfig> config;

// The size test comes first because 7 is the length of the suffix and the subtraction is unsigned:
// a shorter id would wrap around and make substr throw. For "order_amount", 12 - 7 = 5 and the
// tail from there is "_amount", a match; for "dist_qty", 8 - 7 = 1 gives "ist_qty", no match.
bool IsAmountColumn(std::string_view id) {
    constexpr std::string_view kSuffix = "_amount";
    return id.size() >= 7 && id.substr(id.size() - kSuffix.size()) == kSuffix;
}

// The keys of the report's filter form; the procedure's other filters are not offered.
std::vector<services::FilterDecl> RptOrderFilters() {
    // Narrows the procedure's filter declarations to the named keys. A widget added to
    // RptOrderFilterGet needs its key here as well, apart from the date range, which travels
    // through RptOrderListArgs.
    return services::FiltersNamed(
        services::RptOrderListFilters(),
        {"keywords", "bill_code", "state", "customers", "opn_modes", "regions", "provinces", "cities",
         "order_types", "goodses", "brands", "categories", "years", "seasons"});
}

}  // namespace

// The lock is held through the load, so concurrent first callers wait and then find the finished
// object. The returned reference is used after the lock is released; it stays valid because a
// stored configuration is replaced only after ResetRptOrderUIConfigForTest.
const RptOrderUIConfig& rptOrderGetUIConfig() {
    std::lock_guard lock(config_mu);
    if (config) return *config;
    srvbase::UIConfig defaults;
    for (auto& [id, def] : BuiltInColumns())
        defaults.fields[id] = def;
    defaults.outfields = kBuiltInOutColumnIds;
    // Only quantities and amounts are totalled; price is a per-unit value and is left out of the
    // sums.
    for (const char* id : {"order_qty", "order_amount", "dist_qty", "dist_amount", "outbound_qty",
                           "outbound_amount", "diff_qty", "diff_amount"})
        defaults.sumfields[id] = "";
    // A file that cannot be read leaves nothing kept: the next request tries again.
    const srvbase::UIConfig loaded = srvbase::LoadUIConfig("rpt_order.json", std::move(defaults));
    // The new object is filled completely before it is moved into config, so an exception during
    // the copying leaves config empty instead of partly built.
    auto kept = std::make_unique<RptOrderUIConfig>();
    for (const auto& [id, def] : loaded.fields)
        kept->columns[id] = def;
    kept->outfields = loaded.outfields;
    for (const auto& [id, title] : loaded.sumfields)
        kept->sums[id] = title;
    config = std::move(kept);
    return *config;
}

// Destroys the object that earlier callers may still hold by reference, so no request may be using
// the configuration while this runs.
void ResetRptOrderUIConfigForTest() {
    std::lock_guard lock(config_mu);
    config.reset();
}

// Filters a copy, which keeps the shared configuration intact for other users. Either the
// show_amount right or being an administrator keeps the amount columns. The test goes by suffix,
// so amount columns under other names, if configured, would not be removed.
std::vector<std::string> RptOrderGetRptOrderOutColumnIds(::common::dbutil::Session& db,
                                                         std::string_view user_id) {
    const auto check = services::HasPermission(db, user_id, kRptOrderModule, services::rule::kShowAmount);
    std::vector<std::string> ids = rptOrderGetUIConfig().outfields;
    if (!check.granted && !check.admin)
        std::erase_if(ids, [](const std::string& id) { return IsAmountColumn(id); });
    return ids;
}

namespace {

// The dates go to the procedure as the arguments @date_begin and @date_end rather than as declared
// filters.
std::vector<services::RptProcArg> RptOrderListArgs(const services::ListArgsFor& call) {
    return DateRangeArgs(call.in, "@date_begin", "@date_end");
}

}  // namespace

// The definition is rebuilt for each request because its output ids depend on the user's rights.
// The input is adjusted by DropRangeBoundDays before ListReply receives it, and the two bound
// names given there must be the same as those in RptOrderListArgs, without the @.
Reply RptOrderList(Request& r) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    DropRangeBoundDays(in, "date_begin", "date_end");
    const RptOrderUIConfig& ui = rptOrderGetUIConfig();
    services::ListDef def =
        ServerListDef("rpt_order.list", "p_rpt_order_list", ui.columns,
                      RptOrderGetRptOrderOutColumnIds(r.Db(), r.UserID()), RptOrderFilters(), ui.sums, 1, 1);
    def.rawoutfields_only_with_items = true;
    def.args = RptOrderListArgs;
    return ListReply(r, in, def);
}

// Assembles the form from plain items and pickers. Besides the date range, the names given here,
// such as bill_code, state and goodses, are the keys RptOrderFilters lets through; renaming one on
// a single side would break the link between form and list.
Reply RptOrderFilterGet(Request& r) {
    using zucommon::model::WidgetItem;
    std::vector<WidgetItem> base;
    WidgetItem range = Item("date_range", "MySelectDateRangeField", "日期", false);
    range.Value = 0;
    base.push_back(std::move(range));
    base.push_back(Item("bill_code", "", "订货单号", true));
    WidgetItem state = Item("state", "menu", "审核状态", true, true);
    state.Items = StateMenu("未审核", "已审核");
    base.push_back(std::move(state));

    std::vector<zucommon::model::FilterWidget> pickers;
    pickers.push_back(Picker("customers", "客户", "customer.some", false, false, false, {"id", "abbrev"}));
    // This picker names no source to query; its choices are filled in directly from
    // CustomerOpnModes.
    auto modes = Picker("opn_modes", "经营方式", "", true, false, false);
    modes.Items = services::CustomerOpnModes(0);
    pickers.push_back(std::move(modes));
    AddPlacePickers(pickers);
    pickers.push_back(OrderTypesPicker());
    pickers.push_back(Picker("goodses", "货品", "goods.some", false, false, false, {"id", "name"}));
    AddGoodsBasePickers(pickers);
    return FilterFormReply(r, base, pickers);
}

// The row layout is built from the columns the user is allowed, while the footer is built from the
// requested outitems along with the column and sum maps. The descriptor is copied so that the
// footer and cache keys can be added.
Reply RptOrderUIGet(Request& r) {
    const std::vector<std::string> outitems = OutitemsParam(r);
    const std::vector<std::string> allowed = RptOrderGetRptOrderOutColumnIds(r.Db(), r.UserID());
    const RptOrderUIConfig& ui = rptOrderGetUIConfig();
    const auto descriptor = services::DefaultCommonUIV2GetBase(r.Http(), ui.columns, allowed, false, true,
                                                               true, true, false, false);
    JsonObject data = descriptor.descriptor;
    data["footerWidget"] = FooterWidget(ui.columns, ui.sums, outitems);
    data["cache"] = true;
    return Reply::Ok(data);
}

// Offers for choice just the ids left after the permission filter, the same set that RptOrderList
// passes to its definition.
Reply RptOrderOutput(Request& r) {
    const std::vector<std::string> allowed = RptOrderGetRptOrderOutColumnIds(r.Db(), r.UserID());
    return Reply::Ok(services::CommonV2Output(rptOrderGetUIConfig().columns, allowed));
}

}  // namespace httpsrv::vantoq::httppost::order

/*
 * Runs a report described by a ReportDef and builds the JSON for its filter form and display.
 * RunReport picks one of two paths: RunPagedReport hands the whole declaration to one paged runner
 * call, while the other path trims the columns to the user's rights, runs the list and reads the
 * result table again for the totals. Both paths work on copies of the request and the definition,
 * so hooks may rewrite them without touching the caller's. On the second path the result table,
 * found by its tag, links the steps: the first page's hooks and totals read it, and it is dropped
 * only after them. ReportFilterForm and ReportUiDescriptor work from a definition alone and run no
 * report.
 */
#include "services/report_def.h"

#include <algorithm>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "services/customer_account.h"
#include "services/data_rights.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "services/price_payway.h"
#include "zucommon/model/request.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

namespace dbutil = ::common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

bool Listed(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Only the two price columns of a retail line may reach the procedure's statement text.
std::string PriceColumn(std::string_view configured) {
    // The configured text is only compared, not copied, so an empty or misspelt setting gives
    // DiscountPrice.
    return configured == "BalancePrice" ? "BalancePrice" : "DiscountPrice";
}

// A zero time gives an empty string, which AddDay takes as "no argument".
std::string Day(const zucommon::util::CastTime& t) {
    return t.IsZero() ? std::string() : zucommon::util::FormatDate(t, zucommon::util::kDateLayout);
}

// A missing day leaves the argument out of the call instead of passing an empty value. The name
// becomes part of the statement text and must be fixed text; the day is bound.
void AddDay(std::vector<RptProcArg>& args, std::string_view name, const zucommon::util::CastTime& t) {
    const std::string day = Day(t);
    if (!day.empty()) args.push_back({std::string(name) + " = ?", dbutil::Value(day)});
}

// filter.order_rule of one of the report's rules replaces the request's orderby.
void ApplyOrderRule(zucommon::model::RptQueryInput& in, const std::vector<ReportOrderRule>& rules) {
    if (rules.empty()) return;
    const Json* v = in.Filter.if_contains("order_rule");
    if (v == nullptr || !v->is_string()) return;
    for (const ReportOrderRule& r : rules) {
        // The first rule with the same text wins and its single field replaces the whole orderby
        // list. A rule the report does not declare leaves the request's orderby as it was.
        if (v->get_string() != r.rule) continue;
        zucommon::model::RptQueryInputOrderby o;
        o.Field = r.field;
        o.Order = r.order;
        in.Orderby = {o};
        return;
    }
}

// Accepts the number forms a JSON parser may produce and cuts a fraction off, so 2.0 and 2.9 both
// give 2. A missing key or a value that is not a number gives 0.
int SettingCount(const JsonObject& o, std::string_view key) {
    const Json* v = o.if_contains(key);
    if (v == nullptr) return 0;
    if (v->is_int64()) return static_cast<int>(v->get_int64());
    if (v->is_uint64()) return static_cast<int>(v->get_uint64());
    if (v->is_double()) return static_cast<int>(v->get_double());
    return 0;
}

// With a settings key the definition's own fixed_left and fixed_left_sm are not used. No entry, or
// unreadable settings, gives 1 and 1; an entry that lacks one of the two keys gives 0 for it, not
// 1.
void AddLayout(JsonObject& extra, const ReportLayout& layout) {
    int left = layout.fixed_left, left_sm = layout.fixed_left_sm;
    if (!layout.settings_key.empty()) {
        left = 1;
        left_sm = 1;
        try {
            const auto& settings = ReadUiSettings();
            if (const auto it = settings.find(layout.settings_key); it != settings.end()) {
                left = SettingCount(it->second, "fixedLeftColumns");
                left_sm = SettingCount(it->second, "fixedLeftColumnsSm");
            }
        } catch (const zucommon::util::Error&) {
            // No readable settings: the report's own layout of one fixed column.
        }
    }
    extra["showSn"] = layout.show_sn;
    extra["fixedLeftColumns"] = left;
    extra["fixedLeftColumnsSm"] = left_sm;
    // Sent only when the report declares it, so undeclared and false stay different for the
    // client.
    if (layout.allow_sorting) extra["allowSorting"] = *layout.allow_sorting;
}

// Runs the text as it stands, so callers build it from fixed statements, quoted column names and
// the result table's name. No row gives an empty object.
JsonObject FirstRow(dbutil::Session& db, const std::string& sql) {
    auto rows = dbutil::BaseSQLRows2JsonArray(db.Query(sql));
    if (rows.empty() || !rows[0].is_object()) return {};
    return std::move(rows[0].as_object());
}

// Builds the totals in layers: the sums or the statement first, then the hook, which can add to or
// change what they gave, then the row count, which overwrites a rptcount set before it.
JsonObject Totals(ReportRunFor& run, int64_t count) {
    const ReportTotals& t = run.def.totals;
    JsonObject total;
    if (t.kind == ReportTotalKind::kSumSet) {
        std::string terms;
        for (const std::string& id : run.items) {
            // An item is summed only when the report declares it as a sum and has a column for it,
            // so an id outside the definition does not reach the statement.
            if (!Listed(run.def.sums, id) || !run.def.list.columns.contains(id)) continue;
            const std::string q = dbutil::QuoteIdent(id);
            terms += (terms.empty() ? "" : ",") + ("sum(" + q + ") " + q);
        }
        // Without a term the statement would have an empty select list, so no query runs and the
        // total stays empty.
        if (!terms.empty()) total = FirstRow(run.db, "select " + terms + " from " + run.table);
    } else if (t.kind == ReportTotalKind::kStatement) {
        std::string sql = t.statement;
        // Replaces each marker in turn; 7 is the length of "{table}". The search restarts at the
        // beginning each time, so the loop ends only because the table name does not itself
        // contain the marker.
        for (size_t at; (at = sql.find("{table}")) != std::string::npos;)
            sql.replace(at, 7, run.table);
        total = FirstRow(run.db, sql);
    }
    if (t.hook) t.hook(run, total);
    if (t.rptcount) total["rptcount"] = count;
    return total;
}

std::string ResultTable(std::string_view tag) {
    return dbutil::RptDataTableName(tag);
}

// The handler's own drop after the last page, with the run's side tables when the report keeps
// them; a failure leaves the tables to the clean-up job.
void DropQuietly(dbutil::Session& db, std::string_view tag, bool side_table) {
    try {
        std::string sql = "drop table " + ResultTable(tag);
        std::vector<dbutil::Value> args;
        if (side_table)
            for (const std::string& side : RptSideTableNames(tag)) {
                // A table name cannot be a parameter of a drop, so it stands in the text, while
                // the existence test takes the same name as a bound value. Each placeholder needs
                // its argument added in the same turn. A side table that was not created is
                // skipped.
                sql += "; if object_id(?, 'U') is not null drop table " + side;
                args.emplace_back(side);
            }
        db.Exec(sql, args);
    } catch (const dbutil::DbError&) {
        // The clean-up job removes it later.
    }
}

// The detail link is a convenience: a failed look-up leaves it out and the page goes on.
bool MayOpen(dbutil::Session& db, std::string_view user_id, std::string_view module) {
    try {
        // An administrator passes even without the explicit grant.
        const PermCheck check = HasPermission(db, user_id, module, rule::kGet);
        return check.granted || check.admin;
    } catch (const dbutil::DbError&) {
        return false;
    }
}

// Ids are joined without spaces or escaping: "a" and "b" give "a,b", and an empty list gives an
// empty string.
std::string JoinComma(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids)
        out += (out.empty() ? "" : ",") + id;
    return out;
}

}  // namespace

// Built on the first call and shared by later ones, so the returned reference stays valid for the
// life of the program.
const std::vector<std::string>& CostColumnIds() {
    static const std::vector<std::string> ids = {"cost_amount", "gross_profit", "gross_margin", "cost_price",
                                                 "purchase_price"};
    return ids;
}

const std::vector<std::string>& SupplierColumnIds() {
    static const std::vector<std::string> ids = {"supplier_code", "supplier_abbrev"};
    return ids;
}

// Gives an SQL expression that picks the price column by the customer's business mode; the
// statement it goes into must have the aliases ct and b. With only zyml_price_field set to
// BalancePrice, a 自营 row reads b.BalancePrice and the other modes read b.DiscountPrice. An unknown
// or null mode takes the ELSE branch.
std::string PriceFieldSql() {
    const auto& c = common::config::ReadConfig().custom;
    return "(case ct.Mathod WHEN '自营' THEN b." + PriceColumn(c.zyml_price_field) + " WHEN '专柜' THEN b." +
           PriceColumn(c.zgml_price_field) + " WHEN '加盟' THEN b." + PriceColumn(c.jmml_price_field) +
           " WHEN '代理' THEN b." + PriceColumn(c.dlml_price_field) + " ELSE b.DiscountPrice END)";
}

// The expression travels as a bound value, so the quotes around its mode names need no escaping
// here.
void PriceFieldSqlArg(const ReportRunFor&, std::vector<RptProcArg>& args) {
    args.push_back({"@PriceFieldSql = ?", dbutil::Value(PriceFieldSql())});
}

// Needs both the setting and the MQ version of the ERP; otherwise the argument is left out rather
// than sent as false.
void ExcludeRetailOrderIdArg(const ReportRunFor&, std::vector<RptProcArg>& args) {
    if (common::config::ReadConfig().custom.retail_rpt_exclude_retail_order_id && dbutil::IsVersionMq())
        args.push_back({"@exclude_retail_order_id = ?", dbutil::Value(true)});
}

void JamengCostPriceArg(const ReportRunFor&, std::vector<RptProcArg>& args) {
    const std::string& v = common::config::ReadConfig().custom.jameng_cost_price_when_no_outbound;
    if (!v.empty()) args.push_back({"@jameng_cost_price_when_no_outbound = ?", dbutil::Value(v)});
}

std::pair<std::string, std::string> ReportRangeDays(const JsonObject& filter) {
    return zucommon::util::FilterDateRangeDays(filter);
}

// Gives no arguments when the report takes no dates or when the filter has no date_range object
// with a dtype. With kRange6 and three complete ranges it gives six: begin and end of the current
// period, of the previous one and of the year-ago one. Ends without a day are left out.
std::vector<RptProcArg> ReportDateArgs(const JsonObject& filter, ReportDates mode) {
    std::vector<RptProcArg> args;
    if (mode == ReportDates::kNone) return args;
    const Json* range = filter.if_contains("date_range");
    if (range == nullptr || !range->is_object() || !range->as_object().contains("dtype")) return args;
    const auto r = zucommon::util::GetDateRangesByDTypeFromDateRange(range->as_object());
    if (mode == ReportDates::kSingle) {
        // The single range takes its days from the whole filter. An open end comes back empty and
        // is omitted, so a range with only a start passes @date_begin alone.
        const auto [from, to] = ReportRangeDays(filter);
        if (!from.empty()) args.push_back({"@date_begin = ?", dbutil::Value(from)});
        if (!to.empty()) args.push_back({"@date_end = ?", dbutil::Value(to)});
        return args;
    }
    AddDay(args, "@date_begin", r.current.from);
    AddDay(args, "@date_end", r.current.to);
    // Other modes stop at the current period's two days.
    if (mode == ReportDates::kRange6) {
        AddDay(args, "@shangqi_begin", r.previous.from);
        AddDay(args, "@shangqi_end", r.previous.to);
        AddDay(args, "@tongqi_begin", r.year_ago.from);
        AddDay(args, "@tongqi_end", r.year_ago.to);
    }
    return args;
}

bool ReportSelectMode(const zucommon::model::RptQueryInput& in) {
    return zucommon::model::IsSelectFilter(in.Filter);
}

// Outside select mode the argument is absent, not false.
void ForSelectArg(const ReportRunFor& run, std::vector<RptProcArg>& args) {
    if (ReportSelectMode(run.in)) args.push_back({"@for_select = ?", dbutil::Value(true)});
}

// The columns are found by reading the result table, so run.table must be set: this works from the
// first page's hooks and the totals, not from an argument builder. New terms are appended to those
// already in the text. A null columns pointer asks for the sums only.
void AddPaywaySums(ReportRunFor& run, std::string& terms, JsonArray* columns) {
    for (const std::string& name : GetFactVertFieldListFromRpt(run.db, run.table)) {
        const std::string quoted = dbutil::QuoteIdent(name);
        terms += (terms.empty() ? "" : ",") + ("sum(" + quoted + ") " + quoted);
        if (columns == nullptr) continue;
        JsonObject d;
        d["field"] = name;
        // Cuts three bytes off each end of the column name to get the title: a nine-byte name
        // keeps its middle three. Names must therefore have at least six bytes.
        d["title"] = name.substr(3, name.size() - 6);
        d["numeric"] = true;
        d["fixedWidth"] = 100;
        columns->push_back(std::move(d));
    }
}

zucommon::model::WidgetItem DateRangeItem() {
    zucommon::model::WidgetItem item;
    item.ID = "date_range";
    item.Type = "MySelectDateRangeField";
    item.Label = "日期";
    item.Value = 0;
    return item;
}

// The menu sends back the rule text as its id, and ApplyOrderRule looks for that same text under
// filter.order_rule. The item's id and the rule texts must stay in step with it.
zucommon::model::WidgetItem OrderRuleItem(const std::vector<ReportOrderRule>& rules, std::string_view value) {
    zucommon::model::WidgetItem item;
    item.ID = "order_rule";
    item.Type = "menu";
    item.Label = "排序规则";
    for (const ReportOrderRule& r : rules) {
        JsonObject o;
        o["id"] = r.rule;
        o["name"] = r.name;
        item.Items.push_back(std::move(o));
    }
    item.Value = value;
    return item;
}

zucommon::model::FilterWidget Selector(std::string_view id, std::string_view name, std::string_view query_api,
                                       SelectorOpts opts) {
    zucommon::model::FilterWidget w;
    w.ID = id;
    w.Name = name;
    w.KeywordsFilter = true;
    w.QueryCount = 50;
    w.QueryApi = query_api;
    w.AutoQuery = opts.auto_query;
    w.AddEvWhenEk = opts.empty_option;
    // The empty option has a value only when the option itself is offered.
    if (opts.empty_option) w.Ev = EmptyOptionValue();
    w.DisplayFields = std::move(opts.display_fields);
    w.Items = std::move(opts.items);
    return w;
}

zucommon::model::WidgetItem FilterItem(std::string_view id, std::string_view type, std::string_view label) {
    zucommon::model::WidgetItem item;
    item.ID = id;
    item.Type = type;
    item.Label = label;
    item.Clearable = true;
    return item;
}

// The choices are the strings "-1", "0" and "1", not numbers. HideWhenSelect makes
// ReportFilterForm leave the menu out once the held filter has a value for this id.
zucommon::model::WidgetItem StateMenuItem(std::string_view id, std::string_view label, std::string_view no,
                                          std::string_view yes) {
    zucommon::model::WidgetItem item = FilterItem(id, "menu", label);
    item.HideWhenSelect = true;
    // Spelling out the first pair gives the list its element type; the bare braces after it could
    // not be deduced on their own.
    for (const auto& [key, name] : {std::pair{"-1", std::string_view("全部")}, {"0", no}, {"1", yes}}) {
        JsonObject o;
        o["id"] = key;
        o["name"] = name;
        item.Items.push_back(std::move(o));
    }
    return item;
}

// The choices are handed over with the widget, so no query address is given.
zucommon::model::FilterWidget OpnModesSelector() {
    return Selector("opn_modes", "经营方式", "", {.items = CustomerOpnModes(3)});
}

// A width of 0 or less leaves fixedWidth out. The lt0 option has an effect only together with
// numeric.
RptFieldDef ReportColumn(std::string_view id, std::string_view title, int width, ColumnOpts opts) {
    RptFieldDef def;
    def["field"] = id;
    def["title"] = title;
    if (width > 0) def["fixedWidth"] = width;
    if (opts.numeric) {
        def["numeric"] = true;
        if (opts.lt0) def["lt0TextColor"] = "error";
        // This is a string holding one JSON member without braces, not an object.
        def["valueStyle"] = R"("color":"primary")";
    }
    return def;
}

RptFieldDef CheckColumn(std::string_view id, std::string_view title, std::string_view label) {
    RptFieldDef c = ReportColumn(id, title, 90);
    c["cellType"] = "check";
    c["label"] = label;
    return c;
}

// Keyed by field, so of two definitions with the same field the later one stays. A definition
// without a text field throws.
RptFieldMap ColumnMap(const std::vector<RptFieldDef>& defs) {
    RptFieldMap m;
    for (const RptFieldDef& d : defs)
        m[std::string(d.at("field").as_string())] = d;
    return m;
}

// Keeps the order and the duplicates of the definitions, unlike ColumnMap.
std::vector<std::string> ColumnIds(const std::vector<RptFieldDef>& defs) {
    std::vector<std::string> ids;
    for (const RptFieldDef& d : defs)
        ids.emplace_back(d.at("field").as_string());
    return ids;
}

namespace {

// The companions of the output items join them as named items of the request, so that the
// runner's columns, @rawoutfields and the totals all hold them. False when none was missing.
bool AddCompanions(const ReportDef& def, const std::vector<std::string>& allowed,
                   const std::vector<std::string>& items, zucommon::model::RptQueryInput& in) {
    // Companions are taken in declared order against the growing list, so an added id can pull in
    // those of a later entry but not of an earlier one. With a→b declared before b→c, asking for a
    // gives a, b, c; declared the other way round it gives a, b. Ids the user may not see are not
    // added.
    std::vector<std::string> named = items;
    for (const ReportCompanions& c : def.companions) {
        if (!Listed(named, c.id)) continue;
        for (const std::string& id : c.with)
            if (Listed(allowed, id) && !Listed(named, id)) named.push_back(id);
    }
    // The list only grows, so an equal size means nothing was added.
    if (named.size() == items.size()) return false;
    JsonArray outitems;
    for (const std::string& id : named)
        outitems.emplace_back(id);
    // This changes the request itself, so the caller must compute its query variables again after
    // a true result.
    in.Extra["outitems"] = std::move(outitems);
    return true;
}

}  // namespace

const ReportDef& ConfiguredReport::BuiltIn() {
    return built_.Get(built_in_);
}

// The built-in definition supplies the defaults for the configuration file; what the loader
// returns then replaces its columns, default items, sums and labels. The rest of the definition
// stays as built in.
const ReportDef& ConfiguredReport::Get() {
    return configured_.Get([this] {
        ReportDef d = BuiltIn();
        httpsrv::srvbase::UIConfig defaults;
        for (const auto& [id, def] : d.list.columns)
            defaults.fields[id] = def;
        defaults.outfields = d.list.default_items;
        // A sum without a label gets an empty one, which SumLabel later reads as "use the column's
        // title".
        for (const std::string& id : d.sums)
            defaults.sumfields[id] = d.sum_labels.contains(id) ? d.sum_labels.find(id)->second : "";
        httpsrv::srvbase::UIConfig loaded = httpsrv::srvbase::LoadUIConfig(file_, std::move(defaults));
        // Cleared first, so that a built-in column absent from the loaded configuration does not
        // survive.
        d.list.columns.clear();
        for (auto& [id, def] : loaded.fields)
            d.list.columns[id] = std::move(def);
        d.list.default_items = std::move(loaded.outfields);
        // The sums take the order of the loaded map. Totals and the footers only test membership
        // and follow the output items, so this order does not show there.
        d.sums.clear();
        for (const auto& [id, label] : loaded.sumfields)
            d.sums.push_back(id);
        d.sum_labels.clear();
        d.sum_labels.insert(loaded.sumfields.begin(), loaded.sumfields.end());
        return d;
    });
}

// Starts from the default items, not from all columns, and takes away what each right the user
// lacks protects, keeping the order. A database error is not caught here, so a failed look-up
// stops the report instead of widening it.
std::vector<std::string> ReportAllowedIds(dbutil::Session& db, std::string_view user_id,
                                          const ReportDef& def) {
    std::vector<std::string> ids = def.list.default_items;
    for (const RightTrim& trim : def.trims) {
        const PermCheck check = HasPermission(db, user_id, def.module, trim.rule);
        if (check.granted || check.admin) continue;
        std::erase_if(ids, [&](const std::string& id) {
            // Each string ends with an empty suffix, so without the emptiness test a trim that
            // lists only ids would remove all columns.
            return Listed(trim.ids, id) || (!trim.suffix.empty() && id.ends_with(trim.suffix));
        });
    }
    return ids;
}

namespace {

// A narrower set than CostColumnIds: cost_price and purchase_price do not match.
bool IsCostColumn(std::string_view key) {
    return key == "cost_amount" || key == "gross_profit" || key == "gross_margin";
}

void StripCostKeys(JsonArray& rows) {
    for (Json& row : rows) {
        if (!row.is_object()) continue;
        JsonObject& o = row.as_object();
        // Erasing hands back the iterator to go on from, so the loop steps forward only when it
        // keeps a key.
        for (auto it = o.begin(); it != o.end();)
            it = IsCostColumn(it->key()) ? o.erase(it) : it + 1;
    }
}

// The paged protocol: everything the report declares goes into the runner's paged call.
ListPage RunPagedReport(dbutil::Db& db, const zucommon::model::RptQueryInput& request,
                        std::string_view user_id, const ReportDef& declared, PageRows asked) {
    const PageRows rows_as = PageRowsAsAsked(asked);
    zucommon::model::RptQueryInput in = request;
    ReportDef def = declared;
    // The hook may rewrite both copies, so it runs before anything is read from them.
    if (def.prepare_for) def.prepare_for(db, user_id, in, def);
    const ListDef& list = def.list;
    // At this point there is no result table, tag or page yet, so the own and check hooks get a
    // context without them; page_run further down carries them.
    ReportRunFor run{db, user_id, in, def, list.default_items, {}, {}, nullptr};
    ReportPagedOwn own;
    if (def.paged.own) def.paged.own(run, own);
    RptQueryCall call;
    call.user_id = std::string(user_id);
    call.api_name = def.paged.registry_name.empty() ? list.api_name : def.paged.registry_name;
    call.procedure = list.procedure;
    call.columns = &list.columns;
    // Follows the order of the default items and passes over an id that has no column definition.
    for (const std::string& id : list.default_items)
        if (const auto it = list.columns.find(id); it != list.columns.end())
            call.default_columns.push_back(it->second);
    call.filter_defs = FilterDefs(list.filters);
    call.erp_version = list.erp_version;
    if (list.customer_abbrev_arg)
        call.fixed_args.push_back({common::config::ReadConfig().custom.customer_abbrev_as_name
                                       ? "@customer_abbrev_as_name=1"
                                       : "@customer_abbrev_as_name=0"});
    call.fixed_args.insert(call.fixed_args.end(), own.item_args.begin(), own.item_args.end());
    call.extra_args = std::move(own.page_args);
    call.pass_extra_json = def.paged.pass_extra;
    call.paged_call.page_columns = def.paged.page_columns;
    // The lambdas set on the call refer to locals of this function, so the call must not be kept
    // beyond it.
    if (def.paged.check) call.paged_call.check = [&] { def.paged.check(run); };
    call.timeout_seconds = RptCommandTimeout();
    call.paged = true;
    call.paged_call.reset_only = def.paged.reset_only;
    call.paged_call.register_after_items = def.paged.register_after_items;
    call.paged_call.columns_on_reset = def.paged.columns_on_reset;
    call.paged_call.total_with_rows_only = def.paged.with_rows_only;
    call.paged_call.no_total = def.paged.no_total;
    call.paged_call.totals = def.paged.totals;
    // A grid accepts the request's own sorting, limited to the list's columns; each id is mapped
    // to the same column under the alias a.
    if (def.paged.grid) {
        call.paged_call.request_orderby = true;
        for (const auto& [id, unused] : list.columns)
            call.orderby_columns[id] = "a." + id;
    }
    // Plain and compared bill dates share their filter keys and differ only in the function that
    // fills the period below. The remaining modes set neither keys nor a function.
    if (def.dates == ReportDates::kBillDates || def.dates == ReportDates::kBillDatesCompared)
        call.paged_call.period_keys = {"billdate_begin", "billdate_end"};
    else if (def.dates == ReportDates::kBeginEndDates)
        call.paged_call.period_keys = {"begin_date", "end_date"};
    if (def.dates == ReportDates::kBillDates)
        call.paged_call.period = [&db, user_id](JsonObject& filter) {
            ApplyReportDateRange(filter, db, user_id);
        };
    else if (def.dates == ReportDates::kBillDatesCompared)
        call.paged_call.period = [&db, user_id](JsonObject& filter) {
            ApplyReportDateRangeCompared(filter, db, user_id);
        };
    else if (def.dates == ReportDates::kBeginEndDates)
        call.paged_call.period = [&db, user_id](JsonObject& filter) {
            ApplyReportBeginEndRange(filter, db, user_id);
        };
    // Stays empty when the report has no cost right or the callback did not run; show_cost is then
    // not reported at all, which is different from reporting false.
    std::optional<bool> show_cost;
    if (def.paged.cost_right) {
        // Acts on rows already read: without the right, the cost keys are removed from the rows
        // and the matching entries from the column list, so that no empty cost column is left.
        call.paged_call.after_rows = [&](RptQueryResult& res) {
            // Only the granted answer counts (an active administrator is granted).
            show_cost = HasPermission(db, user_id, def.module, rule::kShowCost).granted;
            if (*show_cost) return true;
            StripCostKeys(res.rows);
            // Entries that are not objects, or that have no text field, are kept.
            if (Json* c = res.extra.if_contains("columns"); c != nullptr && c->is_array()) {
                JsonArray kept;
                for (const Json& col : c->as_array()) {
                    const Json* f = col.is_object() ? col.as_object().if_contains("field") : nullptr;
                    if (!(f != nullptr && f->is_string() && IsCostColumn(f->get_string())))
                        kept.push_back(col);
                }
                *c = std::move(kept);
            }
            return false;
        };
    }
    // A ready-made body cannot be edited, so it is used only when neither the cost check nor a row
    // hook has to work on the rows as values.
    call.rows_body = rows_as == PageRows::kBody && !call.paged_call.after_rows && !def.page_rows;
    RptQueryResult res = MssqlCommonRptQueryList(db, in, call);
    if (def.paged.grid && res.reset && !in.NoColumns) {
        // The grid keys stand after `columns` and before the run's count and totals.
        JsonObject extra;
        for (auto& kv : res.extra)
            if (kv.key() != "rptcount" && kv.key() != "total") extra[kv.key()] = std::move(kv.value());
        AddListGridKeys(extra, *def.paged.grid, in);
        // Both were held back in the loop above; one that the runner did not give is not added.
        for (const char* key : {"rptcount", "total"})
            if (Json* v = res.extra.if_contains(key)) extra[key] = std::move(*v);
        res.extra = std::move(extra);
    }
    ListPage page;
    page.extra = std::move(res.extra);
    if (res.reset && show_cost) page.extra["show_cost"] = *show_cost;
    // Goes on later pages as well as the first, and overwrites a runner key of the same name.
    for (const auto& kv : own.extra)
        page.extra[kv.key()] = kv.value();
    // The same keys as the layout step further down, but placed before the total rebuilt below and
    // before what the hooks add.
    if (res.reset && def.paged.layout_keys && !in.NoColumns) AddLayout(page.extra, def.layout);
    if (def.paged.total_rptcount && res.reset) {
        // A new object puts rptcount first and the runner's totals after it. A rptcount among
        // those totals overwrites the count set here, and a missing count starts as 0.
        JsonObject total;
        total["rptcount"] = res.count.value_or(0);
        if (const Json* t = page.extra.if_contains("total"); t != nullptr && t->is_object())
            for (const auto& kv : t->as_object())
                total[kv.key()] = kv.value();
        page.extra["total"] = std::move(total);
    }
    page.reset = res.reset;
    page.finished = res.finished;
    page.rpttag = res.rpttag;
    page.count = res.count.value_or(0);
    const std::vector<std::string> no_items;
    // The hooks of the paged path get an empty item list, so they cannot tell from it which
    // columns were asked for.
    ReportRunFor page_run{db, user_id, in, def, no_items, res.table, res.rpttag, &page.extra};
    // Runs on each page and must come before the rows are moved into the page on the next line.
    if (def.page_rows) def.page_rows(page_run, res.rows);
    page.rows = Json(std::move(res.rows));
    page.body = std::move(res.body);
    if (!res.reset) return page;
    if (def.paged.layout && !in.NoColumns) AddLayout(page.extra, def.layout);
    // With with_rows_only set, an empty result leaves the fixed keys out.
    if (page.count >= 1 || !def.paged.with_rows_only)
        for (const auto& kv : def.paged.keys)
            page.extra[kv.key()] = kv.value();
    if (def.first_page) def.first_page(page_run);
    return page;
}

}  // namespace

ListPage RunReport(dbutil::Db& db, const zucommon::model::RptQueryInput& request, std::string_view user_id,
                   const ReportDef& declared, PageRows rows_as) {
    // The paged path does not use the definition's right trims, order rules, argument builders or
    // totals setting; those belong to the path below. Only prepare is called here, since
    // RunPagedReport calls prepare_for itself.
    if (declared.paged.on && declared.prepare) {
        // A paged report whose columns follow the request runs its own copy.
        zucommon::model::RptQueryInput in = request;
        ReportDef def = declared;
        declared.prepare(in, def);
        return RunPagedReport(db, in, user_id, def, rows_as);
    }
    if (declared.paged.on) return RunPagedReport(db, request, user_id, declared, rows_as);
    // Refused before any statement, the rights' included.
    if (declared.list.refuse_malformed_tag && !request.RptTag.empty() && !IsServerRptTag(request.RptTag))
        throw zucommon::util::BindError("无效的请求");
    zucommon::model::RptQueryInput in = request;
    ReportDef def = declared;
    if (def.prepare) def.prepare(in, def);
    if (def.prepare_for) def.prepare_for(db, user_id, in, def);
    // Comes after both hooks, so rules they set count, and before the query variables are
    // computed, so that these see the replaced orderby.
    ApplyOrderRule(in, def.order_rules);

    const std::vector<std::string> allowed = ReportAllowedIds(db, user_id, def);
    ListDef& list = def.list;
    // Only the output items the user may see reach the report; the procedure builds its table
    // from @rawoutfields, so a column outside them is not in it.
    list.default_items = allowed;
    list.hidden_items.clear();
    // The allowed ids come from the default items, so a column that is defined but is not a
    // default item is hidden here too, not only one taken away by a right.
    for (const auto& [id, unused] : list.columns)
        if (!Listed(allowed, id)) list.hidden_items.push_back(id);
    list.unknown_outfields = OutFieldRule::kOutputItems;
    list.pass_rawoutfields = def.rawoutfields;
    list.raw_carried = def.bare_columns;
    // The list's own grid, footer and totals are switched off because this function adds the
    // report's own after the run.
    list.grid.reset();
    list.footer_total = false;
    list.totals.clear();
    // The table must outlive RunList: the row hook, the first page's hook and the totals still
    // read it. DropQuietly removes it afterwards.
    list.drop_finished_at_once = false;

    // The first pass finds which items the request asks for. If companions are missing they are
    // written into the request, and a second pass makes the items and the rest of the variables
    // agree with it.
    RptQueryListVars vars = CommonRptQueryListVarsBase(in, list.columns, allowed, allowed, "a.", {});
    if (AddCompanions(def, allowed, vars.items, in)) {
        vars = CommonRptQueryListVarsBase(in, list.columns, allowed, allowed, "a.", {});
    }
    ReportRunFor run{db, user_id, in, def, vars.items, {}, {}, nullptr};
    // The date arguments come first, then each builder adds its own in declared order.
    list.caller_args = ReportDateArgs(in.Filter, def.dates);
    for (ReportArgBuilder build : def.arg_builders)
        build(run, list.caller_args);

    // A row hook needs the rows as values, so it overrides the form the caller asked for.
    ListPage page = RunList(db, in, user_id, list, def.page_rows ? PageRows::kValues : rows_as);
    // All rows at once is never the last page: that table is left to the clean-up job.
    page.finished = page.finished && in.Limit >= 0;
    // The hook runs on each page and gets its own context with the table and tag, since run
    // receives them only on the first page.
    if (def.page_rows && page.rows.is_array()) {
        ReportRunFor rows_run{db,          user_id,    in, def, vars.items, ResultTable(page.rpttag),
                              page.rpttag, &page.extra};
        def.page_rows(rows_run, page.rows.as_array());
    }
    if (!page.reset) {
        // A later page needs nothing more from the table, so the last one drops it here.
        if (page.finished) DropQuietly(db, page.rpttag, def.side_table);
        return page;
    }
    // From here on the hooks and the totals can read the finished result table.
    run.table = ResultTable(page.rpttag);
    run.rpttag = page.rpttag;
    run.extra = &page.extra;
    // The link needs the bill_code column among the items shown, so the right is looked up only
    // when that column is there.
    if (!def.detail.page.empty() && Listed(vars.items, "bill_code") &&
        MayOpen(db, user_id, def.detail.module)) {
        page.extra["bill_id_field"] = "bill_code";
        page.extra["detail_page"] = def.detail.page;
    }
    if (def.first_page) def.first_page(run);
    // Here an administrator counts as well as an explicit grant, and the key is showCost, while
    // the paged path sends show_cost.
    if (def.show_cost_flag) {
        const PermCheck check = HasPermission(db, user_id, def.module, rule::kShowCost);
        page.extra["showCost"] = check.granted || check.admin;
    }
    if (def.layout.keys && !in.NoColumns) AddLayout(page.extra, def.layout);
    // A hook alone is enough to produce totals, without sums or a statement.
    const bool totals = def.totals.kind != ReportTotalKind::kNone || def.totals.hook;
    if (totals && (page.count >= 1 || !def.totals.with_rows_only))
        page.extra["total"] = Totals(run, page.count);
    // Must stay last: the first page's hook and the totals above read this table.
    if (page.finished) DropQuietly(db, page.rpttag, def.side_table);
    return page;
}

JsonObject ReportFilterForm(const ReportDef& def, const JsonObject& held,
                            const std::function<bool(std::string_view rule)>& has_rule) {
    // A key whose value is null counts as not held, so its widget is still offered.
    const auto holds = [&](std::string_view id) {
        const Json* v = held.if_contains(id);
        return v != nullptr && !v->is_null();
    };
    JsonArray datas;
    zucommon::model::FilterWidget group;
    group.ID = "base";
    group.Name = "常用";
    group.WidgetName = "FilterCustomWidget";
    // A base item disappears only if it asks for that and its value is held, while a selector
    // below disappears whenever its value is held. A group left without items is not sent.
    for (const auto& item : def.base_items)
        if (!(item.HideWhenSelect && holds(item.ID))) group.WidgetItems.push_back(item);
    if (!group.WidgetItems.empty()) datas.push_back(zucommon::model::ToJson(group));
    for (const auto& s : def.selectors) {
        if (holds(s.ID)) continue;
        // A selector without a rule is offered to everyone. If an id has several rules, only the
        // first is asked.
        const auto rule = std::find_if(def.selector_rules.begin(), def.selector_rules.end(),
                                       [&](const SelectorRule& r) { return r.id == s.ID; });
        if (rule != def.selector_rules.end() && !has_rule(rule->rule)) continue;
        datas.push_back(zucommon::model::ToJson(s));
    }
    JsonObject data;
    data["datas"] = std::move(datas);
    data["cache"] = true;
    return data;
}

namespace {

// Falls back to the id when the column is unknown or has no text title.
std::string Title(const RptFieldMap& columns, std::string_view id) {
    if (const auto c = columns.find(id); c != columns.end())
        if (const Json* t = c->second.if_contains("title"); t != nullptr && t->is_string())
            return std::string(t->get_string());
    return std::string(id);
}

// Written by hand so that the font size keeps its decimal form (18.0), which clients read as a double.
std::string TextPair(std::string_view label, std::string_view value, std::string_view style) {
    // Gives two widgets joined by a comma, ready to stand inside a children array. Label and value
    // are escaped, but the style is inserted as it is and must be valid JSON.
    std::string out = R"({"widget":"Text","text":)";
    zucommon::util::AppendJsonString(out, label);
    out += R"(},{"widget":"Text","text":)";
    zucommon::util::AppendJsonString(out, value);
    out += R"(,"style":)" + std::string(style) + "}";
    return out;
}

std::string ExtraFooterWidget(const ReportDef& def, const std::vector<std::string>& outitems) {
    std::string children;
    for (const std::string& id : outitems) {
        // Walks the output items, so the sums appear in the order of the columns. A sum qty titled
        // 数量 gives the label "数量:" and the placeholder {{qty}}.
        if (!Listed(def.sums, id)) continue;
        if (!children.empty()) children += R"(,{"widget":"SizedBox","width":10},)";
        children += TextPair(Title(def.list.columns, id) + ":", "{{" + id + "}}",
                             R"({"color":"primary","fontSize":18.0})");
    }
    // An empty string means there is no sum to show, and the callers then leave the footer key
    // out.
    if (children.empty()) return {};
    return R"({"widget":"Row","children":[)" + children + "]}";
}

// A configured label wins; a missing or empty one gives the column's title.
std::string SumLabel(const ReportDef& def, std::string_view id) {
    if (const auto it = def.sum_labels.find(id); it != def.sum_labels.end() && !it->second.empty())
        return it->second;
    return Title(def.list.columns, id);
}

// The record count row is there even without sums, so unlike ExtraFooterWidget this does not come
// back empty.
std::string FooterWidget(const ReportDef& def, const std::vector<std::string>& outitems) {
    std::string rows = FooterRowText("记录数:", "{{rptcount}}");
    for (const std::string& id : outitems)
        if (Listed(def.sums, id)) rows += "," + FooterRowText(SumLabel(def, id) + ":", "{{" + id + "}}");
    return FooterWidgetText(rows);
}

void AddDeleteActions(JsonObject& data, const ReportUi& ui, size_t item_rows, bool may_delete) {
    data["replaceWhenDetailBack"] = false;
    data["reloadWhenDetailBack"] = false;
    if (may_delete) {
        JsonObject slide;
        slide["label"] = "删除";
        slide["type"] = "delete";
        slide["condition"] = ui.delete_condition;
        data["endSlidables"] = JsonArray{slide};
        JsonObject action;
        action["id"] = "delete";
        action["label"] = "删除";
        action["condition"] = ui.delete_condition;
        data["columnActions"] = JsonArray{action};
    } else {
        // Without the right the two keys are sent as null rather than left out.
        data["endSlidables"] = nullptr;
        data["columnActions"] = nullptr;
    }
    // With one row or none the icon is hidden; from two rows on it is shown.
    data["slidableHideIcon"] = item_rows < 2;
    data["slidableHideLabel"] = false;
    data["columnActionsWidth"] = 60.0;
}

}  // namespace

// Three forms in order of precedence: a fixed card text, a card built from the allowed ids, or the
// default layout. The first two return early, so the delete actions, item_nontap and the report's
// extra keys apply only to the default layout.
JsonObject ReportUiDescriptor(const ReportDef& def, const std::vector<std::string>& outitems,
                              const std::vector<std::string>& allowed, bool may_delete) {
    JsonObject data;
    const ReportUi& ui = def.ui;
    if (!ui.card_item_widget.empty()) {
        data["itemWidget"] = ui.card_item_widget;
        if (!ui.card_item_total_widget.empty()) data["itemTotalWidget"] = ui.card_item_total_widget;
        data["itemnontap"] = true;
        data["cache"] = true;
        return data;
    }
    if (ui.card) {
        data["itemWidget"] = ui.card(allowed);
        data["itemnontap"] = true;
        if (ui.footer == ReportFooter::kExtraFooterOfAllowed)
            if (const std::string footer = ExtraFooterWidget(def, allowed); !footer.empty())
                data["extraFooterWidget"] = footer;
        data["cache"] = true;
        return data;
    }
    // The items are the request's among the allowed ids.
    std::vector<std::string> shown;
    // Keeps the request's order and drops ids the user may not see.
    for (const std::string& id : outitems)
        if (Listed(allowed, id)) shown.push_back(id);
    const auto built =
        DefaultCommonUIV2GetBase(JoinComma(shown), def.list.columns, allowed, ui.expanded, ui.audit_texts,
                                 ui.title_label, ui.title_value, ui.body_label, ui.body_value);
    // Replaces the whole object, so keys can be added only after this line.
    data = built.descriptor;
    if (ui.item_nontap) data["itemnontap"] = true;
    if (ui.footer == ReportFooter::kExtraFooterWidget) {
        if (const std::string footer = ExtraFooterWidget(def, shown); !footer.empty())
            data["extraFooterWidget"] = footer;
    } else if (ui.footer == ReportFooter::kExtraFooterOfAllowed) {
        // Built from all allowed ids, so this footer does not change with the columns the request
        // picks.
        if (const std::string footer = ExtraFooterWidget(def, allowed); !footer.empty())
            data["extraFooterWidget"] = footer;
    } else if (ui.footer == ReportFooter::kFooterWidget) {
        data["footerWidget"] = FooterWidget(def, shown);
    }
    // With action_keys alone the delete keys are still written, but with null actions: may_delete
    // counts only when the report names a delete rule.
    if (!ui.delete_rule.empty() || ui.action_keys)
        AddDeleteActions(data, ui, built.rows.size(), may_delete && !ui.delete_rule.empty());
    // Written after the layout, footer and actions, so a report's own key replaces one of theirs;
    // only cache is set later.
    for (const auto& [key, value] : ui.keys)
        data[key] = value;
    data["cache"] = true;
    return data;
}

}  // namespace services

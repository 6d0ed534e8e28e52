/*
 * Runs a list from its declaration: RunList turns a ListDef and a request into a call of the
 * report runner, and the runner's result into a reply page. It settles the tag, the permission and
 * the extra arguments first, then takes one of three paths by the list's mode. On the report and
 * first-generation paths the amount right is read before the call is built, because it shapes the
 * default items, the hidden fields, the rows and the totals. The bill_list switch stands for a
 * bundle of defaults, which small helpers resolve in one place. The filter readers in the middle
 * give other code the same value, with the same checks, as the call passes.
 */
#include "services/list_def.h"

#include <algorithm>
#include <atomic>

#include "common/config/config.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/data_rights.h"
#include "services/list_filters.h"
#include "services/list_ui.h"
#include "services/pay_lines.h"
#include "services/price_payway.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The match is exact, case included, so ids must be written just as the declaration has them.
bool Listed(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IsPaywayField(std::string_view f) {
    // The two markers take six characters, so a longer text has at least one character between
    // them: _m_cash_m_ is a pay way field, _m__m_ is not.
    return f.size() > 6 && f.starts_with("_m_") && f.ends_with("_m_");
}

bool KeepsTagOnOffsetZero(const ListDef& def) {
    return def.bill_list || def.keep_tag_on_offset_zero;
}
bool ExtraJson(const ListDef& def) {
    // The opt-out touches only the bill list default; extra_json set to true wins over it.
    return (def.bill_list && !def.no_extra_json) || def.extra_json;
}
// The bill lists' reply: the grid with remote sorting, the offset as sent, a further page with the
// paging facts only.
std::optional<ListGrid> Grid(const ListDef& def) {
    // A declared grid wins, for bill lists too. A list with neither gets no value, and its reply
    // then carries no grid keys.
    if (def.grid || !def.bill_list) return def.grid;
    return ListGrid{
        .allow_sorting = true, .sort_by_remote = true, .sorted = ListGrid::Sorted::kFieldNameOrder};
}
bool OffsetAsSent(const ListDef& def) {
    return def.bill_list || def.offset_as_sent;
}
bool FirstPageOnly(const ListDef& def, std::string_view key) {
    // The pair is a default, not a minimum: a bill list that declares keys of its own replaces it,
    // and must name columns and rptcount again to keep them.
    if (def.bill_list && def.first_page_only.empty()) return key == "columns" || key == "rptcount";
    return Listed(def.first_page_only, key);
}
// Either switch lets pay way fields be asked for and hides them without the amount right; only
// amount.payway_columns also brings their columns and totals.
bool PaywayFields(const ListDef& def) {
    return def.payway_fields || def.amount.payway_columns;
}

// Only a bill list that declares no period falls back to the bill period; a declared one stands.
ListPeriod Period(const ListDef& def) {
    return def.bill_list && def.period == ListPeriod::kNone ? ListPeriod::kBill : def.period;
}

// One granted permission out of the list is enough. A list that names none has no amount
// restriction, so the answer is true for everybody.
bool HasAmountRight(common::dbutil::Session& db, std::string_view user_id, const ListDef& def) {
    if (def.amount.perm_ids.empty()) return true;
    for (const std::string& perm : def.amount.perm_ids)
        if (HasPermission(db, user_id, perm, rule::kShowAmount).granted) return true;
    return false;
}

// The list as this user sees it: the default items and hidden columns of the amount right.
ListDef ForCaller(const ListDef& def, bool amount) {
    ListDef out = def;
    // Without amount items and permissions the definition stays as it is: HasAmountRight is then
    // true, so nothing needs hiding either.
    if (def.amount.items.empty() && def.amount.perm_ids.empty()) return out;
    if (amount) {
        // The amount items go in directly behind the item named by items_after. With defaults A,
        // B, the anchor A and the amount item M, the result is A, M, B; an anchor that is not
        // among the defaults adds nothing.
        out.default_items.clear();
        for (const std::string& item : def.default_items) {
            out.default_items.push_back(item);
            if (item == def.amount.items_after)
                out.default_items.insert(out.default_items.end(), def.amount.items.begin(),
                                         def.amount.items.end());
        }
        return out;
    }
    // Hidden ids are taken out of the requested output fields on both the report and the
    // first-generation path, so naming a money column in the request does not bring it back.
    for (const auto* ids : {&def.amount.items, &def.amount.tail, &def.amount.money_fields})
        out.hidden_items.insert(out.hidden_items.end(), ids->begin(), ids->end());
    return out;
}

// Rewrites the period bounds inside the filter itself, so it has to run before the runner reads
// the filter. A list without a period leaves the filter untouched.
void ApplyPeriod(const ListDef& def, JsonObject& filter, common::dbutil::Session& db, std::string_view user) {
    const ListPeriod period = Period(def);
    if (period == ListPeriod::kNone) return;
    // A bound the period rule keeps as the client sent it is read by the filter's own day reading.
    for (const FilterDecl& f : def.filters)
        if (f.day_first_ten)
            if (auto* v = filter.if_contains(f.key.empty() ? f.param : f.key))
                zucommon::util::KeepDayOfFirstTen(*v);
    // A missing key and a value that is not a string both read as empty text here, so neither
    // raises an error at this point.
    const auto text = [&](std::string_view key) {
        const auto* v = filter.if_contains(key);
        return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
    };
    // The bill period works on the filter directly. The other kind is worked out from date_type,
    // begin_date and end_date and stored as created_begin and created_end.
    if (period == ListPeriod::kBill) {
        ApplyBillDateRange(filter, db, user, def.client_bounds);
        return;
    }
    const auto [begin, end] = GetDateRange(text("date_type"), text("begin_date"), text("end_date"), db, user);
    SetPeriodBounds(filter, "created_begin", "created_end", begin, end, def.client_bounds);
}

// The money a user without the amount right does not see, out of every row.
void HideMoneyRow(JsonObject& o, const ListDef& def, bool payways) {
    // Erasing returns the position to look at next, so the iterator is advanced by hand only when
    // the key stays; advancing in both cases would skip a key.
    for (auto it = o.begin(); it != o.end();) {
        const std::string_view key = it->key();
        if (Listed(def.amount.money_fields, key) || (payways && IsPaywayField(key)))
            it = o.erase(it);
        else
            ++it;
    }
}

void HideMoney(Json& rows, const ListDef& def) {
    // Anything but an array is left alone, and so are elements that are not objects.
    if (!rows.is_array()) return;
    const bool payways = PaywayFields(def);
    for (Json& row : rows.as_array())
        if (row.is_object()) HideMoneyRow(row.as_object(), def, payways);
}

// A list whose rows go into the reply's body hides its money columns in each row there; `def`
// outlives the call.
void HideMoneyWhileWritten(RptQueryCall& call, const ListDef& def) {
    // Whether pay way fields count is worked out once and captured by value, so the hook does not
    // repeat it for each row.
    call.row_hook = [&def, payways = PaywayFields(def)](JsonObject& o) { HideMoneyRow(o, def, payways); };
}

// Gathers the declared totals into one query over the result table. Money totals are left out
// without the amount right, so their keys are missing from the reply, not null.
JsonObject Totals(common::dbutil::Session& db, const ListDef& def, const std::string& table, bool amount,
                  const std::vector<std::string>& payways) {
    JsonObject total;
    std::string sql;
    std::vector<const ListTotal*> used;
    for (const ListTotal& t : def.totals) {
        if (t.money && !amount) continue;
        // The first term opens the select and later ones follow a comma: count(*) as n and sum(x)
        // as m give "select count(*) n,sum(x) m".
        sql += (sql.empty() ? "select " : ",") + t.expr + " " + t.key;
        used.push_back(&t);
    }
    // Without a usable total there is no select list, so no query may be sent.
    if (!used.empty()) {
        const auto rows = db.Query(sql + " from " + table);
        for (const ListTotal* t : used) {
            // A sum over no rows is null in SQL, so an empty result table ends up here although
            // the query returned a row.
            if (rows.empty() || rows[0].IsNull(t->key)) {
                if (def.totals_zero_when_empty)
                    total[t->key] = t->money ? Json(0.0) : Json(0);
                else
                    total[t->key] = nullptr;
            } else if (t->money) {
                total[t->key] = rows[0].Double(t->key);
            } else {
                // Totals not marked as money are read as whole numbers, so one with decimals needs
                // the money mark, which also ties it to the amount right.
                total[t->key] = rows[0].Int(t->key);
            }
        }
    }
    // Pay way totals are added last and replace a declared total of the same key.
    for (auto& [key, value] : PaywayTotals(db, table, payways))
        total[key] = value;
    return total;
}

// Sums the columns that are both in the run's output and in footer_sums, so a declared sum whose
// column is not part of this run is left out.
JsonObject FooterTotal(common::dbutil::Session& db, const ListDef& def,
                       const std::vector<RptFieldDef>& output, const std::string& table, int64_t count) {
    std::string terms;
    for (const auto& column : output) {
        const auto* field = column.if_contains("field");
        if (field == nullptr || !field->is_string()) continue;
        const std::string id(field->get_string());
        if (!Listed(def.footer_sums, id)) continue;
        // The quoted id serves as source column and as alias, so each sum comes back under the
        // column's own field name.
        const std::string quoted = common::dbutil::QuoteIdent(id);
        terms += (terms.empty() ? "" : ",") + ("sum(" + quoted + ") " + quoted);
    }
    JsonObject total;
    // With nothing to sum the query is skipped, and the total holds the row count alone.
    if (!terms.empty()) {
        const auto rows =
            common::dbutil::BaseSQLRows2JsonArray(db.Query("select " + terms + " from " + table));
        if (!rows.empty()) total = rows[0].as_object();
    }
    // Set after the sums, because the assignment from the query's row replaces the whole object.
    total["rptcount"] = count;
    return total;
}

Json SortedColumns(const zucommon::model::RptQueryInput& in, ListGrid::Sorted form) {
    // Only the as-sent form answers null when no sorting was asked for; the other forms give an
    // empty array.
    if (form == ListGrid::Sorted::kAsSent && in.Orderby.empty()) return nullptr;
    JsonArray sorted;
    for (const auto& o : in.Orderby) {
        JsonObject item;
        item["field"] = o.Field;
        if (form != ListGrid::Sorted::kFieldOrder) item["name"] = o.Name;
        item["order"] = o.Order;
        sorted.push_back(std::move(item));
    }
    return Json(std::move(sorted));
}

void AddGridKeys(JsonObject& extra, const ListGrid& grid, const zucommon::model::RptQueryInput& in) {
    extra["showSn"] = true;
    // A grid that only numbers its rows stops here and sends no other grid setting.
    if (grid.sn_only) return;
    extra["fixedLeftColumns"] = grid.fixed_left;
    extra["fixedLeftColumnsSm"] = grid.fixed_left_sm;
    // The setting is optional, so a declared false is sent and an undeclared one is not;
    // sortByRemote, in contrast, appears only when true.
    if (grid.allow_sorting) extra["allowSorting"] = *grid.allow_sorting;
    if (grid.sort_by_remote) extra["sortByRemote"] = true;
    if (grid.sorted != ListGrid::Sorted::kNone) extra["sortedColumns"] = SortedColumns(in, grid.sorted);
}

void AddColumn(JsonArray& columns, const RptFieldMap& map, const std::string& id) {
    // An id the map does not know adds no column and raises no error.
    if (const auto it = map.find(id); it != map.end()) columns.push_back(it->second);
}

// The column tail of a new run: the pay way columns the report table kept and the amount tail
// (with the right), then the list's own tail.
void AddTail(JsonArray& columns, common::dbutil::Session& db, const ListDef& def, bool amount,
             const std::vector<std::string>& payways) {
    // Order and choice of the pay way columns come from the ids in payways; the names read below
    // only supply better descriptors.
    if (amount && def.amount.payway_columns) {
        RptFieldMap payway_map;
        // The listing is lower-cased; the titles come from the pay way names.
        std::vector<std::string> names;
        try {
            names = GetFactPaywayList(db);
        } catch (const common::dbutil::DbError&) {
            // No pay way titles: the columns keep their ids as titles.
        }
        // Keyed by field so that the ids of the result table can be matched to their descriptors.
        for (const auto& d : PaywayColumnDefs(names))
            payway_map[std::string(d.at("field").as_string())] = d;
        for (const std::string& id : payways) {
            if (const auto it = payway_map.find(id); it != payway_map.end()) {
                columns.push_back(it->second);
            } else {
                JsonObject d;
                d["field"] = id;
                // Cuts the three-character marker off both ends: _m_cash_m_ has ten characters, so
                // four are taken from position 3, which gives cash.
                d["title"] = id.substr(3, id.size() - 6);
                d["fixedWidth"] = 100;
                d["numeric"] = true;
                columns.push_back(std::move(d));
            }
        }
    }
    // The amount tail follows the pay way columns and precedes the list's own tail, and this order
    // is what the reply shows.
    if (amount)
        for (const std::string& id : def.amount.tail)
            AddColumn(columns, def.columns, id);
    for (const std::string& id : def.tail)
        AddColumn(columns, def.columns, id);
}

}  // namespace

// Writes the keys whatever page is being built. RunList does so only for a new run whose columns
// are wanted; another caller has to make that choice itself.
void AddListGridKeys(JsonObject& extra, const ListGrid& grid, const zucommon::model::RptQueryInput& in) {
    AddGridKeys(extra, grid, in);
}

// Optional properties are written only when they are set, so a missing key stands for the default.
std::vector<zucommon::util::JsonObject> FilterDefs(const std::vector<FilterDecl>& filters) {
    std::vector<zucommon::util::JsonObject> out;
    out.reserve(filters.size());
    for (const FilterDecl& f : filters) {
        zucommon::util::JsonObject def;
        def["param"] = f.param;
        def["param_type"] = f.param_type;
        if (!f.key.empty()) def["key"] = f.key;
        if (!f.id_field.empty()) def["id_field"] = f.id_field;
        // Tests whether a default was declared, not its value, so a default of 0 or false is
        // passed on too.
        if (f.default_value) def["default"] = *f.default_value;
        if (f.lenient) def["lenient"] = true;
        if (f.day_first_ten) def["day_first_ten"] = true;
        if (!f.words.empty()) {
            zucommon::util::JsonObject words;
            for (const auto& [number, word] : f.words)
                words[number] = word;
            def["words"] = std::move(words);
        }
        // The procedure's int parameter holds no wider number: the engine refuses one before the call.
        if (FilterSqlType(f) == "int") def["sql_type"] = "int";
        out.push_back(std::move(def));
    }
    return out;
}

namespace {

// The value the call passes for declared filter `param`, its kind checked as the call checks it;
// nullptr when it passes none.
const zucommon::util::Json* DeclaredFilterValue(const std::vector<FilterDecl>& filters,
                                                std::string_view param,
                                                const zucommon::util::JsonObject& filter) {
    const auto f =
        std::find_if(filters.begin(), filters.end(), [&](const FilterDecl& d) { return d.param == param; });
    // Asking for an undeclared name is an error even if the client sent a value under it;
    // otherwise a misspelt name would quietly read as not sent.
    if (f == filters.end()) throw zucommon::util::Error("无效的名称: " + std::string(param));
    const std::string key = f->key.empty() ? f->param : f->key;
    // The result points into the filter or into the declarations, so both must outlive its use.
    const zucommon::util::Json* value = filter.if_contains(key);
    // The default steps in only for a missing key. A null the client sent counts as a value and
    // goes on to the kind check.
    if (value == nullptr && f->default_value) value = &*f->default_value;
    if (value == nullptr) return nullptr;
    common::dbutil::RequireFilterKind(key, f->param_type, FilterSqlType(*f) == "int", f->lenient, *value);
    return value;
}

}  // namespace

// No value means that the filter was neither sent nor given a default, which keeps it apart from a
// sent 0.
std::optional<int64_t> FilterInteger(const std::vector<FilterDecl>& filters, std::string_view param,
                                     const zucommon::util::JsonObject& filter) {
    const zucommon::util::Json* value = DeclaredFilterValue(filters, param, filter);
    if (value == nullptr) return std::nullopt;
    return zucommon::util::CastInt64(*value);
}

// A filter that is neither sent nor given a default reads as false.
bool FilterFlag(const std::vector<FilterDecl>& filters, std::string_view param,
                const zucommon::util::JsonObject& filter) {
    const zucommon::util::Json* value = DeclaredFilterValue(filters, param, filter);
    return value != nullptr && zucommon::util::CastBool(*value);
}

// Absent and sent-but-empty both come back as empty text; a caller that must tell them apart
// cannot use this reader.
std::string FilterText(const std::vector<FilterDecl>& filters, std::string_view param,
                       const zucommon::util::JsonObject& filter) {
    const zucommon::util::Json* value = DeclaredFilterValue(filters, param, filter);
    if (value == nullptr) return {};
    return zucommon::util::CastString(*value);
}

// Keeps the requested order and drops names the list does not offer, or hides, without an error.
std::vector<std::string> ListOutFields(const ListDef& def, const std::vector<std::string>& outfields,
                                       const std::vector<std::string>& hidden) {
    std::vector<std::string> out;
    for (const std::string& f : outfields) {
        const bool offered = def.columns.contains(f) || Listed(def.page_columns, f) ||
                             (PaywayFields(def) && IsPaywayField(f)) || f == "rptid" || f == "ordidx" ||
                             f == "id";
        // The names become quoted column names of the page query: only the list's own reach it.
        if (!offered || Listed(hidden, f)) continue;
        out.push_back(f);
    }
    return out;
}

// Builds the runner's call and also narrows in.OutFields, so the caller must hand the same request
// object to the runner afterwards.
RptQueryCall ListCall(const ListDef& def, zucommon::model::RptQueryInput& in, std::string_view user_id) {
    // An output field named twice is one column of the page, where it was first named.
    std::vector<std::string> once;
    for (std::string& f : in.OutFields)
        if (!Listed(once, f)) once.push_back(std::move(f));
    in.OutFields = std::move(once);
    std::vector<std::string> allowed;
    for (const auto& [id, unused] : def.columns)
        if (!Listed(def.hidden_items, id)) allowed.push_back(id);
    // Lets through names the column map does not have. Those it does have were settled by the loop
    // above, so a hidden column of the map does not come back this way.
    if (def.outitems_as_named)
        for (std::string& id : RequestOutItems(in))
            if (!def.columns.contains(id) && !Listed(allowed, id)) allowed.push_back(std::move(id));
    // The other rule has to wait until the items of the run are known, so its filtering comes
    // after the call below.
    if (def.unknown_outfields != OutFieldRule::kOutputItems)
        in.OutFields = ListOutFields(def, in.OutFields, def.hidden_items);
    RptQueryListVars vars = CommonRptQueryListVarsBase(in, def.columns, def.default_items, allowed, "a.", {});
    // A copy, because raw may grow by the carried columns while the test for @rawoutfields further
    // down needs the texts of the chosen items alone.
    std::vector<std::string> raw = vars.column_texts;
    if (def.unknown_outfields == OutFieldRule::kOutputItems) {
        // An output field stays only if the run carries it. With the map items A and B chosen and
        // raw_carried B and C, only a.C is added to raw, and a requested D is dropped.
        std::vector<std::string> carried;
        for (const std::string& id : vars.items)
            if (def.columns.contains(id)) carried.push_back(id);
        for (const std::string& id : def.raw_carried) {
            if (Listed(vars.items, id)) continue;
            raw.push_back("a." + id);
            carried.push_back(id);
        }
        std::erase_if(in.OutFields, [&](const std::string& f) { return !Listed(carried, f); });
    }
    RptQueryCall call;
    call.user_id = std::string(user_id);
    call.api_name = def.api_name;
    call.procedure = def.procedure;
    // The call keeps a pointer into the definition, so the definition must live until the runner
    // is done.
    call.columns = &def.columns;
    call.default_columns = std::move(vars.definitions);
    call.filter_defs = FilterDefs(def.filters);
    // Every declared column may be sorted by, then the extra sort columns. Since emplace keeps the
    // first entry, an extra one that repeats a column changes nothing.
    if (def.sort_by_any_column) {
        for (const auto& [id, unused] : def.columns)
            call.orderby_columns.emplace(id, "a." + common::dbutil::QuoteIdent(id));
        for (const std::string& id : def.sort_columns)
            call.orderby_columns.emplace(id, "a." + common::dbutil::QuoteIdent(id));
    } else {
        call.orderby_columns = std::move(vars.orderby);
    }
    call.erp_version = def.erp_version;
    call.drop_when_finished = def.drop_when_finished;
    call.count_column = def.count_column;
    // With rawoutfields_only_with_items the argument is left out when no item gave a column text,
    // even if carried columns were added to raw.
    if (def.pass_rawoutfields && !(def.rawoutfields_only_with_items && vars.column_texts.empty())) {
        std::string joined;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (i > 0) joined += ',';
            joined += raw[i];
        }
        // The list is bound as a single value, for example a.X,a.Y, and not as one argument per
        // column.
        call.extra_args.push_back({"@rawoutfields = ?", common::dbutil::Value(std::move(joined))});
    }
    // The declaration says when the tag is kept and the call says when it is reset, hence the
    // negation.
    call.reset_on_offset_zero = !KeepsTagOnOffsetZero(def);
    if (def.bill_list || def.desc_only_sort) call.orderby_rule = RptOrderbyRule::kDescOnly;
    call.pass_extra_json = ExtraJson(def);
    if (def.bill_list || def.configured_timeout) call.timeout_seconds = RptCommandTimeout();
    return call;
}

namespace {

// The runner's call of a first-generation list: the column map's items sort as "a.<item>".
RptQueryCall FirstGenerationCall(const ListDef& def, std::string_view user_id) {
    RptQueryCall call;
    call.user_id = std::string(user_id);
    call.api_name = def.api_name;
    call.procedure = def.procedure;
    call.columns = &def.columns;
    // The descriptors follow the order of the default items; an item without a map entry is passed
    // over.
    for (const std::string& item : def.default_items)
        if (const auto it = def.columns.find(item); it != def.columns.end())
            call.default_columns.push_back(it->second);
    // Declared sort expressions replace the column map as a whole, so a column missing from them
    // cannot be sorted by.
    if (def.orderby_exprs.empty()) {
        for (const auto& [item, unused] : def.columns)
            call.orderby_columns.emplace(item, "a." + item);
    } else {
        for (const auto& [item, expr] : def.orderby_exprs)
            call.orderby_columns.emplace(item, expr);
    }
    call.orderby_rule = def.asc_desc_sort ? RptOrderbyRule::kAscDesc : RptOrderbyRule::kDescOnly;
    call.filter_defs = FilterDefs(def.filters);
    call.erp_version = def.first_generation_erp_version;
    call.first_generation = true;
    call.page_columns = def.page_columns;
    call.args_every_page = def.args_every_page;
    call.orderby_json = def.orderby_json;
    call.pass_extra_json = def.extra_json;
    return call;
}

// The first-generation list: the amount right decides the default items and what the rows and
// totals keep; the period and the fixed arguments go where the report's own arguments go.
ListPage RunFirstGenerationList(common::dbutil::Db& db, zucommon::model::RptQueryInput& in,
                                std::string_view user_id, const ListDef& declared,
                                std::vector<RptProcArg> args, PageRows rows_as) {
    const bool amount = HasAmountRight(db, user_id, declared);
    // Has to stay alive until the runner returns, since the call points to its columns and the row
    // hook refers to it.
    const ListDef def = ForCaller(declared, amount);
    RptQueryCall call = FirstGenerationCall(def, user_id);
    // The list's own presets of the request go first, so the rights below still hold for them.
    if (def.prepare) call.reply_columns = def.prepare(ListPrepareFor{db, user_id, in});
    // A column the caller may not see reaches neither @columns nor the descriptors.
    std::erase_if(in.OutFields, [&](const std::string& f) { return Listed(def.hidden_items, f); });
    if (def.lead_args) call.lead_args = def.lead_args(ListArgsFor{db, user_id, in});
    call.extra_args = std::move(args);
    // A request starts a new query when it asks for a reset or its tag does not have the server's
    // form.
    const bool new_query = in.Reset || !IsServerRptTag(in.RptTag);
    // Later pages get the fixed arguments and the period only if the list passes its arguments on
    // every page; otherwise the filter goes on as it was sent.
    if (new_query || def.args_every_page) {
        if (def.fixed_args) call.fixed_args = def.fixed_args(ListArgsFor{db, user_id, in});
        ApplyPeriod(def, in.Filter, db, user_id);
    }
    call.rows_body = rows_as == PageRows::kBody;
    // Rows written straight into the body are not in the result as values, so the money has to go
    // while they are written; HideMoney below covers rows kept as values.
    if (call.rows_body && !amount) HideMoneyWhileWritten(call, def);
    RptQueryResult res = MssqlCommonRptQueryList(db, in, call);

    ListPage page;
    page.rows = Json(std::move(res.rows));
    page.body = std::move(res.body);
    if (!amount) HideMoney(page.rows, def);
    JsonObject& extra = page.extra;
    // These four keys are required of the runner's reply: at() throws if one is missing.
    for (const char* key : {"reset", "offset", "rpttag", "limit"})
        extra[key] = res.extra.at(key);
    if (!in.NoColumns && (res.reset || !FirstPageOnly(def, "columns")))
        extra["columns"] = res.extra.at("columns");
    if (const auto grid = Grid(def); res.reset && grid && !in.NoColumns) AddGridKeys(extra, *grid, in);
    if (res.reset) {
        extra["rptcount"] = res.extra.at("rptcount");
        // An empty run still gets its totals unless the list declares totals_with_rows_only.
        const bool rows = res.count.value_or(0) >= 1;
        if (!def.totals.empty() && (rows || !def.totals_with_rows_only))
            extra["total"] = Totals(db, def, res.table, amount, {});
    }
    return page;
}

}  // namespace

namespace {

// Shared by the whole process and possibly read by several requests at once, hence atomic.
std::atomic<bool> g_rows_as_values{false};

}  // namespace

// The setting holds until it is set again, so a test that turns it on must turn it off.
void SetPageRowsAsValuesForTest(bool values) {
    g_rows_as_values = values;
}

// The switch works one way: it turns a request for body rows into values and never the reverse.
PageRows PageRowsAsAsked(PageRows asked) {
    return g_rows_as_values ? PageRows::kValues : asked;
}

ListPage RunList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& request,
                 std::string_view user_id, const ListDef& declared, PageRows asked) {
    const PageRows rows_as = PageRowsAsAsked(asked);
    // Works on a copy, because the tag, the output fields and the period bounds are rewritten on
    // the way to the runner.
    zucommon::model::RptQueryInput in = request;
    // Must precede the clearing below, which would leave no malformed tag to refuse. An empty tag
    // passes, as it is simply a first request.
    if (declared.refuse_malformed_tag && !in.RptTag.empty() && !IsServerRptTag(in.RptTag))
        throw zucommon::util::BindError("无效的请求");
    if (declared.malformed_tag_is_none && !IsServerRptTag(in.RptTag)) in.RptTag.clear();
    // One reading of a tag before the period and the runner: a special character is refused, and
    // a tag of another form than the server's names no run, whatever its length.
    if (declared.mode != ListMode::kOwnArguments) in.RptTag = RptSentTag(in.RptTag);
    // The result is not looked at, so a refusal can end the request only by throwing. Lists
    // without a perm_id skip the check.
    if (!declared.perm_id.empty()) CheckPermissionEx(db, user_id, declared.perm_id, declared.rule);
    std::vector<RptProcArg> args;
    if (declared.customer_abbrev_arg)
        args.push_back({common::config::ReadConfig().custom.customer_abbrev_as_name
                            ? "@customer_abbrev_as_name=1"
                            : "@customer_abbrev_as_name=0"});
    if (declared.args) {
        auto more = declared.args(ListArgsFor{db, user_id, in});
        args.insert(args.end(), more.begin(), more.end());
    }
    // The caller's arguments go last, behind the abbreviation setting and the list's own.
    args.insert(args.end(), declared.caller_args.begin(), declared.caller_args.end());
    if (declared.mode == ListMode::kOwnArguments) {
        // The amount right plays no part in this mode: own_call itself supplies the arguments, the
        // columns and the fields to set to zero.
        ListOwnCall own = declared.own_call(ListArgsFor{db, user_id, in});
        RptQueryCall call;
        call.user_id = std::string(user_id);
        call.api_name = declared.api_name;
        call.procedure = declared.procedure;
        call.own_arguments = true;
        call.timeout_seconds = RptCommandTimeout();
        call.extra_args = std::move(args);
        call.extra_args.insert(call.extra_args.end(), own.args.begin(), own.args.end());
        // Sets only fields the row already has, so no new key appears. It refers to own, which
        // therefore has to outlive the runner's call.
        const auto zero = [&own](JsonObject& row) {
            for (const std::string& field : own.zero_fields)
                if (Json* value = row.if_contains(field)) *value = 0;
        };
        call.rows_body = rows_as == PageRows::kBody;
        if (call.rows_body && !own.zero_fields.empty()) call.row_hook = zero;
        RptQueryResult res = MssqlCommonRptQueryList(db, in, call);
        ListPage page{Json(std::move(res.rows)), std::move(res.body), std::move(res.extra)};
        // Covers rows returned as values; rows written into the body went through the hook
        // instead.
        for (Json& row : page.rows.as_array())
            if (row.is_object()) zero(row.as_object());
        if (const auto grid = Grid(declared); res.reset && !in.NoColumns) {
            page.extra["columns"] = std::move(own.columns);
            // Only the row number and the fixed columns are taken from the grid here; its sorting
            // settings are not sent in this mode.
            if (grid) {
                page.extra["showSn"] = true;
                page.extra["fixedLeftColumns"] = grid->fixed_left;
                page.extra["fixedLeftColumnsSm"] = grid->fixed_left_sm;
            }
        }
        return page;
    }
    if (declared.mode == ListMode::kFirstGeneration)
        return RunFirstGenerationList(db, in, user_id, declared, args, rows_as);
    const bool amount = HasAmountRight(db, user_id, declared);
    ListDef def = ForCaller(declared, amount);
    // Runs after the amount right has shaped the definition and before ListCall reads it, so a
    // change made here still reaches the call.
    if (def.for_caller) def.for_caller(ListCallerFor{db, user_id, in, def});

    RptQueryCall call = ListCall(def, in, user_id);
    if (def.more_default_columns) {
        // These descriptors come behind those of the chosen items, and they count as output
        // columns for the footer sums too.
        auto more = def.more_default_columns(db);
        call.default_columns.insert(call.default_columns.end(), more.begin(), more.end());
    }
    call.extra_args.insert(call.extra_args.end(), args.begin(), args.end());
    // The procedure reads its filters only when it builds the result table, so the period (one
    // look-up of the user's days) is worked out only for a new query.
    const bool new_query = RptStartsNewQuery(in, call);
    if (new_query) ApplyPeriod(def, in.Filter, db, user_id);

    call.rows_body = rows_as == PageRows::kBody;
    if (call.rows_body && !amount) HideMoneyWhileWritten(call, def);
    RptQueryResult res;
    // The other two modes have already returned above, so only kReport gets here.
    switch (def.mode) {
        case ListMode::kReport:
        case ListMode::kFirstGeneration:
        case ListMode::kOwnArguments:
            res = MssqlCommonRptQueryList(db, in, call);
            break;
    }

    ListPage page;
    page.rows = Json(std::move(res.rows));
    page.body = std::move(res.body);
    page.reset = res.reset;
    page.finished = res.finished;
    page.rpttag = res.rpttag;
    page.count = res.count.value_or(0);
    if (!amount) HideMoney(page.rows, def);

    JsonObject& extra = page.extra;
    extra["reset"] = res.reset;
    extra["offset"] = OffsetAsSent(def) ? Json(in.Offset) : res.extra.at("offset");
    extra["rpttag"] = res.rpttag;
    extra["limit"] = res.extra.at("limit");
    // A new run sends every key; a later page leaves out those the list keeps for the first page.
    const auto later_page_keeps = [&](std::string_view key) { return res.reset || !FirstPageOnly(def, key); };
    if (const auto grid = Grid(def); res.reset && grid && !in.NoColumns) AddGridKeys(extra, *grid, in);
    if (later_page_keeps("rptcount")) extra["rptcount"] = res.count.value_or(0);
    std::vector<std::string> payways;
    // Read from the finished result table, and only with the amount right, so that neither the
    // totals nor the column tail can name a pay way to other users.
    if (res.reset && amount && def.amount.payway_columns)
        payways = GetFactVertFieldListFromRpt(db, res.table);
    if (res.reset && (!def.totals.empty() || !payways.empty()))
        extra["total"] = Totals(db, def, res.table, amount, payways);
    // Replaces a total set just above. The test for at least one row also guarantees that the
    // count is present when it is dereferenced.
    if (res.reset && def.footer_total && res.count.value_or(0) >= 1)
        extra["total"] = FooterTotal(db, def, call.default_columns, res.table, *res.count);
    if (!in.NoColumns && later_page_keeps("columns")) {
        JsonArray columns;
        if (const Json* c = res.extra.if_contains("columns"); c && c->is_array()) columns = c->as_array();
        // Needs the pay ways read above, which are filled only for a new run.
        if (res.reset) AddTail(columns, db, def, amount, payways);
        extra["columns"] = std::move(columns);
    }
    // The report is read to its end: it goes at once, whatever the keep-reports setting says.
    if (def.drop_finished_at_once && res.finished && !res.table.empty()) {
        try {
            // The object_id test makes the drop do nothing when the table is already gone. It has
            // to stay behind the totals and the pay way look-up, which read the same table.
            db.Exec("if object_id(?, 'U') is not null drop table " + res.table, res.table);
        } catch (const common::dbutil::DbError&) {
            // The periodic clean-up removes a table that could not be dropped now.
        }
    }
    return page;
}

}  // namespace services

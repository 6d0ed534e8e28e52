#pragma once

// A list endpoint declared as data: everything a list handler would otherwise spell out around
// the report runner. A package declares each list once and routes it with a one-line handler:
//
//   const services::ListDef kGoodsNewOld{
//       .api_name = "goods_base_newold.list",
//       .procedure = "p_goods_base_newold_list",
//       .perm_id = "goods_base_newold", .rule = services::rule::kGet,
//       .columns = kGoodsNewOldColumns(),
//       .default_items = {"goods_no", "goods_name"},
//       .filters = {{"keywords", "string"}, {"brands", "string_slice", "brand_id"}}};
//   // httpsrv/vantoq/list_reply.h:
//   Reply GoodsBaseNewoldList(Request& r) { return ListReply(r, kGoodsNewOld); }
//
// A bill list adds its amount right (`amount`), its totals and its column tails; a list that
// shows a grid adds `grid`. The procedure's text goes into the installer's registry like any
// other object.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/data_rights.h"
#include "services/permission.h"
#include "services/rpt_runner.h"

namespace services {

/// One declared filter: the `filter` member (and procedure parameter) `param`, cast to
/// `param_type`; a `string_slice` reaches the procedure as the name of an id table whose column is
/// `id_field` (`id` when empty). With a default the parameter is always passed.
///
/// The same declaration writes the procedure's side (services/list_filters.h): the parameter
/// `@param sql_type = sql_default` and, with a `condition`, the term its result query gets when
/// `when` holds (a value was given, unless said otherwise).
struct FilterDecl {
    std::string param;
    std::string param_type = "string";
    std::string id_field;
    std::optional<zucommon::util::Json> default_value;
    std::string sql_type;     // empty: varchar(100), int for an "int" filter
    std::string sql_default;  // empty: '' for text, -1 for an "int" filter
    // T-SQL of the result query, as it reads there: "a.Warehouse_No = @warehouse_id".
    std::string condition;
    std::string when;            // T-SQL test of the procedure; empty: isnull(@param, '') <> ''
    bool statement_arg = false;  // the result query reads it in a term of the procedure's own
    // For a `string_slice`: the column the term holds to the ids of the table, as
    // "<id_column> in (select id from <the table>)"; the table's name is spliced quoted, never
    // bound.
    std::string id_column;
    std::string into;  // the procedure's variable the term is added to; empty: @sql
    // The request's `filter` member when it differs from the parameter's name (the open API sends
    // "begin_date" for @bill_begin); empty: `param`.
    std::string key;
    // The list reads an id-list member of another JSON kind than a list leniently (CastValue);
    // otherwise such a member is refused ("无效的<key>参数", errcode 400). Text and integer filters
    // always read it so: a list or an object is the empty text, or 0.
    bool lenient = false;
    // A day whose day is its first ten characters (year-month-day): a longer text that does not read
    // as a date whole is read by those ten, so that a day followed by other words is that day.
    bool day_first_ten = false;
    // A text filter whose values the bills store as words a client may name by number: the text
    // (as the text cast reads it) that is exactly one of the numbers is read as its word; any other
    // text stays as sent.
    std::span<const std::pair<std::string_view, std::string_view>> words{};
};

/// How a list is run: the report runner's own mode or its first-generation mode; a further mode
/// is one enumerator and one branch of RunList.
enum class ListMode {
    // The procedure writes kxrpt.r<tag> on a new query and returns one page of it on every call.
    kReport,
    // The first-generation paged list (the runner's first-generation mode): only `reset` or no
    // usable tag start a new report; `@columns`, `@orderby`, `fixed_args`, the period and the
    // filters go with a new report only, unless `args_every_page`; the configured command
    // time-out; the report table is left to the clean-up; an output field outside `page_columns`
    // is left out before any SQL. The amount right, `totals` and `extra_json`
    // hold as in the report mode. A new run gets the grid keys of `grid` (with `columns`),
    // rptcount and its totals; a further page leaves out `columns` when `first_page_only` names
    // it, else sends it null.
    kFirstGeneration,
    // The procedure takes its own parameters (the runner's own-arguments mode): `own_call` makes
    // them, after the paging five, and the column descriptions of a new run; the list command
    // time-out; only a tag the server made continues a run; a new run gets the grid keys of
    // `grid`.
    kOwnArguments,
};

/// Which period rule fills the period filters on a new query (GetDateRange over the filter's
/// `date_type`, `begin_date`, `end_date`, within the user's look-back days).
enum class ListPeriod {
    kNone,
    kBill,     // bill_begin, bill_end (ApplyBillDateRange)
    kCreated,  // created_begin, created_end
};

/// What a client may name as output fields besides the column map.
enum class OutFieldRule {
    kLeaveOut,  // names the list does not have are left out before any SQL
    // Only the chosen output items and `raw_carried`: the procedure builds its report table from
    // @rawoutfields, so nothing else is in it.
    kOutputItems,
};

/// One total of a new run: `key` of extra.total = `expr` over the report table.
struct ListTotal {
    std::string key;
    std::string expr;    // "sum(quantity)"
    bool money = false;  // only with the amount right
};

/// The amount right of a list: without `show_amount` on any of `perm_ids` the money columns,
/// values and totals stay out of the reply (the client may name them or not).
struct ListAmount {
    std::vector<std::string> perm_ids;
    std::vector<std::string> items;  // default output items inserted after `items_after` with the right
    std::string items_after;
    std::vector<std::string> money_fields;  // removed from the rows without the right
    // The report table has one money column per pay way ("_m_<pay way>_m_"): with the right they
    // are output, summed and shown after the columns; without it they are removed.
    bool payway_columns = false;
    std::vector<std::string> tail;  // column tail after the pay ways, with the right
};

/// The grid keys of a new run's `extra` (unless the request says nocolumns).
struct ListGrid {
    enum class Sorted {
        kNone,
        kFieldNameOrder,  // sortedColumns [{field, name, order}]
        kFieldOrder,      // sortedColumns [{field, order}]
        kAsSent,          // sortedColumns [{field, name, order}], null when the request has no items
    };
    int fixed_left = 2;
    int fixed_left_sm = 2;
    std::optional<bool> allow_sorting;  // no key when unset
    bool sort_by_remote = false;
    Sorted sorted = Sorted::kNone;
    bool sn_only = false;  // first generation: showSn without the fixed columns
};

/// The grid keys of `grid` into `extra`: showSn, the fixed column counts, allowSorting,
/// sortByRemote and sortedColumns as the grid says.
void AddListGridKeys(zucommon::util::JsonObject& extra, const ListGrid& grid,
                     const zucommon::model::RptQueryInput& in);

/// What an argument hook of a list sees.
struct ListArgsFor {
    common::dbutil::Session& db;
    std::string_view user_id;
    const zucommon::model::RptQueryInput& in;
};

/// What the `own_call` hook of a kOwnArguments list gives: the procedure's arguments after the
/// paging five, the column descriptions of a new run, and the row fields shown as 0 (a value the
/// user may not see).
struct ListOwnCall {
    std::vector<RptProcArg> args;
    zucommon::util::JsonArray columns;
    std::vector<std::string> zero_fields;
};

/// What the preparing hook of a first-generation list sees: the caller's copy of the request,
/// which it may change (output fields, order, filters) before the call is built.
struct ListPrepareFor {
    common::dbutil::Session& db;
    std::string_view user_id;
    zucommon::model::RptQueryInput& in;
};

/// What the caller's hook of a list sees: the caller's copy of the list, which it may change
/// (column rights, select mode) before the call is built.
struct ListCallerFor {
    common::dbutil::Session& db;
    std::string_view user_id;
    const zucommon::model::RptQueryInput& in;
    struct ListDef& def;
};

struct ListDef {
    std::string api_name;   // the path without its leading slash: the registry row's name
    std::string procedure;  // of the application schema
    std::string perm_id;    // module whose `rule` the user must hold; empty: a session is enough
    std::string rule = std::string(rule::kGet);
    RptFieldMap columns;
    std::vector<std::string> default_items;  // output items when the request names none
    // Columns this user may not see (money without the amount right): a request that names them
    // in `extra.outitems` or `outfields` does not get them.
    std::vector<std::string> hidden_items;
    std::vector<FilterDecl> filters;
    ListMode mode = ListMode::kReport;

    // ---- output fields: the column map, these page columns of the procedure and (with
    // `payway_fields` or the amount's pay way columns) "_m_<pay way>_m_"; the runner's row keys rptid, ordidx
    // and id always.
    std::vector<std::string> page_columns;
    bool payway_fields = false;
    bool args_every_page = false;  // first generation: @columns, @orderby and filters on every page
    // First generation: a non-empty tag of another form than the server's is errcode 400
    // "无效的请求", before any SQL.
    bool refuse_malformed_tag = false;
    // A non-empty tag of another form than the server's, a special character included, counts as
    // no tag: a new query, and nothing is cleared for it.
    bool malformed_tag_is_none = false;
    // First generation: @orderby is the request's `orderby` as JSON text.
    bool orderby_json = false;
    OutFieldRule unknown_outfields = OutFieldRule::kLeaveOut;
    // The procedure takes @rawoutfields: the SQL column texts of the output items.
    bool pass_rawoutfields = false;
    bool rawoutfields_only_with_items = false;  // not passed when no output item has a column
    std::vector<std::string> raw_carried;       // ids the report carries even when not output
    // The output items are those `extra.outitems` names, also ones the column map lacks (they get
    // no column); the default items only when it names none.
    bool outitems_as_named = false;

    // ---- the call
    bool erp_version = true;
    bool drop_when_finished = false;
    std::string count_column;  // RptQueryCall::count_column
    // The bill lists: the bill period, a tag with offset 0 reads its first page again,
    // "desc"-only sorting, `extra` as JSON, the configured command time-out; in
    // the reply the grid with remote sorting (unless `grid` is set), the offset as sent and a
    // further page without columns and rptcount (unless `first_page_only` is set).
    bool bill_list = false;
    // The same rules one by one, for lists that take only some of them.
    bool keep_tag_on_offset_zero = false;
    bool desc_only_sort = false;
    bool configured_timeout = false;
    bool extra_json = false;
    bool no_extra_json = false;             // a bill list whose procedure takes no `extra`
    ListPeriod period = ListPeriod::kNone;  // bill_list: kBill unless set
    // What the period does to the bounds the client sent beside its date_type.
    ClientBounds client_bounds = ClientBounds::kOpenEndKept;
    // Every column of the map may order the list (else only the output items).
    bool sort_by_any_column = false;
    std::vector<std::string> sort_columns;  // further sortable names of the report table
    // Passes @customer_abbrev_as_name from the setting of that name (the customer column shows
    // the abbreviation).
    bool customer_abbrev_arg = false;
    // The list's own arguments, after the declared filters (configuration, caller, request).
    std::vector<RptProcArg> (*args)(const ListArgsFor&) = nullptr;
    // Arguments the caller worked out before the run, after `args`.
    std::vector<RptProcArg> caller_args;
    // kOwnArguments: the procedure's own arguments and the columns.
    ListOwnCall (*own_call)(const ListArgsFor&) = nullptr;
    // First generation: the list's fixed arguments, after @orderby, with the report's own
    // arguments (from the configuration or the caller, never from the request).
    std::vector<RptProcArg> (*fixed_args)(const ListArgsFor&) = nullptr;
    // First generation: arguments right after the five base ones (the caller's literal flags).
    std::vector<RptProcArg> (*lead_args)(const ListArgsFor&) = nullptr;
    // First generation: the fields the list sorts on and their SQL; empty: each column as "a.<id>".
    std::vector<std::pair<std::string, std::string>> orderby_exprs;
    // First generation: order 1 sorts " asc", -1 " desc", any other order is left out (else the
    // desc-only rule).
    bool asc_desc_sort = false;
    bool first_generation_erp_version = false;  // first generation: @erp_version after @orderby
    // First generation: runs on the caller's copy of the request before the call is built; a value
    // replaces the columns of a new report's reply (null: none).
    std::optional<zucommon::util::Json> (*prepare)(const ListPrepareFor&) = nullptr;
    // Changes the caller's copy of the list (items the user may not see, select mode) before the
    // call is built.
    void (*for_caller)(const ListCallerFor&) = nullptr;
    // Columns offered when the request names none, after the default items.
    std::vector<RptFieldDef> (*more_default_columns)(common::dbutil::Session&) = nullptr;

    // ---- the reply
    ListAmount amount;
    std::vector<ListTotal> totals;
    bool totals_zero_when_empty = false;  // a total of no rows is 0 rather than null
    bool totals_with_rows_only = false;   // first generation: a new run without rows has no total
    std::vector<std::string> tail;        // column tail of a new run, always
    std::optional<ListGrid> grid;
    // A new run with rows has extra.total: the sums of its output columns among `footer_sums`
    // (as the report table holds them) and rptcount.
    bool footer_total = false;
    std::vector<std::string> footer_sums;
    bool offset_as_sent = false;  // extra.offset is the request's, not the runner's page offset
    // Keys a further page leaves out (the first page has them): "columns", "rptcount".
    std::vector<std::string> first_page_only;
    // The report table goes once the last page is read, whatever the keep-reports setting says.
    bool drop_finished_at_once = false;
};

/// The filter definitions of `filters` in the runner's form {param, param_type, id_field, default}.
std::vector<zucommon::util::JsonObject> FilterDefs(const std::vector<FilterDecl>& filters);

/// The whole number the list's call binds for the declared integer filter `param` of `filters`,
/// read from `filter` as the call reads it (the integer cast: a value that is no whole number is
/// 0); nullopt when the call passes none (the member is absent and has no default). A
/// handler that also decides by the member reads it here, so that it reads what the procedure gets.
std::optional<int64_t> FilterInteger(const std::vector<FilterDecl>& filters, std::string_view param,
                                     const zucommon::util::JsonObject& filter);
/// The same for a declared flag: whether the call passes it as true.
bool FilterFlag(const std::vector<FilterDecl>& filters, std::string_view param,
                const zucommon::util::JsonObject& filter);
/// The same for a declared text filter: its text as the call binds it ("" when it passes none).
std::string FilterText(const std::vector<FilterDecl>& filters, std::string_view param,
                       const zucommon::util::JsonObject& filter);

/// The output fields of `in` that `def` offers and `hidden` does not hold (the column map, the
/// page columns, the pay way columns, the runner's row keys); any other name is left out, so that
/// only the list's own names reach the page query.
std::vector<std::string> ListOutFields(const ListDef& def, const std::vector<std::string>& outfields,
                                       const std::vector<std::string>& hidden);

/// The runner's call for `def`, with the output items, order-by columns and default columns that
/// `in` chooses among the columns not hidden (CommonRptQueryListVarsBase with prefix "a."); cuts
/// `in.OutFields` to those the user may see and the list offers (ListOutFields).
RptQueryCall ListCall(const ListDef& def, zucommon::model::RptQueryInput& in, std::string_view user_id);

/// How a page's rows come back: as JSON values (`rows`), or written into the reply's body as
/// they are fetched (`body`, for Reply::Streamed) where the list needs no other look at them.
enum class PageRows { kValues, kBody };

/// One page of a list as the reply carries it.
struct ListPage {
    zucommon::util::Json rows;
    // PageRows::kBody, for a list that allows it: the rows written; `rows` is then empty.
    std::optional<common::dbutil::RowsBody> body;
    zucommon::util::JsonObject extra;
    // The runner's facts of the page, for callers that add to the reply.
    bool reset = false;
    bool finished = false;
    std::string rpttag;
    int64_t count = 0;
};

/// RunList: the list `def` for `user_id`: its right, its amount right, the output-field check,
/// its period, its arguments, the procedure through the report runner, then the rows and `extra`
/// of the reply (paging facts; on a new run the grid keys, rptcount, totals and columns). Throws
/// what the right check, the output-field check, the period rule, the hooks and the runner throw.
/// With PageRows::kBody the rows go into the page's body as they are fetched, with what the list
/// hides or sets in each row done there.
ListPage RunList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in, std::string_view user_id,
                 const ListDef& def, PageRows rows = PageRows::kValues);

/// For tests: true makes every list and report read its rows as values whatever its caller asks,
/// so that one handler's replies can be compared both ways.
void SetPageRowsAsValuesForTest(bool values);
/// The rows a caller asked for, as SetPageRowsAsValuesForTest leaves them.
PageRows PageRowsAsAsked(PageRows asked);

}  // namespace services

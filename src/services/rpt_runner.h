#pragma once

// The paged report runner: every list and report endpoint whose rows a procedure of the
// application schema writes into a result table kxrpt.r<tag> goes through
// MssqlCommonRptQueryList. A list handler only configures it (column map, filters, procedure,
// order-by columns); the runner decides between a new query and a further page, builds and runs
// the procedure call, counts the result table and keeps the registry rpttable up to date.
//
//   services::RptQueryCall call;
//   call.user_id = user;  call.api_name = "brand.list";  call.procedure = "p_brand_list";
//   call.default_columns = vars.definitions;  call.orderby_columns = vars.orderby;
//   call.filter_defs = kBrandFilters;
//   const auto res = services::MssqlCommonRptQueryList(db, in, call);
//   reply data = res.rows, extra = res.extra

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/rows_body.h"
#include "common/dbutil/rowset.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace services {

inline constexpr std::string_view kRptTagSpecialCharsText = "Rpttag不能包含特殊字符";
/// A page or dispose request for a tag that is not one of the caller's own runs.
inline constexpr std::string_view kRptNotOwnText = "报表数据不存在或已过期，请重新查询";

/// One column definition (title, label, notsort, required, styles …), sent whole to clients.
using RptFieldDef = zucommon::util::JsonObject;
/// Column id → definition.
using RptFieldMap = std::map<std::string, RptFieldDef, std::less<>>;

/// One further procedure argument chosen by the handler: a complete argument text such as
/// "@rawoutfields = ?" with the value bound to its mark, or a text without a mark
/// ("@customer_abbrev_as_name=1") and no value. Texts come from code, never from requests.
struct RptProcArg {
    std::string text;
    std::optional<common::dbutil::Value> value;
};

/// How the order-by text is made from the request's `orderby`.
enum class RptOrderbyRule {
    // Items of the order-by columns with order 1 (" asc") or -1 (" desc"); others skipped.
    kAscDesc,
    // Items of the order-by columns; " desc" for -1, nothing for any other order.
    kDescOnly,
};

struct RptQueryResult;

/// One total of a paged report's new run: `expr` over the result table read under the scalar row's
/// `alias` (int1.. gives an integer, float1.. a number; a sum of no rows is 0) and replied as `key`.
/// A `right_bound` total goes only when the run's rights hook keeps it.
struct RptPagedTotal {
    std::string expr;
    std::string alias;
    std::string key;
    bool right_bound = false;
};

/// What a paged report adds to its call.
struct RptPagedCall {
    // Later pages send only the five base items and @extra, the period is worked out on a new run
    // only, and `columns` of a later page is null.
    bool reset_only = false;
    // The run is registered once the items are built (else right after the reset decision).
    bool register_after_items = false;
    // `columns` goes with a new run only: a later page has no such key.
    bool columns_on_reset = false;
    // A new run without rows has no `total`.
    bool total_with_rows_only = false;
    // A new run has no `total` key at all (else an empty object when there are no totals).
    bool no_total = false;
    // @orderby from the request's items on `orderby_columns` (the desc-only rule) instead of the
    // empty text: the grid reports, which number their rows again in that order.
    bool request_orderby = false;
    // Fills the period members of the filter (not for a whole filter sent as JSON).
    std::function<void(zucommon::util::JsonObject& filter)> period;
    // The members `period` writes: it replaces them or reads the client's own itself, so the
    // runner's reading of the filter's days leaves them to it.
    std::vector<std::string> period_keys;
    std::vector<RptPagedTotal> totals;
    // After the rows are read, before any count or total: may strip the rows and columns; false
    // leaves the right-bound totals out. Its failure ends the request before any bookkeeping.
    std::function<bool(RptQueryResult& res)> after_rows;
    // After a new run's registration, before the items are built: may refuse the request.
    std::function<void()> check;
    // Non-empty: @columns names only the outfields among these page columns.
    std::vector<std::string> page_columns;
};

/// Everything a list configures for one run.
struct RptQueryCall {
    std::string user_id;
    std::string api_name;   // the registry row's name: the path without its leading slash
    std::string procedure;  // of the application schema, such as "p_goods_base_newold_list"
    const RptFieldMap* columns = nullptr;
    std::vector<RptFieldDef> default_columns;             // extra.columns when no outfields are named
    std::vector<zucommon::util::JsonObject> filter_defs;  // {param, param_type, id_field, default}
    std::vector<RptProcArg> extra_args;
    std::map<std::string, std::string, std::less<>> orderby_columns;  // column id → SQL text
    bool erp_version = true;                                          // pass @erp_version
    bool drop_when_finished = false;  // the runner drops the result table after the last page
    // A result table that has this column holds one row per group of result rows, and the column
    // that group's row count: the run's count is its sum (else the count of the table's rows).
    std::string count_column;
    // A tag with offset 0 and reset false starts a new query (the general lists); the bill lists
    // read the first page of the existing result again instead.
    bool reset_on_offset_zero = true;
    RptOrderbyRule orderby_rule = RptOrderbyRule::kAscDesc;
    // A non-empty request `extra` goes as "@extra = ?" (JSON text).
    bool pass_extra_json = false;
    int timeout_seconds = 0;  // command time-out of the procedure call; 0: the handle's own

    // The first-generation mode (the lists that ran the report cache themselves): a tag that is
    // not 32 lower-case hex digits counts as none (a new report, as with no tag); offset 0 of a
    // tag reads a page; outfields with other than ASCII letters, digits and "_" are left out and
    // the rest must be `page_columns` (when given); `@columns`, `@orderby` and the filters go with
    // a new report only unless `args_every_page`, `extra_args` on every page; no @erp_version;
    // `extra.offset` is the request's, `columns` null on a later page, `rptcount` on a new report
    // only; the result table is never dropped. `pass_extra_json` holds as in the report mode
    // (`extra` on every page).
    bool first_generation = false;
    std::vector<std::string> page_columns;
    bool args_every_page = false;
    // First generation: @orderby is the request's `orderby` as JSON text ("" when it has none).
    bool orderby_json = false;

    // The own-arguments mode (a list whose procedure takes its own parameters, p_goods_list): the
    // procedure gets @rpttag, @offset, @limit, @reset, @userid and then `extra_args` only, on
    // every page; a tag not of the server's form starts a new run, as no tag does; `extra` holds
    // reset, the request's offset, rpttag, limit and, on a new run, rptcount (columns are the
    // list's); a further page takes its count from the registry; the result table is never
    // dropped.
    bool own_arguments = false;
    // Own-arguments mode, for a list whose runs all share one owner (the open API files every
    // caller's run under one name): a sent tag continues a run only when its registry row names
    // this list and the owner and `owns_run` accepts the run's table (kxrpt.r<tag>), so that a
    // caller never pages another caller's run; any other tag starts a new run and is left alone,
    // and a new run clears only the sent tag's own run, never the owner's other runs. May throw
    // the database's errors.
    std::function<bool(common::dbutil::Session& db, const std::string& table)> owns_run;
    // First generation: arguments that go with the report's own (after @orderby, before the
    // filters) whatever the request holds.
    std::vector<RptProcArg> fixed_args;
    // First-generation mode: arguments that stand right after the five base ones (@rpttag …
    // @userid), such as a caller's literal "@for_select = 1".
    std::vector<RptProcArg> lead_args;
    // First-generation mode: the columns of a new report's reply in place of those the outfields
    // name (null: none), when the list chose them itself.
    std::optional<zucommon::util::Json> reply_columns;

    // The paged report mode (the wholesale and purchase analyses; see RptPagedList).
    bool paged = false;
    RptPagedCall paged_call;

    // The page's rows go from the cursor into RptQueryResult::body as they are fetched (a reply
    // written once, never a row set held whole), each changed by `row_hook` first; `rows` stays
    // empty. Only for a caller that needs no other look at the rows (no after_rows hook). A
    // request is refused with the busy text before any statement when the replies' memory budget
    // is spent, and when its body would take them over it.
    bool rows_body = false;
    common::dbutil::RowsBody::RowHook row_hook;
};

/// The command time-out of a list procedure call: database.command_timeout, 30 s when it is
/// below 1 (list procedures build a report table and may run past the handle's default).
int RptCommandTimeout();

/// What one run gives back.
struct RptQueryResult {
    common::dbutil::RowSet rows;
    std::optional<common::dbutil::RowsBody> body;  // RptQueryCall::rows_body: the rows written
    zucommon::util::JsonObject extra;  // reset, offset, rpttag, limit, columns, rptcount
    bool reset = false;
    std::string rpttag;
    std::string table;  // kxrpt.r<tag>; empty when the procedure failed
    bool finished = false;
    std::optional<int64_t> count;  // rows of the result table; empty when counting failed
};

/// The runner's failure when rows and paging facts were already read (counting failed): the
/// result travels with the error so that a handler may still use it.
class RptCountError : public zucommon::util::Error {
public:
    RptCountError(const zucommon::util::Error& cause, RptQueryResult partial);
    const RptQueryResult& partial() const { return partial_; }

private:
    RptQueryResult partial_;
};

/// Whether a client's tag holds no special character: only ASCII letters, digits and underscores,
/// of any length (the empty tag passes).
bool IsValidRptTag(std::string_view tag);
/// Throws Error "Rpttag不能包含特殊字符" unless IsValidRptTag.
void CheckRptTag(std::string_view tag);
/// The one reading of a client's tag: the tag itself when it has the server's form
/// (IsServerRptTag), the only form that is looked up; else empty, a tag that names no run,
/// whatever its length. Throws Error "Rpttag不能包含特殊字符" (CheckRptTag) for a special character.
std::string RptSentTag(std::string_view tag);
/// Whether `tag` has the form of the tags the server makes: 32 lower-case hexadecimal digits.
bool IsServerRptTag(std::string_view tag);
/// Whether `tag` is 32 hexadecimal digits of either case.
bool IsHexRptTag(std::string_view tag);

/// The `@columns` text of `outfields`: each id as a double-quoted identifier joined by ",".
std::string RptColumnsText(const std::vector<std::string>& outfields);
/// The `@orderby` text of the request's items under `rule`.
std::string RptOrderbyText(const std::vector<zucommon::model::RptQueryInputOrderby>& items,
                           const std::map<std::string, std::string, std::less<>>& orderby_columns,
                           RptOrderbyRule rule);

/// Whether the request starts a new query (a reset) rather than reading a further page: `reset`
/// set, no tag, or (unless the call keeps reading on offset 0) an offset of 0 or less.
bool RptStartsNewQuery(const zucommon::model::RptQueryInput& in, const RptQueryCall& call);

/// The run a list call reads.
struct RptRun {
    std::string rpttag;
    std::optional<int64_t> count;  // rows of the result table, for a further page
};

/// The statement that ends the run a new query replaces, bound to (sent tag, user, sent tag):
/// p_clearrptdata for the tag sent when the registry names the user as its owner (the procedure
/// spares a run read in the last 10 seconds). No other run is touched.
std::string RptClearSentRunSql();
/// Runs RptClearSentRunSql in the background for a tag of the server's form (any other names no
/// run, and nothing is cleared); its failure is dropped (the cleaning job ends that run).
void RptClearSentRun(common::dbutil::Db& db, std::string_view sent_tag, std::string_view user_id);

/// RptOpenRun: with `reset` a new run: a new tag is registered for `api_name` and the caller, and
/// the run of the sent `tag` (when it has the server's form and is the caller's) is cleared in the
/// background (RptClearSentRun); else the caller's own run `tag` with its row count. Throws Error
/// kRptNotOwnText for a run that is not the caller's, and database errors. `tag` must have passed
/// CheckRptTag. `count_column`: the call's (RptQueryCall::count_column), which counts the run
/// until its count is written.
RptRun RptOpenRun(common::dbutil::Db& db, std::string_view tag, bool reset, std::string_view user_id,
                  std::string_view api_name, std::string_view count_column = {});

/// IsOwnRun: the registry row of `tag` names `user_id`; false without a look-up for a tag that is
/// not 32 hexadecimal digits. Throws DbError.
bool IsOwnRun(common::dbutil::Session& db, std::string_view tag, std::string_view user_id);

/// CheckOwnRun: throws Error kRptNotOwnText unless the registry row of `tag` names `user_id`, so
/// that the tables of another user's run (its pages, details and drill-downs) are never read.
/// `tag` must have passed CheckRptTag. Throws DbError.
void CheckOwnRun(common::dbutil::Session& db, std::string_view tag, std::string_view user_id);

/// RptTouchRun: writes the run's row count and access time into the registry in the background;
/// with `drop` the result table goes afterwards. A new run gives the space its table takes
/// (RptRunBytes), which goes into the registry and counts against the kept runs' budget
/// (services/rpt_space.h).
void RptTouchRun(common::dbutil::Db& db, std::string tag, std::string table, int64_t count, bool drop,
                 std::optional<int64_t> bytes = std::nullopt);

/// WarmListRun: the statements of a new query of list procedure `procedure` (as the runner names
/// it) on `tx`, which the caller rolls back: the registry row of a fresh tag, the procedure with
/// the runner's own arguments for no user and the others as the last call a client made of it gave
/// them (its record, its filters: as a client calls it), the count of its table and the registry
/// update. Run on a connection before it serves, it leaves there what a first call of the list
/// parses and plans, and nothing in the database. A failing step ends it (so does a transaction the server
/// ended); it throws nothing. An unsafe name does nothing. `timeout_seconds` bounds the procedure's call (0:
/// no bound).
void WarmListRun(common::dbutil::Session& tx, std::string_view procedure, int timeout_seconds = 0);

/// While one lives on a thread, the list runs made there (MssqlCommonRptQueryList) note the filters
/// their lists declare, so that a walk over the routes knows what each list filters by. Not for
/// serving: nothing installs one outside tests.
class ListFilterTrace {
public:
    ListFilterTrace();
    ~ListFilterTrace();
    ListFilterTrace(const ListFilterTrace&) = delete;
    ListFilterTrace& operator=(const ListFilterTrace&) = delete;

    /// The runs noted so far.
    size_t runs() const { return runs_; }
    /// The declarations of their filters ({param, param_type, key …}), in order, each member once.
    const std::vector<zucommon::util::JsonObject>& filters() const { return filters_; }

    /// The members a period rule replaced in those runs, each with the rule in words.
    const std::map<std::string, std::string>& replaced() const { return replaced_; }

    /// The trace of this thread, or nullptr.
    static ListFilterTrace* Current();
    void Note(const std::vector<zucommon::util::JsonObject>& defs);
    void NoteReplaced(const std::string& key, std::string_view rule) { replaced_[key] = std::string(rule); }

private:
    ListFilterTrace* previous_;
    size_t runs_ = 0;
    std::vector<zucommon::util::JsonObject> filters_;
    std::map<std::string, std::string> replaced_;
};

/// MssqlCommonRptQueryList: one page of a list procedure. Throws Error "Rpttag不能包含特殊字符"
/// before any statement for a bad tag, kRptNotOwnText for a further page of a run that is not the
/// caller's, the database's error when registering, filling id tables or running the procedure
/// fails (rolled back), and RptCountError when counting fails. Starts up to two background tasks
/// (clearing the client's previous run, registry bookkeeping with the optional drop). Arguments
/// that the installed procedure does not declare (SQL Server error 8145) are left out and the call
/// is made once more.
RptQueryResult MssqlCommonRptQueryList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                                       const RptQueryCall& call);

/// RptPagedList (RptQueryCall::paged): one page of a paged report. A tag of 32 hexadecimal
/// digits that is one of the caller's runs continues it; any other tag, none, `reset`, or another
/// user's run starts a new run (a new tag registered under `api_name`; the caller's own run of the
/// sent tag is cleared in the background through p_clearrptdata). The call is "exec <procedure>"
/// with @rpttag, @offset, @limit (20 for 0), @reset, @userid, @columns (the outfields as quoted
/// identifiers), @orderby (empty), [@erp_version], `fixed_args`, the filters (or @filter with
/// `one_filter`) after the period hook, and @extra; it runs under `timeout_seconds`, and is made
/// once more without arguments the procedure lacks unless it sends @filter; `extra_args` follow on
/// every page. `extra` holds reset, the
/// request's offset, rpttag, limit, columns (unless nocolumns; the map's entries of the outfields, null when
/// none is known, the defaults without outfields) and, on a new run, rptcount and total (none
/// without totals). Throws the
/// database's errors and what the hooks throw.
RptQueryResult RptPagedList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                            const RptQueryCall& call);

/// The side tables a run may keep beside kxrpt.r<tag> (r<tag>_tmp, rr<tag>_tmp, r<tag>_tmp1,
/// rr<tag>_tmp1, r<tag>_tmp2, rr<tag>_tmp2), the names that p_clearrptdata and the cleaning job
/// remove with the run.
std::vector<std::string> RptSideTableNames(std::string_view tag);

/// RptTableDisposeBase: drops kxrpt.r<tag> when it exists and the registry says the run is the
/// user's; a run of another user, or one the registry no longer has, is left alone. Throws Error
/// "Rpttag不能包含特殊字符" for a bad tag (before any statement) and database errors.
void RptTableDisposeBase(common::dbutil::Session& db, std::string_view user_id, std::string_view tag);

}  // namespace services

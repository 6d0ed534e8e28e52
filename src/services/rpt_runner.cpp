#include "services/rpt_runner.h"

#include <algorithm>
#include <boost/json/parser.hpp>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/database_facts.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/text_util.h"
#include "services/data_rights.h"
#include "services/rpt_space.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

using common::dbutil::Value;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr int64_t kDefaultLimit = 20;

// The procedures take @offset and @limit as int: a value beyond that range is held at its end, so
// that a huge offset reads past the last row and a huge limit reads every row (a negative limit
// keeps meaning every row).
int64_t WithinInt(int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

zucommon::model::RptQueryInput WithinProcedureRange(const zucommon::model::RptQueryInput& request) {
    zucommon::model::RptQueryInput in = request;
    in.Offset = WithinInt(in.Offset);
    in.Limit = WithinInt(in.Limit);
    return in;
}

void LogBackgroundError(std::string_view what, std::string_view tag, const std::exception& e) {
    JsonObject fields;
    fields["rpttag"] = tag;
    fields["error"] = e.what();
    zucommon::util::MainLog().Error(what, fields);
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// The registry owner of a run, trimmed (the column is fixed-width on some installations).
bool SameUser(std::string_view stored, std::string_view user_id) {
    return zucommon::util::TrimBlanks(stored) == zucommon::util::TrimBlanks(user_id);
}

// SQL Server's error for a named argument that the procedure does not declare.
constexpr int kNotAParameter = 8145;

// The parameter name of an argument text: "@name = ?" or "@name=1".
std::string ArgName(std::string_view text) {
    size_t end = 1;
    while (end < text.size() && text[end] != ' ' && text[end] != '=')
        ++end;
    return common::dbutil::ToLowerAscii(text.substr(0, end));
}

// A parameter named twice fails the call: the last argument of a parameter stands. The server's
// own arguments follow the filters, so a bound the server worked out (the period of a date range)
// stands over the filter's own member of that bound.
common::dbutil::Statement ProcStatement(std::string_view procedure, const std::vector<RptProcArg>& args,
                                        int timeout_seconds) {
    common::dbutil::Statement st;
    st.sql = "exec " + common::dbutil::FullFuncName(procedure) + " ";
    std::set<std::string> named;
    std::vector<const RptProcArg*> kept;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        if (named.insert(ArgName(it->text)).second) kept.push_back(&*it);
    std::reverse(kept.begin(), kept.end());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) st.sql += ',';
        st.sql += kept[i]->text;
        if (kept[i]->value) st.args.push_back(*kept[i]->value);
    }
    st.timeout_seconds = timeout_seconds;
    return st;
}

// The parameters the procedure declares, lower-cased; empty when it has none or is not there.
std::set<std::string> DeclaredParameters(common::dbutil::Session& db, std::string_view procedure) {
    const auto rows = db.Query("select name from sys.all_parameters where object_id = object_id(?)",
                               common::dbutil::FullFuncName(procedure));
    std::set<std::string> declared;
    for (const auto& row : rows)
        declared.insert(common::dbutil::ToLowerAscii(row.Text("name")));
    return declared;
}

// The parameters of the procedures, kept per database (Session::DatabaseId) from the first call
// of each: a procedure is installed before the server serves.
common::dbutil::DatabaseFacts<std::set<std::string>>& Known() {
    static common::dbutil::DatabaseFacts<std::set<std::string>> known;
    return known;
}

std::vector<RptProcArg> DeclaredOnly(const std::vector<RptProcArg>& args,
                                     const std::set<std::string>& declared) {
    std::vector<RptProcArg> kept;
    for (const RptProcArg& arg : args)
        if (declared.contains(ArgName(arg.text))) kept.push_back(arg);
    return kept;
}

// Runs `st`; with a sink, the rows of its first result go there as they are fetched.
common::dbutil::Result RunStatement(common::dbutil::Session& db, const common::dbutil::Statement& st,
                                    common::dbutil::RowSink* sink) {
    return sink != nullptr ? common::dbutil::RunInto(db, st, *sink) : db.Run(st);
}

// Runs the list procedure. A list may declare filters or arguments that an installed procedure
// (an older text, or one of another ERP generation) lacks: those are left out, never a failing
// call. On a database the session names, the procedure's parameters are read once and the call
// names only those; elsewhere a call the server refuses for such an argument is made once more
// without it.
common::dbutil::Result CallListProcedure(common::dbutil::Session& db, std::string_view procedure,
                                         const std::vector<RptProcArg>& args, int timeout_seconds,
                                         common::dbutil::RowSink* sink = nullptr) {
    const uint64_t database = db.DatabaseId();
    if (database != 0) {
        const auto declared = Known().Get(db, procedure, [&] { return DeclaredParameters(db, procedure); });
        if (!declared.empty()) {
            try {
                return RunStatement(db, ProcStatement(procedure, DeclaredOnly(args, declared), timeout_seconds),
                                    sink);
            } catch (const common::dbutil::DbError& e) {
                // The procedure was installed anew since: read its parameters again.
                if (e.native_error() != kNotAParameter) throw;
                Known().Forget(db, procedure);
            }
        }
    }
    try {
        return RunStatement(db, ProcStatement(procedure, args, timeout_seconds), sink);
    } catch (const common::dbutil::DbError& e) {
        if (e.native_error() != kNotAParameter) throw;
        const std::set<std::string> declared = DeclaredParameters(db, procedure);
        std::vector<RptProcArg> kept = DeclaredOnly(args, declared);
        if (declared.empty() || kept.size() == args.size()) throw;
        return RunStatement(db, ProcStatement(procedure, kept, timeout_seconds), sink);
    }
}

// The lists whose every call names one record, and which refuse a call without it ("缺少…参数"):
// a new query names one that no row holds (the run's fresh tag), so that it runs the statements
// a call runs, each of which takes the record as a parameter, and raises nothing.
struct NamedRecordList {
    std::string_view procedure;
    std::string_view parameter;
};
constexpr NamedRecordList kNamedRecordLists[] = {
    {"p_customer_receivable_detail_list", "@customer_id = ?"},
};

// The runner's own arguments of a new query, which a connection's warm-up gives every list
// (WarmListRun), and the record of a list that names one.
bool WarmUpGives(std::string_view procedure, const std::string& parameter) {
    static const std::set<std::string, std::less<>> kGiven = {"@rpttag", "@offset",  "@limit",  "@reset",
                                                              "@userid", "@columns", "@orderby"};
    if (kGiven.contains(parameter)) return true;
    return std::any_of(std::begin(kNamedRecordLists), std::end(kNamedRecordLists),
                       [&](const NamedRecordList& list) {
                           return list.procedure == procedure && ArgName(list.parameter) == parameter;
                       });
}

// The arguments beyond WarmUpGives of the last call a client made of each list: a warm-up makes
// its new query as that call did (a list of one goods' detail with its goods, a list with its
// filters), never one the list refuses or one no client makes. A call that named an id table of
// its own transaction (a list filter) cannot be made again: its list is not warmed until a client
// calls it without one. Bounded, as the names are the route table's.
class ClientCalls {
public:
    void Note(std::string_view procedure, const std::vector<RptProcArg>& args) {
        std::optional<std::vector<RptProcArg>> more(std::in_place);
        for (const RptProcArg& arg : args) {
            if (WarmUpGives(procedure, ArgName(arg.text))) continue;
            if (arg.value && arg.value->kind() == Value::Kind::kText && arg.value->text().starts_with("##")) {
                more.reset();
                break;
            }
            more->push_back(arg);
        }
        // Counted for the warm-ups; one a new instance makes knowing the name alone only when
        // the clients called it with nothing more.
        common::dbutil::NoteProcedureCall(procedure, !more || !more->empty());
        std::lock_guard lock(mu_);
        if (const auto it = last_.find(procedure); it != last_.end()) {
            it->second = std::move(more);
        } else if (last_.size() < kMost && common::dbutil::IsSafeObjectName(procedure)) {
            last_.emplace(std::string(procedure), std::move(more));
        }
    }
    // The arguments to give beyond WarmUpGives; nullopt when the list cannot be called as its
    // clients call it. A list no client called here (one the instance before named) is called
    // with WarmUpGives alone.
    std::optional<std::vector<RptProcArg>> Last(std::string_view procedure) const {
        std::lock_guard lock(mu_);
        const auto it = last_.find(procedure);
        return it == last_.end() ? std::vector<RptProcArg>() : it->second;
    }

private:
    static constexpr std::size_t kMost = 512;
    mutable std::mutex mu_;
    std::map<std::string, std::optional<std::vector<RptProcArg>>, std::less<>> last_;
};

ClientCalls& LastClientCalls() {
    static ClientCalls calls;
    return calls;
}

// The call of a request, noted for the warm-ups.
common::dbutil::Result RunListProcedure(common::dbutil::Session& db, std::string_view procedure,
                                        const std::vector<RptProcArg>& args, int timeout_seconds,
                                        common::dbutil::RowSink* sink = nullptr) {
    LastClientCalls().Note(procedure, args);
    return CallListProcedure(db, procedure, args, timeout_seconds, sink);
}

// Reads a further page of a run. A run whose table has gone (dropped with its last page, or by
// the cleaning job) answers as an expired run, not with the database's text about a missing table.
template <class Read>
auto ReadRunPage(common::dbutil::Session& db, const std::string& tag, Read&& read) {
    try {
        return read();
    } catch (const common::dbutil::DbError&) {
        if (!db.QueryScalar("select object_id(?, 'U')", common::dbutil::RptDataTableName(tag)))
            throw Error(std::string(kRptNotOwnText));
        throw;
    }
}

// The space a new run's table takes, as its first page shows it (RptRunBytes).
// The table holds a row's values, not the names its JSON repeats in every row.
size_t NameBytes(const Json& row) {
    size_t n = 0;
    if (row.is_object())
        for (const auto& member : row.as_object())
            n += member.key().size() + 4;  // "name":, and the comma
    return n;
}

int64_t NewRunBytes(const RptQueryResult& res, int64_t count) {
    if (res.body) {
        const std::string& text = res.body->Text();
        const size_t rows = res.body->RowCount();
        // Every row has the first row's names.
        size_t names = 0;
        if (const size_t at = text.find('{', 1); rows > 0 && at != std::string::npos) {
            boost::json::parser first;
            boost::system::error_code ec;
            first.write_some(text.data() + at, text.size() - at, ec);
            try {
                if (!ec) names = NameBytes(first.release()) * rows;
            } catch (const std::exception&) {
                // not one whole row: the names stay counted
            }
        }
        return RptRunBytes(text.size() > names ? text.size() - names : text.size(), rows, count);
    }
    // A sample of the rows tells a row's size as well as all of them.
    const size_t sample = std::min<size_t>(res.rows.size(), 200);
    std::string text;
    size_t names = 0;
    for (size_t i = 0; i < sample; ++i) {
        zucommon::util::AppendJson(text, res.rows[i]);
        names += NameBytes(res.rows[i]);
    }
    return RptRunBytes(text.size() > names ? text.size() - names : text.size(), sample, count);
}

// The body a call's rows are written into (RptQueryCall::rows_body), made before any statement so
// that a request the replies' budget has no room for is refused before it runs anything.
std::optional<common::dbutil::RowsBody> BodyFor(const RptQueryCall& call) {
    std::optional<common::dbutil::RowsBody> body;
    if (!call.rows_body) return body;
    body.emplace();
    body->SetRowHook(call.row_hook);
    return body;
}

// Reads the page's rows with `run` (which runs the page's statement with the given sink): into
// the result's body as they are fetched, or as values.
template <class Run>
void ReadPageRows(RptQueryResult& res, Run&& run) {
    if (res.body) {
        run(&*res.body);
        res.body->Finish();
        // The hook may name what the caller holds only for the call.
        res.body->SetRowHook({});
    } else {
        res.rows = common::dbutil::BaseSQLRows2JsonArray(run(nullptr).First());
    }
}

}  // namespace

namespace {

// A count's failure travels as a plain error: the database's own words (a table that is gone, in
// the engine's phrasing) go to its detail, for the log only, as the reply path keeps them there.
Error CountFailure(const Error& cause) {
    constexpr int kRaisedErrorNumber = 50000;  // raiserror with a text of the application's own
    const auto* db_error = dynamic_cast<const common::dbutil::DbError*>(&cause);
    if (db_error == nullptr || db_error->native_error() == kRaisedErrorNumber) return cause;
    return Error("数据库访问失败", cause.code(), std::string(cause.what()) + ": " + cause.detail());
}

// The run's row count as text: the rows of its table, or the sum of the count column when the
// table has it (a run kept by groups of rows).
std::optional<std::string> CountRun(common::dbutil::Session& db, const std::string& table,
                                    std::string_view count_column) {
    const auto [schema, name] = common::dbutil::SplitTableName(table);
    if (!count_column.empty() && common::dbutil::ExistColumn(db, schema, name, count_column))
        return db.QueryScalar("select isnull(sum(" + common::dbutil::QuoteIdent(std::string(count_column)) +
                              "), 0) from " + table);
    return db.QueryScalar("select count(*) from " + table);
}

}  // namespace

RptCountError::RptCountError(const Error& cause, RptQueryResult partial)
    : Error(CountFailure(cause)), partial_(std::move(partial)) {}

bool IsServerRptTag(std::string_view tag) {
    if (tag.size() != 32) return false;
    for (const char c : tag)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsHexRptTag(std::string_view tag) {
    if (tag.size() != 32) return false;
    for (const char c : tag)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool IsValidRptTag(std::string_view tag) {
    for (const char c : tag) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

void CheckRptTag(std::string_view tag) {
    if (!IsValidRptTag(tag)) throw Error(std::string(kRptTagSpecialCharsText));
}

std::string RptSentTag(std::string_view tag) {
    CheckRptTag(tag);
    return IsServerRptTag(tag) ? std::string(tag) : std::string();
}

int RptCommandTimeout() {
    const int64_t timeout = common::config::ReadConfig().database.command_timeout;
    return timeout < 1 ? 30 : static_cast<int>(timeout);
}

std::string RptColumnsText(const std::vector<std::string>& outfields) {
    std::string out;
    for (size_t i = 0; i < outfields.size(); ++i) {
        if (i > 0) out += ',';
        out += common::dbutil::QuoteIdent(outfields[i]);
    }
    return out;
}

std::string RptOrderbyText(const std::vector<zucommon::model::RptQueryInputOrderby>& items,
                           const std::map<std::string, std::string, std::less<>>& orderby_columns,
                           RptOrderbyRule rule) {
    std::vector<std::string> parts;
    for (const auto& item : items) {
        const auto it = orderby_columns.find(item.Field);
        if (it == orderby_columns.end()) continue;
        if (rule == RptOrderbyRule::kAscDesc) {
            if (item.Order == 1) {
                parts.push_back(it->second + " asc");
            } else if (item.Order == -1) {
                parts.push_back(it->second + " desc");
            }
        } else {
            parts.push_back(item.Order == -1 ? it->second + " desc" : it->second);
        }
    }
    return Join(parts, ",");
}

bool RptStartsNewQuery(const zucommon::model::RptQueryInput& in, const RptQueryCall& call) {
    return in.Reset || in.RptTag.empty() || (call.reset_on_offset_zero && in.Offset <= 0);
}

namespace {

// The reply's columns: the named output fields found in the column map, else the defaults.
JsonArray RptReplyColumns(const std::vector<std::string>& outfields, const RptQueryCall& call) {
    JsonArray columns;
    if (outfields.empty()) {
        for (const RptFieldDef& def : call.default_columns)
            columns.push_back(def);
    } else if (call.columns != nullptr) {
        for (const std::string& id : outfields)
            if (const auto it = call.columns->find(id); it != call.columns->end())
                columns.push_back(it->second);
    }
    return columns;
}

// The five arguments every list procedure takes first.
std::vector<RptProcArg> PagingArgs(const std::string& tag, int64_t offset, int64_t limit, bool reset,
                                   const std::string& user_id) {
    return {{"@rpttag = ?", Value(tag)},
            {"@offset = ?", Value(offset)},
            {"@limit = ?", Value(limit)},
            {"@reset = ?", Value(reset)},
            {"@userid = ?", Value(user_id)}};
}

// The filters: one argument per declared filter (id lists through id tables). No list procedure
// takes the whole filter as one JSON text, so a request asking for it (`one_filter`) has its
// filter read member by member, as without it.
void AppendFilterArgs(const zucommon::model::RptQueryInput& in, const RptQueryCall& call,
                      std::vector<RptProcArg>& args, common::dbutil::IdsTables& id_tables) {
    auto params = common::dbutil::SQLBuildFilterParams(&in.Filter, call.filter_defs, "@");
    for (size_t i = 0; i < params.conditions.size(); ++i)
        args.push_back({std::move(params.conditions[i]), std::move(params.values[i].value)});
    id_tables = std::move(params.tables);
}

void AppendExtraArg(const zucommon::model::RptQueryInput& in, const RptQueryCall& call,
                    std::vector<RptProcArg>& args) {
    if (call.pass_extra_json && !in.Extra.empty())
        args.push_back({"@extra = ?", Value(zucommon::util::ToJson(in.Extra))});
}

// A name that may stand in @columns as it is: ASCII letters, digits and underscores.
bool IsPlainName(std::string_view name) {
    return !name.empty() && IsValidRptTag(name);
}

// The request's order as the client sent it, as JSON text; "" for none.
std::string OrderbyJson(const std::vector<zucommon::model::RptQueryInputOrderby>& items) {
    if (items.empty()) return {};
    JsonArray list;
    for (const auto& item : items) {
        JsonObject o;
        o["field"] = item.Field;
        o["name"] = item.Name;
        o["order"] = item.Order;
        list.push_back(std::move(o));
    }
    return zucommon::util::ToJson(Json(std::move(list)));
}

// The first-generation mode of MssqlCommonRptQueryList (see RptQueryCall::first_generation).
RptQueryResult FirstGenerationList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                                   const RptQueryCall& call) {
    // Only a tag of the server's own form names a report; any other starts a new one, as no tag
    // does.
    const std::string sent_tag = RptSentTag(in.RptTag);
    if (!common::dbutil::IsSafeObjectName(call.procedure))
        throw Error("invalid list procedure name: " + call.procedure);
    std::optional<common::dbutil::RowsBody> body = BodyFor(call);
    const bool reset = in.Reset || sent_tag.empty();
    const int64_t limit = in.Limit == 0 ? kDefaultLimit : in.Limit;
    const bool report_args = reset || call.args_every_page;

    std::vector<std::string> outfields;
    if (report_args) {
        for (const std::string& field : in.OutFields)
            if (IsPlainName(field)) outfields.push_back(field);
        // The fields become column names of the page query: one the page lacks is left out.
        if (!call.page_columns.empty())
            std::erase_if(outfields, [&](const std::string& f) {
                return std::find(call.page_columns.begin(), call.page_columns.end(), f) ==
                       call.page_columns.end();
            });
    }
    const std::string rpttable = common::dbutil::FullTableName("rpttable");

    RptQueryResult res;
    res.reset = reset;
    res.body = std::move(body);
    if (reset) {
        res.rpttag = RptOpenRun(db, sent_tag, true, call.user_id, call.api_name).rpttag;
    } else {
        res.rpttag = sent_tag;
        CheckOwnRun(db, res.rpttag, call.user_id);
    }
    res.table = common::dbutil::RptDataTableName(res.rpttag);

    std::vector<RptProcArg> args = PagingArgs(res.rpttag, in.Offset, limit, reset, call.user_id);
    args.insert(args.end(), call.lead_args.begin(), call.lead_args.end());
    Json columns;  // null unless a new report names known columns or none
    common::dbutil::IdsTables id_tables;
    if (report_args) {
        args.push_back({"@columns = ?", Value(RptColumnsText(outfields))});
        args.push_back(
            {"@orderby = ?",
             Value(call.orderby_json ? OrderbyJson(in.Orderby)
                                     : RptOrderbyText(in.Orderby, call.orderby_columns, call.orderby_rule))});
        if (call.erp_version) args.push_back({"@erp_version = ?", Value(common::dbutil::GetErpVersion())});
        args.insert(args.end(), call.fixed_args.begin(), call.fixed_args.end());
        AppendFilterArgs(in, call, args, id_tables);
    }
    AppendExtraArg(in, call, args);
    if (reset && call.reply_columns) {
        columns = *call.reply_columns;
    } else if (reset) {
        JsonArray list = RptReplyColumns(in.OutFields, call);
        if (!list.empty()) columns = std::move(list);
    }
    args.insert(args.end(), call.extra_args.begin(), call.extra_args.end());

    const int timeout = RptCommandTimeout();
    const auto run_page = [&] {
        if (!id_tables.empty()) {
            auto tx = db.Begin();
            common::dbutil::SQLFillFilterParamsTables(*tx, id_tables);
            ReadPageRows(res, [&](common::dbutil::RowSink* sink) {
                return RunListProcedure(*tx, call.procedure, args, timeout, sink);
            });
            tx->Commit();
        } else {
            ReadPageRows(res, [&](common::dbutil::RowSink* sink) {
                return RunListProcedure(db, call.procedure, args, timeout, sink);
            });
        }
    };
    if (reset)
        run_page();
    else
        ReadRunPage(db, res.rpttag, run_page);

    res.extra["reset"] = reset;
    res.extra["offset"] = in.Offset;
    res.extra["rpttag"] = res.rpttag;
    res.extra["limit"] = limit;
    if (!in.NoColumns) res.extra["columns"] = std::move(columns);

    if (reset) {
        try {
            const auto n = db.QueryScalar("select count(*) from " + res.table);
            res.count = n ? common::dbutil::ParseInt(*n).value_or(0) : 0;
        } catch (const Error& e) {
            throw RptCountError(e, std::move(res));
        }
        res.extra["rptcount"] = *res.count;
        res.finished = limit < 0 || limit >= *res.count;
        RptTouchRun(db, res.rpttag, res.table, *res.count, /*drop=*/false, NewRunBytes(res, *res.count));
    } else {
        RptRunPaged(res.rpttag);
        common::dbutil::RunDbBackground([&db, rpttable, tag = res.rpttag] {
            try {
                db.Exec("update " + rpttable + " set accessed_at = getdate() where id = ?", tag);
            } catch (const std::exception& e) {
                LogBackgroundError("更新报表登记失败", tag, e);
            }
        });
    }
    return res;
}

// A new run's registry row (a row of that id is replaced).
void RegisterRun(common::dbutil::Session& db, const std::string& tag, const std::string& api_name,
                 const std::string& user_id) {
    RptHoldRun(tag);
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    db.Exec("delete from " + rpttable + " where id = ?;insert into " + rpttable +
                " (id,name,cuserid) values (?,?,?)",
            tag, tag, api_name, user_id);
}

// The run a client replaces goes in the background, unless it was read in the last seconds
// (p_clearrptdata's own rule). The caller has checked that the run is the client's.
void ClearRunInBackground(common::dbutil::Db& db, const std::string& tag) {
    common::dbutil::RunDbBackground([&db, tag] {
        try {
            db.Exec("exec " + common::dbutil::FullFuncName("p_clearrptdata") + " @rptid = ?", tag);
        } catch (const std::exception& e) {
            LogBackgroundError("清除报表数据失败", tag, e);
        }
    });
}

// A run of a list whose runs share one owner (RptQueryCall::owns_run): its registry row names the
// list and the owner and the list accepts its table. Its row count, or none when it is no such run.
std::optional<int64_t> SharedRunCount(common::dbutil::Db& db, const std::string& tag,
                                      const RptQueryCall& call) {
    RptHoldRun(tag);
    const auto rows = db.Query(
        "select cuserid, name, rptcount from " + common::dbutil::FullTableName("rpttable") + " where id = ?",
        tag);
    if (rows.empty() || !SameUser(rows[0].Text("cuserid"), call.user_id) ||
        zucommon::util::TrimBlanks(rows[0].Text("name")) != call.api_name)
        return std::nullopt;
    const std::string table = common::dbutil::RptDataTableName(tag);
    if (!call.owns_run(db, table)) return std::nullopt;
    const int64_t count = rows[0].Int("rptcount");
    if (count > 0) return count;
    const auto n = db.QueryScalar("select count(*) from " + table);
    return n ? common::dbutil::ParseInt(*n).value_or(0) : 0;
}

// The own-arguments mode of MssqlCommonRptQueryList (see RptQueryCall::own_arguments).
RptQueryResult OwnArgumentsList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                                const RptQueryCall& call) {
    if (!common::dbutil::IsSafeObjectName(call.procedure))
        throw Error("invalid list procedure name: " + call.procedure);
    // Only a tag the server made counts; a further page is read only by the user whose run it is.
    const std::string sent_tag = IsServerRptTag(in.RptTag) ? in.RptTag : std::string();
    std::optional<common::dbutil::RowsBody> body = BodyFor(call);
    bool reset = in.Reset || sent_tag.empty();
    const int64_t limit = in.Limit == 0 ? kDefaultLimit : in.Limit;
    RptRun run;
    if (call.owns_run) {
        // Many callers share the owner: a tag that is not this caller's run starts a new run and
        // is left alone, and a new run clears only the caller's own earlier one.
        const auto count = sent_tag.empty() ? std::nullopt : SharedRunCount(db, sent_tag, call);
        reset = reset || !count;
        if (reset) {
            if (count) ClearRunInBackground(db, sent_tag);
            run.rpttag = zucommon::util::NewUUID(true);
            RegisterRun(db, run.rpttag, call.api_name, call.user_id);
        } else {
            run.rpttag = sent_tag;
            run.count = count;
        }
    } else {
        run = RptOpenRun(db, sent_tag, reset, call.user_id, call.api_name, call.count_column);
    }

    RptQueryResult res;
    res.reset = reset;
    res.body = std::move(body);
    res.rpttag = std::move(run.rpttag);
    res.table = common::dbutil::RptDataTableName(res.rpttag);
    std::vector<RptProcArg> args = PagingArgs(res.rpttag, in.Offset, limit, reset, call.user_id);
    args.insert(args.end(), call.extra_args.begin(), call.extra_args.end());
    ReadPageRows(res, [&](common::dbutil::RowSink* sink) {
        const auto read = [&] { return RunListProcedure(db, call.procedure, args, call.timeout_seconds, sink); };
        return reset ? read() : ReadRunPage(db, res.rpttag, read);
    });

    res.extra["reset"] = reset;
    res.extra["offset"] = in.Offset;
    res.extra["rpttag"] = res.rpttag;
    res.extra["limit"] = limit;
    int64_t count = run.count.value_or(0);
    if (reset) {
        try {
            const auto n = db.QueryScalar("select count(*) from " + res.table);
            count = n ? common::dbutil::ParseInt(*n).value_or(0) : 0;
        } catch (const Error& e) {
            throw RptCountError(e, std::move(res));
        }
        res.extra["rptcount"] = count;
    }
    res.count = count;
    res.finished = limit < 0 || in.Offset + limit >= count;
    RptTouchRun(db, res.rpttag, res.table, count, /*drop=*/false,
                reset ? std::optional<int64_t>(NewRunBytes(res, count)) : std::nullopt);
    return res;
}

}  // namespace

std::string RptClearSentRunSql() {
    // Only the caller's own run: a tag of another user's run is left alone. p_clearrptdata itself
    // spares a run read in the last seconds, which another view of the list may still be paging.
    return "if exists (select 1 from " + common::dbutil::FullTableName("rpttable") +
           " where id = ? and cuserid = ?) exec " + common::dbutil::FullFuncName("p_clearrptdata") +
           " @rptid = ?";
}

void RptClearSentRun(common::dbutil::Db& db, std::string_view sent_tag, std::string_view user_id) {
    if (!IsServerRptTag(sent_tag)) return;
    common::dbutil::RunDbBackground(
        [&db, args = std::vector<Value>{Value(std::string(sent_tag)), Value(std::string(user_id)),
                                        Value(std::string(sent_tag))}] {
            try {
                db.Exec(RptClearSentRunSql(), args);
            } catch (const std::exception&) {
                // A run that cannot be cleared now goes with the cleaning job.
            }
        });
}

bool IsOwnRun(common::dbutil::Session& db, std::string_view tag, std::string_view user_id) {
    // The registry holds the tags the server made; no other form is looked up.
    if (!IsHexRptTag(tag)) return false;
    // Whoever looks a run up goes on to read it: it stays until the request ends.
    RptHoldRun(tag);
    const auto owner =
        db.QueryScalar("select cuserid from " + common::dbutil::FullTableName("rpttable") + " where id = ?",
                       std::string(tag));
    return owner && SameUser(*owner, user_id);
}

void CheckOwnRun(common::dbutil::Session& db, std::string_view tag, std::string_view user_id) {
    if (!IsOwnRun(db, tag, user_id)) throw Error(std::string(kRptNotOwnText));
}

RptRun RptOpenRun(common::dbutil::Db& db, std::string_view tag, bool reset, std::string_view user_id,
                  std::string_view api_name, std::string_view count_column) {
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    RptRun run;
    if (reset) {
        run.rpttag = zucommon::util::NewUUID(true);
        RptClearSentRun(db, tag, user_id);
        RegisterRun(db, run.rpttag, std::string(api_name), std::string(user_id));
        return run;
    }
    run.rpttag = std::string(tag);
    RptHoldRun(run.rpttag);
    // Owner check and count in one round trip. The result table does not change while it is paged,
    // so the count the registry took after the first page serves every later one (counting a
    // large table would make a page cost the whole result); the table is counted only until that
    // count is written, or when the run has no rows. The table is named either way, so a page of a
    // run whose table is gone fails, and answers as an expired run.
    const auto rows = ReadRunPage(db, run.rpttag, [&] {
        return db.Query("select r.cuserid, case when r.rptcount > 0 then r.rptcount else (select count(*) from " +
                            common::dbutil::RptDataTableName(run.rpttag) + ") end as rptcount, r.rptcount written from " +
                            rpttable + " r where r.id = ?",
                        run.rpttag);
    });
    if (rows.empty() || !SameUser(rows[0].Text("cuserid"), user_id)) throw Error(std::string(kRptNotOwnText));
    run.count = rows[0].Int("rptcount");
    // The first page writes the count in the background, so a further page can come before it.
    // A run kept by groups of rows is then counted by its count column, not by its table's rows:
    // the groups' count would make a page past it look like the last one, and drop the run.
    if (!count_column.empty() && !(rows[0].Int("written") > 0)) {
        const auto n = ReadRunPage(db, run.rpttag,
                                   [&] { return CountRun(db, common::dbutil::RptDataTableName(run.rpttag), count_column); });
        run.count = n ? common::dbutil::ParseInt(*n).value_or(0) : 0;
    }
    return run;
}

void RptTouchRun(common::dbutil::Db& db, std::string tag, std::string table, int64_t count, bool drop,
                 std::optional<int64_t> bytes) {
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    // A table dropped after its page takes no space.
    if (bytes && drop) bytes = 0;
    // A further page.
    if (!bytes) RptRunPaged(tag);
    common::dbutil::RunDbBackground(
        [&db, rpttable, table = std::move(table), tag = std::move(tag), count, drop, bytes] {
            try {
                if (bytes)
                    db.Exec("update " + rpttable +
                                " set rptcount = ?, rptbytes = ?, accessed_at = getdate() where id = ?",
                            count, *bytes, tag);
                else
                    db.Exec("update " + rpttable + " set rptcount = ?, accessed_at = getdate() where id = ?",
                            count, tag);
            } catch (const std::exception& e) {
                LogBackgroundError("更新报表登记失败", tag, e);
                return;
            }
            if (bytes) RptKeptRunMade(db, *bytes);
            if (!drop) return;
            try {
                db.Exec("drop table " + table);
            } catch (const std::exception& e) {
                LogBackgroundError("删除报表数据失败", tag, e);
            }
        });
}

void WarmListRun(common::dbutil::Session& tx, std::string_view procedure, int timeout_seconds) {
    if (!common::dbutil::IsSafeObjectName(procedure)) return;
    std::optional<std::vector<RptProcArg>> as_clients = LastClientCalls().Last(procedure);
    if (!as_clients) return;
    const std::string tag = zucommon::util::NewUUID(true);
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    const std::string table = common::dbutil::RptDataTableName(tag);
    std::vector<RptProcArg> args = {
        {"@rpttag = ?", Value(tag)}, {"@offset = ?", Value(int64_t{0})}, {"@limit = ?", Value(int64_t{1})},
        {"@reset = ?", Value(true)}, {"@userid = ?", Value("")},         {"@columns = ?", Value("")},
        {"@orderby = ?", Value("")}};
    for (const NamedRecordList& list : kNamedRecordLists)
        if (list.procedure == procedure) args.push_back({std::string(list.parameter), Value(tag)});
    // As the last client call made it; the last argument of a parameter stands (ProcStatement).
    for (RptProcArg& arg : *as_clients)
        args.push_back(std::move(arg));
    const std::function<void()> steps[] = {
        [&] { RegisterRun(tx, tag, "", ""); },
        // As a request calls it, so that the process also knows the procedure's parameters.
        [&] { CallListProcedure(tx, procedure, args, timeout_seconds); },
        [&] { CountRun(tx, table, {}); },
        [&] {
            tx.Exec("update " + rpttable + " set rptcount = ?, accessed_at = getdate() where id = ?", 0, tag);
        },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception&) {
            // A procedure that wants more than the runner's arguments, or a server that ended the
            // transaction on the error: what ran is parsed, and nothing more runs outside it.
            return;
        }
    }
}

namespace {
thread_local ListFilterTrace* current_filter_trace = nullptr;
}  // namespace

ListFilterTrace::ListFilterTrace() : previous_(current_filter_trace) {
    current_filter_trace = this;
}

ListFilterTrace::~ListFilterTrace() {
    current_filter_trace = previous_;
}

ListFilterTrace* ListFilterTrace::Current() {
    return current_filter_trace;
}

void ListFilterTrace::Note(const std::vector<JsonObject>& defs) {
    ++runs_;
    const auto key_of = [](const JsonObject& def) {
        const auto text = [&](std::string_view k) {
            const auto* v = def.if_contains(k);
            return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
        };
        const std::string key = text("key");
        return key.empty() ? text("param") : key;
    };
    for (const JsonObject& def : defs) {
        const std::string key = key_of(def);
        if (std::none_of(filters_.begin(), filters_.end(),
                         [&](const JsonObject& known) { return key_of(known) == key; }))
            filters_.push_back(def);
    }
}

RptQueryResult MssqlCommonRptQueryList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& request,
                                       const RptQueryCall& call) {
    if (ListFilterTrace* trace = ListFilterTrace::Current(); trace != nullptr) trace->Note(call.filter_defs);
    // Every day a filter names reaches the procedure in one form, or the request is refused.
    zucommon::model::RptQueryInput read = request;
    const bool period_reads = call.paged && call.paged_call.period;
    ReadFilterDays(read.Filter, call.filter_defs,
                   period_reads ? call.paged_call.period_keys : std::vector<std::string>{});
    if (call.paged) return RptPagedList(db, read, call);
    zucommon::model::RptQueryInput in = WithinProcedureRange(read);
    if (call.first_generation) return FirstGenerationList(db, in, call);
    if (call.own_arguments) return OwnArgumentsList(db, in, call);
    // A tag of another form than the server's counts as none: a new query.
    in.RptTag = RptSentTag(in.RptTag);
    if (!common::dbutil::IsSafeObjectName(call.procedure))
        throw Error("invalid list procedure name: " + call.procedure);

    const int64_t offset = in.Offset;
    const int64_t limit = in.Limit == 0 ? kDefaultLimit : in.Limit;
    const bool reset = RptStartsNewQuery(in, call);

    RptQueryResult res;
    res.reset = reset;
    res.body = BodyFor(call);
    std::optional<int64_t> count;

    RptRun run = RptOpenRun(db, in.RptTag, reset, call.user_id, call.api_name, call.count_column);
    res.rpttag = std::move(run.rpttag);
    count = run.count;
    const std::string table = common::dbutil::RptDataTableName(res.rpttag);

    // Output columns.
    JsonArray columns = RptReplyColumns(in.OutFields, call);
    const std::string columns_text = in.OutFields.empty() ? std::string() : RptColumnsText(in.OutFields);

    // Argument list.
    std::vector<RptProcArg> args = {
        {"@rpttag = ?", Value(res.rpttag)},
        {"@offset = ?", Value(offset)},
        {"@limit = ?", Value(limit)},
        {"@reset = ?", Value(reset)},
        {"@userid = ?", Value(call.user_id)},
        {"@columns = ?", Value(columns_text)},
        {"@orderby = ?", Value(RptOrderbyText(in.Orderby, call.orderby_columns, call.orderby_rule))}};
    if (call.erp_version) args.push_back({"@erp_version = ?", Value(common::dbutil::GetErpVersion())});
    common::dbutil::IdsTables id_tables;
    AppendFilterArgs(in, call, args, id_tables);
    AppendExtraArg(in, call, args);
    args.insert(args.end(), call.extra_args.begin(), call.extra_args.end());

    if (reset) {
        // The procedure reads the id tables only while it builds the result table, so they are
        // made only then, on the same connection.
        auto tx = db.Begin();
        if (!id_tables.empty()) common::dbutil::SQLFillFilterParamsTables(*tx, id_tables);
        ReadPageRows(res, [&](common::dbutil::RowSink* sink) {
            return RunListProcedure(*tx, call.procedure, args, call.timeout_seconds, sink);
        });
        tx->Commit();
    } else {
        // A further page only reads the result table: no transaction.
        ReadPageRows(res, [&](common::dbutil::RowSink* sink) {
            return ReadRunPage(db, run.rpttag,
                               [&] { return RunListProcedure(db, call.procedure, args, call.timeout_seconds, sink); });
        });
    }
    res.table = table;

    // The procedure starts again from the first row on a reset, whatever offset was asked for.
    const int64_t page_offset = reset ? 0 : offset;
    res.extra["reset"] = reset;
    res.extra["offset"] = page_offset;
    res.extra["rpttag"] = res.rpttag;
    res.extra["limit"] = limit;
    if (!in.NoColumns) res.extra["columns"] = std::move(columns);

    if (!count) {
        try {
            const auto n = CountRun(db, table, call.count_column);
            count = n ? common::dbutil::ParseInt(*n).value_or(0) : 0;
        } catch (const Error& e) {
            throw RptCountError(e, std::move(res));
        }
    }
    res.count = count;
    res.extra["rptcount"] = *count;
    // A negative limit returned every row.
    res.finished = limit < 0 || page_offset + limit >= *count;

    const bool drop = call.drop_when_finished && res.finished &&
                      !common::config::ReadConfig().custom.rpt_no_drop_when_finished;
    RptTouchRun(db, res.rpttag, table, *count, drop,
                reset ? std::optional<int64_t>(NewRunBytes(res, *count)) : std::nullopt);
    return res;
}

namespace {

// The scalar row's integer aliases (int1..int5) read as integers, the others as numbers.
bool IntegerAlias(std::string_view alias) {
    return alias.starts_with("int");
}

JsonObject PagedTotals(common::dbutil::Session& db, const std::vector<const RptPagedTotal*>& totals,
                       const std::string& table, int timeout_seconds) {
    JsonObject total;
    if (totals.empty()) return total;
    common::dbutil::Statement st;
    st.sql = "select ";
    for (size_t i = 0; i < totals.size(); ++i)
        st.sql += (i > 0 ? "," : "") + totals[i]->expr + " " + totals[i]->alias;
    st.sql += " from " + table;
    st.timeout_seconds = timeout_seconds;
    const auto result = db.Run(st);
    const auto& rows = result.First();
    for (const RptPagedTotal* t : totals) {
        const bool none = rows.empty() || rows[0].IsNull(t->alias);
        if (IntegerAlias(t->alias))
            total[t->key] = none ? 0 : rows[0].Int(t->alias);
        else
            total[t->key] = none ? 0.0 : rows[0].Double(t->alias);
    }
    return total;
}

}  // namespace

RptQueryResult RptPagedList(common::dbutil::Db& db, const zucommon::model::RptQueryInput& request,
                            const RptQueryCall& call) {
    // The whole filter and `extra` reach the procedure as JSON with their keys in byte order.
    zucommon::model::RptQueryInput in = WithinProcedureRange(request);
    zucommon::util::SortKeys(in.Filter);
    zucommon::util::SortKeys(in.Extra);
    if (!common::dbutil::IsSafeObjectName(call.procedure))
        throw Error("invalid list procedure name: " + call.procedure);
    const RptPagedCall& paged = call.paged_call;
    const std::string rpttable = common::dbutil::FullTableName("rpttable");
    std::optional<common::dbutil::RowsBody> body = BodyFor(call);

    // Only a tag of the form the server makes names a run, and only the caller's own: any other is
    // a new query, and never reaches SQL text.
    const std::string sent_tag = IsHexRptTag(in.RptTag) ? in.RptTag : std::string();
    bool reset = in.Reset || sent_tag.empty();
    bool own_sent_tag = false;
    if (!sent_tag.empty()) {
        own_sent_tag = IsOwnRun(db, sent_tag, call.user_id);
        if (!own_sent_tag) reset = true;
    }
    const int64_t limit = in.Limit == 0 ? kDefaultLimit : in.Limit;

    RptQueryResult res;
    res.reset = reset;
    res.body = std::move(body);
    res.rpttag = reset ? zucommon::util::NewUUID(true) : sent_tag;
    res.table = common::dbutil::RptDataTableName(res.rpttag);
    const auto register_run = [&] { RegisterRun(db, res.rpttag, call.api_name, call.user_id); };
    // The registry row names the caller, so no other user's run is cleared.
    if (reset && own_sent_tag) ClearRunInBackground(db, sent_tag);
    if (reset && !paged.register_after_items) register_run();
    if (paged.check) paged.check();

    // Output columns: the request's ids as quoted identifiers; the reply describes those the map
    // knows (null when it knows none), or the defaults without outfields.
    Json columns = nullptr;
    const bool items = reset || !paged.reset_only;
    if (items) {
        JsonArray list = RptReplyColumns(in.OutFields, call);
        if (in.OutFields.empty() || !list.empty()) columns = std::move(list);
    }

    std::vector<RptProcArg> args = PagingArgs(res.rpttag, in.Offset, limit, reset, call.user_id);
    common::dbutil::IdsTables id_tables;
    if (items) {
        std::vector<std::string> named = in.OutFields;
        if (!paged.page_columns.empty())
            std::erase_if(named, [&](const std::string& f) {
                return std::find(paged.page_columns.begin(), paged.page_columns.end(), f) ==
                       paged.page_columns.end();
            });
        args.push_back({"@columns = ?", Value(RptColumnsText(named))});
        args.push_back(
            {"@orderby = ?", Value(paged.request_orderby ? RptOrderbyText(in.Orderby, call.orderby_columns,
                                                                          RptOrderbyRule::kDescOnly)
                                                         : std::string())});
        if (call.erp_version) args.push_back({"@erp_version = ?", Value(common::dbutil::GetErpVersion())});
        args.insert(args.end(), call.fixed_args.begin(), call.fixed_args.end());
        zucommon::model::RptQueryInput with_period = in;
        if (paged.period) paged.period(with_period.Filter);
        AppendFilterArgs(with_period, call, args, id_tables);
    }
    AppendExtraArg(in, call, args);
    args.insert(args.end(), call.extra_args.begin(), call.extra_args.end());
    if (reset && paged.register_after_items) register_run();

    // A declared filter that an installed procedure lacks is left out, as for every list.
    ReadPageRows(res, [&](common::dbutil::RowSink* sink) {
        const auto read = [&] {
            return RunListProcedure(db, call.procedure, args, call.timeout_seconds, sink);
        };
        return reset ? read() : ReadRunPage(db, res.rpttag, read);
    });

    res.extra["reset"] = reset;
    res.extra["offset"] = in.Offset;
    res.extra["rpttag"] = res.rpttag;
    res.extra["limit"] = limit;
    if (!in.NoColumns && (reset || !paged.columns_on_reset)) res.extra["columns"] = std::move(columns);

    const bool right_bound = paged.after_rows ? paged.after_rows(res) : true;
    if (!reset) {
        RptRunPaged(res.rpttag);
        common::dbutil::RunDbBackground([&db, rpttable, tag = res.rpttag] {
            try {
                db.Exec("update " + rpttable + " set accessed_at = getdate() where id = ?", tag);
            } catch (const std::exception& e) {
                LogBackgroundError("更新报表登记失败", tag, e);
            }
        });
        return res;
    }
    const auto n = db.QueryScalar("select count(*) from " + res.table);
    res.count = n ? common::dbutil::ParseInt(*n).value_or(0) : 0;
    res.extra["rptcount"] = *res.count;
    std::vector<const RptPagedTotal*> totals;
    for (const RptPagedTotal& t : paged.totals)
        if (right_bound || !t.right_bound) totals.push_back(&t);
    if (!paged.no_total && (*res.count >= 1 || !paged.total_with_rows_only))
        res.extra["total"] = PagedTotals(db, totals, res.table, call.timeout_seconds);
    res.finished = limit < 0 || limit >= *res.count;
    RptTouchRun(db, res.rpttag, res.table, *res.count, /*drop=*/false, NewRunBytes(res, *res.count));
    return res;
}

std::vector<std::string> RptSideTableNames(std::string_view tag) {
    const std::string schema(common::dbutil::kRptSchemaName);
    std::vector<std::string> names;
    for (const char* end : {"_tmp", "_tmp1", "_tmp2"})
        for (const char* lead : {".r", ".rr"})
            names.push_back(schema + lead + std::string(tag) + end);
    return names;
}

void RptTableDisposeBase(common::dbutil::Session& db, std::string_view user_id, std::string_view tag) {
    CheckRptTag(tag);
    if (tag.empty() || !IsOwnRun(db, tag, user_id)) return;
    common::dbutil::DropTable(db, common::dbutil::RptDataTableName(tag));
    for (const std::string& side : RptSideTableNames(tag))
        common::dbutil::DropTable(db, side);
}

}  // namespace services

#include "common/dbutil/odbc_db.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "common/dbutil/blocking_calls.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/conn_share.h"
#include "common/dbutil/dialect.h"
#include "common/dbutil/text_util.h"
#include "sqlserver2008/dialect.h"
#include "zucommon/util/logger.h"

namespace common::dbutil {

namespace {

using Clock = std::chrono::steady_clock;

// SQL Server types the ODBC headers name only in the Microsoft driver's header.
constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kSsUdt = -151;
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;

// Longest bounded column fetched in blocks; longer and unbounded ones are read piece by piece.
constexpr SQLULEN kMaxBoundChars = 8000;
// Each UTF-16 unit of the server becomes at most 3 UTF-8 bytes, each byte of a DBCS code page at most 2.
constexpr SQLULEN kBytesPerChar = 4;
constexpr size_t kBlockBytes = 1 << 20;
constexpr SQLULEN kMaxBlockRows = 512;
constexpr SQLLEN kOutputTextBytes = 4000 * kBytesPerChar + 1;

struct DiagRecord {
    std::string state;
    int native = 0;
    std::string message;
};

std::vector<DiagRecord> ReadDiag(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<DiagRecord> out;
    if (!handle) return out;
    for (SQLSMALLINT i = 1; i <= 20; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        std::vector<SQLCHAR> msg(1024);
        SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, msg.data(),
                                     static_cast<SQLSMALLINT>(msg.size()), &len);
        if (rc == SQL_SUCCESS_WITH_INFO && len >= static_cast<SQLSMALLINT>(msg.size())) {
            msg.resize(static_cast<size_t>(len) + 1);
            rc = SQLGetDiagRec(type, handle, i, state, &native, msg.data(),
                               static_cast<SQLSMALLINT>(msg.size()), &len);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        out.push_back({reinterpret_cast<char*>(state), static_cast<int>(native),
                       std::string(reinterpret_cast<char*>(msg.data()),
                                   std::min<size_t>(static_cast<size_t>(len), msg.size() - 1))});
    }
    return out;
}

// "[FreeTDS][SQL Server]Invalid column name 'x'." → "Invalid column name 'x'."
std::string StripVendorPrefix(std::string_view msg) {
    while (!msg.empty() && msg.front() == '[') {
        const size_t close = msg.find(']');
        if (close == std::string_view::npos) break;
        msg.remove_prefix(close + 1);
    }
    return std::string(msg);
}

// How much of a slow statement its log line shows.
constexpr size_t kSlowSqlChars = 200;

std::string OneLine(std::string_view sql, size_t max) {
    std::string out;
    out.reserve(std::min(sql.size(), max));
    for (char c : sql) {
        if (out.size() >= max) {
            out += " …";
            break;
        }
        out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    }
    return out;
}

std::string FormatNumber(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// What a connection runs with when it opens, for the settings that batches commonly change and
// that no session setting statement names. A SET in a batch outlives the batch on its connection.
constexpr const char* kSessionDefaults = "SET NOCOUNT OFF; SET XACT_ABORT OFF; SET ROWCOUNT 0";

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$';
}

// Whether `sql` holds a SET of one of the session options the pool puts back (kSessionDefaults and
// the usual session settings). A false alarm costs one extra statement when the connection returns.
bool SetsSessionOption(std::string_view sql) {
    static constexpr std::string_view kOptions[] = {
        "nocount",    "xact_abort",    "rowcount",     "quoted_identifier",
        "ansi_nulls", "ansi_warnings", "ansi_padding", "concat_null_yields_null"};
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (size_t at = 0; at + 3 < sql.size(); ++at) {
        if (lower(sql[at]) != 's' || lower(sql[at + 1]) != 'e' || lower(sql[at + 2]) != 't') continue;
        if ((at > 0 && IsWordChar(sql[at - 1])) || !std::isspace(static_cast<unsigned char>(sql[at + 3])))
            continue;
        size_t word = at + 3;
        while (word < sql.size() && std::isspace(static_cast<unsigned char>(sql[word])))
            ++word;
        size_t end = word;
        while (end < sql.size() && IsWordChar(sql[end]))
            ++end;
        const std::string_view name = sql.substr(word, end - word);
        for (std::string_view option : kOptions) {
            if (EqualsIgnoreCase(name, option)) return true;
        }
    }
    return false;
}

// The positions of the `?` placeholders of `sql`, outside literals, quoted names and comments.
std::vector<size_t> PlaceholderPositions(std::string_view sql) {
    std::vector<size_t> out;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '[') {
            const char close = c == '[' ? ']' : c;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != close) continue;
                if (i + 1 < sql.size() && sql[i + 1] == close) {
                    ++i;  // a doubled quote stands for itself
                    continue;
                }
                break;
            }
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? sql.size() : close + 1;
        } else if (c == '?') {
            out.push_back(i);
        }
    }
    return out;
}

const char* OutputVariableType(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::kInt:
            return "bigint";
        case Value::Kind::kBool:
            return "bit";
        case Value::Kind::kDouble:
            return "float";
        case Value::Kind::kDecimal:
            return "decimal(38, 10)";
        default:
            return "nvarchar(4000)";
    }
}

// OUTPUT parameters bound to a statement that FreeTDS sends through sp_executesql do not come
// back from every server, so they travel as variables of the batch instead: each is declared
// with its initial value, handed to the procedure as `@v output`, and selected at the end of the
// batch; that last result set carries the values with any driver. The procedure's own names and
// order stay as the caller wrote them. nullopt when the statement has no output parameters, or
// when its placeholders do not match its values (it then goes out as written).
std::optional<Statement> WithOutputVariables(const Statement& st) {
    if (st.outputs.empty()) return std::nullopt;
    const std::vector<size_t> marks = PlaceholderPositions(st.sql);
    if (marks.size() != st.args.size()) return std::nullopt;
    std::vector<int> variable(st.args.size(), 0);
    for (size_t i = 0; i < st.outputs.size(); ++i) {
        const size_t arg = st.outputs[i].arg;
        if (arg >= st.args.size() || variable[arg] != 0) return std::nullopt;
        variable[arg] = static_cast<int>(i + 1);
    }
    auto name = [](int n) { return "@vantoq_out" + std::to_string(n); };
    Statement out;
    out.timeout_seconds = st.timeout_seconds;
    out.sql = "declare ";
    for (size_t i = 0; i < st.outputs.size(); ++i) {
        if (i > 0) out.sql += ", ";
        const auto& o = st.outputs[i];
        out.sql += name(static_cast<int>(i + 1)) + " " +
                   (o.type.empty() ? OutputVariableType(o.kind) : o.type) + " = ?";
        out.args.push_back(st.args[st.outputs[i].arg]);
    }
    out.sql += ";\n";
    size_t from = 0;
    for (size_t arg = 0; arg < marks.size(); ++arg) {
        out.sql.append(st.sql, from, marks[arg] - from);
        from = marks[arg] + 1;
        if (variable[arg] != 0) {
            out.sql += name(variable[arg]);
        } else {
            out.sql += '?';
            out.args.push_back(st.args[arg]);
        }
    }
    out.sql.append(st.sql, from, std::string::npos);
    out.sql += ";\nselect ";
    for (size_t i = 0; i < st.outputs.size(); ++i) {
        if (i > 0) out.sql += ", ";
        out.sql += name(static_cast<int>(i + 1));
    }
    return out;
}

// Date-times reach SQL Server as datetimeoffset: each mark of a date-time value becomes
// cast(? as datetimeoffset). A bare text parameter is an nvarchar, which a datetimeoffset column
// takes only by an implicit conversion that not every server makes (FreeTDS sends no typed
// datetimeoffset parameter). nullopt when nothing changes, or when the marks do not match the values.
std::optional<Statement> WithTypedDateTimes(const Statement& st) {
    bool any = false;
    for (const Value& v : st.args)
        any = any || v.kind() == Value::Kind::kDateTime;
    if (!any) return std::nullopt;
    const std::vector<size_t> marks = PlaceholderPositions(st.sql);
    if (marks.size() != st.args.size()) return std::nullopt;
    Statement out = st;
    out.sql.clear();
    size_t from = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        out.sql.append(st.sql, from, marks[i] - from);
        out.sql += st.args[i].kind() == Value::Kind::kDateTime ? "cast(? as datetimeoffset)" : "?";
        from = marks[i] + 1;
    }
    out.sql.append(st.sql, from, std::string::npos);
    return out;
}

}  // namespace

SqlLogLevel ParseSqlLogLevel(std::string_view level) {
    if (level == "info") return SqlLogLevel::kInfo;
    if (level == "warn") return SqlLogLevel::kWarn;
    if (level == "error") return SqlLogLevel::kError;
    return SqlLogLevel::kSilent;
}

const std::vector<std::string>& SqlServerSessionSettings() {
    static const std::vector<std::string> settings = {
        "SET QUOTED_IDENTIFIER ON; SET ANSI_NULLS ON; SET ANSI_WARNINGS ON; SET ANSI_PADDING ON; "
        "SET CONCAT_NULL_YIELDS_NULL ON"};
    return settings;
}

// ---------------------------------------------------------------------------------------------

// How long after opening a connection is renewed: its lifetime less up to a fifth, at random, so
// that connections opened together are renewed apart.
Clock::duration RenewLead(std::chrono::seconds lifetime) {
    if (lifetime.count() <= 0) return Clock::duration::max() / 2;
    static thread_local std::minstd_rand random(std::random_device{}());
    const auto life = std::chrono::duration_cast<Clock::duration>(lifetime);
    return life - life / 5 * (random() % 1000) / 1000;
}

// How often the renewer looks: a tenth of the lifetime, within 50 ms and 1 s.
Clock::duration RenewTick(std::chrono::seconds lifetime) {
    if (lifetime.count() <= 0) return std::chrono::seconds(1);
    const auto tenth = std::chrono::duration_cast<Clock::duration>(lifetime) / 10;
    return std::clamp<Clock::duration>(tenth, std::chrono::milliseconds(50), std::chrono::seconds(1));
}

struct Conn {
    SQLHDBC dbc = nullptr;
    Clock::time_point opened;
    Clock::time_point renew_at;    // when the renewer replaces it (a little before its lifetime ends)
    Clock::time_point idle_since;  // when it last went back to the pool
    bool retire = false;           // replaced while in use: closed by the renewer once released
    bool broken = false;
    bool sqlite = false;  // SAVEPOINT/RELEASE rather than SAVE TRANSACTION; date-times bound as text
    bool settings_changed = false;  // a statement may have changed a session setting
    std::string owner;              // whom it is held for (ConnShares); empty when idle
    // Who gave it back last: what that owner's statements warmed (the lists an engine compiles
    // on each connection) serves the same owner's next request.
    std::string last_owner;
    std::thread::id holder;  // the thread that took it, while it is held
};

class OdbcDb::Impl : public std::enable_shared_from_this<OdbcDb::Impl> {
public:
    explicit Impl(DbOptions options);
    ~Impl();

    // Session::DatabaseId of the handle and its transactions.
    const uint64_t database_id = [] {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }();

    // A pooled connection held for one statement or one transaction.
    class Lease {
    public:
        Lease() = default;
        Lease(Impl* impl, Conn* conn) : impl_(impl), conn_(conn) {}
        Lease(Lease&& o) noexcept : impl_(o.impl_), conn_(o.conn_) { o.conn_ = nullptr; }
        Lease& operator=(Lease&& o) noexcept {
            Reset();
            impl_ = o.impl_;
            conn_ = o.conn_;
            o.conn_ = nullptr;
            return *this;
        }
        ~Lease() { Reset(); }
        Conn* operator->() const { return conn_; }
        Conn& operator*() const { return *conn_; }
        explicit operator bool() const { return conn_ != nullptr; }
        void Reset() {
            if (conn_) impl_->Release(conn_);
            conn_ = nullptr;
        }

    private:
        Impl* impl_ = nullptr;
        Conn* conn_ = nullptr;
    };

    Lease Acquire();
    // Acquire without its log line; `at_once` is cleared when it waited or opened a connection.
    Lease AcquireWaiting(bool& at_once);
    // Takes the idle connection that suits `owner` best out of the idle list. Under mu_.
    Conn* TakeIdleFor(const std::string& owner);
    void Release(Conn* conn);
    Result RunPooled(const Statement& st);
    // Runs on a held connection; marks it broken on a connection failure. `sent` tells whether
    // the statement reached the driver.
    Result Execute(Conn& conn, const Statement& st, bool* sent = nullptr);
    void EndTransaction(Conn& conn, bool commit);
    void SetAutocommit(Conn& conn, bool on);
    // Puts back the settings every connection starts with; a connection that refuses is closed.
    void RestoreSessionSettings(Conn& conn) noexcept;
    [[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, std::string_view sql, Conn* conn);
    void LogLine(std::string line);
    void LogStatement(const Statement& st, Clock::duration took, const Result* res, const DbError* err,
                      const std::vector<DiagRecord>& warnings);
    std::string Scrub(std::string text) const;
    const Dialect& dialect() const { return *dialect_; }
    PoolStats Stats() const;
    void BreakAll();
    bool StopBackground(std::chrono::milliseconds wait);

private:
    // A new connection with its session settings and warm-up; `renewing` also runs
    // warm_renewed, for a connection that replaces one which reached its lifetime.
    std::unique_ptr<Conn> Connect(bool renewing = false);
    void WarmRenewed(Conn& conn);
    // The renewer: replaces connections that reach their lifetime while they are idle, closes
    // those replaced while in use and the idle ones beyond the idle limit that waited in vain, so
    // that no request waits on a login or a logout for it.
    void RenewLoop();
    Conn* DueIdle(Clock::time_point now) const;
    void CloseSurplus(std::unique_lock<std::mutex>& lock);
    void CloseIdle(std::unique_lock<std::mutex>& lock, Conn* conn);
    void Renew(std::unique_lock<std::mutex>& lock, Conn* old);
    void Close(Conn* conn);
    bool IsDead(Conn& conn);

    DbOptions options_;
    const Dialect* dialect_;
    SQLHENV env_ = nullptr;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Conn>> all_;
    std::vector<Conn*> idle_;
    int opening_ = 0;
    int64_t opened_ = 0;
    std::vector<Conn*> retired_;  // released after being replaced; the renewer closes them
    ConnShares shares_{ConnShareOf(options_.max_open_conns, options_.conn_share_percent)};
    int share_waiting_ = 0;  // requests waiting because their owner holds its share
    // Wakes a request waiting for a connection; while some wait for their share, which may not
    // take it, all look again. Under mu_.
    void WakeOne() {
        if (share_waiting_ > 0)
            cv_.notify_all();
        else
            cv_.notify_one();
    }
    bool stopping_ = false;
    bool renewer_done_ = false;
    std::condition_variable renew_cv_;
    std::mutex log_mu_;
    std::thread renewer_;  // last: it starts once everything above is built
};

OdbcDb::Impl::Impl(DbOptions options)
    : options_(std::move(options)),
      dialect_(options_.sqlserver2008 ? &sqlserver2008::SqlServer2008Dialect() : &SqlServerDialect()) {
    if (options_.max_open_conns < 1) options_.max_open_conns = 1;
    if (options_.max_idle_conns < 0) options_.max_idle_conns = 0;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        throw DbError("cannot start the ODBC driver manager", "HY001", 0, "SQLAllocHandle(ENV) failed");
    }
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // The first connection tests the settings and stays in the pool.
    auto conn = Connect();
    {
        std::lock_guard lock(mu_);
        ++opened_;
        conn->idle_since = Clock::now();
        idle_.push_back(conn.get());
        all_.push_back(std::move(conn));
    }
    renewer_ = std::thread([this] { RenewLoop(); });
}

bool OdbcDb::Impl::StopBackground(std::chrono::milliseconds wait) {
    std::unique_lock lock(mu_);
    stopping_ = true;
    renew_cv_.notify_all();
    return renew_cv_.wait_for(lock, wait, [&] { return renewer_done_; });
}

OdbcDb::Impl::~Impl() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    renew_cv_.notify_all();
    renewer_.join();
    for (auto& c : all_) {
        SQLDisconnect(c->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, c->dbc);
    }
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::string OdbcDb::Impl::Scrub(std::string text) const {
    const std::string& pw = options_.password;
    if (pw.size() < 3) return text;
    for (size_t at = text.find(pw); at != std::string::npos; at = text.find(pw, at + 3)) {
        text.replace(at, pw.size(), "***");
    }
    return text;
}

void OdbcDb::Impl::Fail(SQLSMALLINT type, SQLHANDLE handle, std::string_view sql, Conn* conn) {
    const auto recs = ReadDiag(type, handle);
    const DiagRecord* main = nullptr;
    for (const auto& r : recs) {
        if (r.state.rfind("01", 0) != 0) {
            main = &r;
            break;
        }
    }
    if (!main && !recs.empty()) main = &recs.front();
    std::string detail;
    for (const auto& r : recs) {
        if (!detail.empty()) detail += "; ";
        detail += "SQLSTATE " + r.state + " (" + std::to_string(r.native) + "): " + r.message;
    }
    if (!sql.empty()) detail += " | sql: " + OneLine(sql, 2000);
    const std::string state = main ? main->state : "HY000";
    const std::string message = main ? StripVendorPrefix(main->message) : "the database call failed";
    DbError err(Scrub(message.empty() ? main->message : message), state, main ? main->native : 0,
                Scrub(detail));
    if (conn && err.IsConnectionFailure()) conn->broken = true;
    throw err;
}

namespace {

// A transaction on a connection the pool does not hand out yet, for a renewal's warm-up: whatever
// it is asked, it never keeps anything.
class WarmUpTx final : public Tx {
public:
    WarmUpTx(OdbcDb::Impl& impl, Conn& conn, uint64_t database_id)
        : impl_(impl), conn_(conn), database_id_(database_id) {
        impl_.SetAutocommit(conn_, false);
    }
    ~WarmUpTx() override {
        try {
            End();
        } catch (const std::exception&) {
            // A broken connection is closed by its opener.
        }
    }
    Result Run(const Statement& st) override {
        if (!active_) throw zucommon::util::Error("the transaction has already ended");
        return impl_.Execute(conn_, st);
    }
    std::unique_ptr<Tx> Begin() override {
        throw zucommon::util::Error("a warm-up has no inner transactions");
    }
    const Dialect& dialect() const override { return impl_.dialect(); }
    uint64_t DatabaseId() const override { return database_id_; }
    void Commit() override { End(); }
    void Rollback() override { End(); }

private:
    void End() {
        if (!active_) return;
        active_ = false;
        if (!conn_.broken) impl_.EndTransaction(conn_, false);
    }

    OdbcDb::Impl& impl_;
    Conn& conn_;
    const uint64_t database_id_;
    bool active_ = true;
};

}  // namespace

void OdbcDb::Impl::WarmRenewed(Conn& conn) {
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
    }
    try {
        WarmUpTx tx(*this, conn, database_id);
        options_.warm_renewed(tx);
    } catch (const std::exception& e) {
        if (conn.broken || IsDead(conn)) throw;
        zucommon::util::MainLog().Error("a renewed database connection's warm-up failed; it serves cold",
                                        {{"error", Scrub(e.what())}});
    }
    if (conn.settings_changed) RestoreSessionSettings(conn);
}

std::unique_ptr<Conn> OdbcDb::Impl::Connect(bool renewing) {
    auto conn = std::make_unique<Conn>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &conn->dbc)))
        Fail(SQL_HANDLE_ENV, env_, {}, nullptr);
    if (options_.login_timeout.count() > 0) {
        SQLSetConnectAttr(conn->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.login_timeout.count())),
                          0);
    }
    std::string cs = options_.connection_string;
    CountBlockingCall();
    const SQLRETURN rc =
        SQLDriverConnect(conn->dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                         static_cast<SQLSMALLINT>(cs.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        try {
            Fail(SQL_HANDLE_DBC, conn->dbc, {}, nullptr);
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, conn->dbc);
            throw;
        }
    }
    conn->opened = Clock::now();
    conn->renew_at = conn->opened + RenewLead(options_.conn_max_lifetime);
    SQLCHAR dbms[128] = {};
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(conn->dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &len))) {
        conn->sqlite =
            std::string_view(reinterpret_cast<char*>(dbms)).find("SQLite") != std::string_view::npos;
    }
    try {
        for (const auto& sql : options_.session_settings)
            Execute(*conn, Statement{sql, {}, {}, 0});
        conn->settings_changed = false;
        for (const Statement& st : options_.warm_up) {
            try {
                Execute(*conn, st);
            } catch (const DbError& e) {
                // A connection that is otherwise sound serves cold rather than not at all: a
                // server started before its schema is in place must still answer.
                if (conn->broken || IsDead(*conn)) throw;
                zucommon::util::MainLog().Error("a new database connection's warm-up failed; it serves cold",
                                                {{"error", Scrub(e.what())}});
                break;
            }
        }
        if (renewing && options_.warm_renewed) WarmRenewed(*conn);
    } catch (...) {
        SQLDisconnect(conn->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, conn->dbc);
        throw;
    }
    return conn;
}

void OdbcDb::Impl::Close(Conn* conn) {
    SQLDisconnect(conn->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, conn->dbc);
    std::lock_guard lock(mu_);
    auto it = std::find_if(all_.begin(), all_.end(), [&](const auto& p) { return p.get() == conn; });
    if (it != all_.end()) all_.erase(it);
    WakeOne();
}

bool OdbcDb::Impl::IsDead(Conn& conn) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttr(conn.dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    if (SQL_SUCCEEDED(rc)) return dead == SQL_CD_TRUE;
    // A driver without the attribute says so with HY092/HYC00; "connection not open" is dead.
    for (const auto& r : ReadDiag(SQL_HANDLE_DBC, conn.dbc)) {
        if (r.state.rfind("08", 0) == 0) return true;
    }
    return false;
}

OdbcDb::Impl::Lease OdbcDb::Impl::Acquire() {
    const auto started = Clock::now();
    bool at_once = true;
    Lease lease = AcquireWaiting(at_once);
    const auto took = Clock::now() - started;
    // A request that waited for a connection, or opened one, says so beside the slow statements:
    // the time is the request's as much as a statement's.
    if (!at_once && options_.log_level >= SqlLogLevel::kWarn && took >= options_.slow_threshold) {
        char timing[48];
        std::snprintf(timing, sizeof timing, "[%.3fms]",
                      std::chrono::duration<double, std::milli>(took).count());
        std::unique_lock lock(mu_);
        std::string line =
            "[sql] slow wait for a connection >= " + std::to_string(options_.slow_threshold.count()) + "ms " +
            timing + " owner " + CurrentDbOwner() + " open " + std::to_string(all_.size()) + " idle " +
            std::to_string(idle_.size()) + " opening " + std::to_string(opening_);
        lock.unlock();
        LogLine(std::move(line));
    }
    return lease;
}

OdbcDb::Impl::Lease OdbcDb::Impl::AcquireWaiting(bool& at_once) {
    std::unique_lock lock(mu_);
    const auto started = Clock::now();
    const auto deadline = started + options_.acquire_timeout;
    const auto open_own = started + options_.busy_wait;
    const std::string& owner = CurrentDbOwner();
    while (true) {
        const int room = std::max(options_.max_open_conns - static_cast<int>(all_.size()) - opening_, 0);
        const bool nested = std::any_of(all_.begin(), all_.end(), [&](const auto& c) {
            return !c->owner.empty() && c->owner == owner && c->holder == std::this_thread::get_id();
        });
        const bool others_last =
            idle_.size() == 1 && !idle_.front()->last_owner.empty() && idle_.front()->last_owner != owner;
        const ConnShares::Take take =
            shares_.Choose(owner, static_cast<int>(idle_.size()), room, nested, others_last);
        if (take == ConnShares::Take::kWait) {
            // Either nothing is free, or its owner holds its share and what is free is another's.
            const bool for_share = !idle_.empty() || room > 0;
            if (for_share) ++share_waiting_;
            at_once = false;
            const bool timed_out = cv_.wait_until(lock, deadline) == std::cv_status::timeout;
            if (for_share) --share_waiting_;
            if (timed_out)
                throw DbError("no free database connection within " +
                                  std::to_string(options_.acquire_timeout.count()) + " s",
                              "HYT00", 0,
                              (for_share ? "the caller holds its share of the pool of " : "pool of ") +
                                  std::to_string(options_.max_open_conns) +
                                  (for_share ? " connections" : " connections exhausted"));
            continue;
        }
        if (take == ConnShares::Take::kIdle) {
            Conn* c = TakeIdleFor(owner);
            shares_.Took(owner);
            c->owner = owner;
            c->holder = std::this_thread::get_id();
            lock.unlock();
            // One past its lifetime still serves: the renewer replaces it, off the request path.
            if (!IsDead(*c)) return Lease(this, c);
            Close(c);
            lock.lock();
            shares_.Gave(owner);
            continue;
        }
        if (!all_.empty() && idle_.empty() && Clock::now() < open_own) {
            // Every open connection is in use: one given back soon serves this request warm.
            at_once = false;
            cv_.wait_until(lock, std::min(open_own, deadline));
            continue;
        }
        at_once = false;
        ++opening_;
        // Counted as its owner's while it opens: the owner's other requests meanwhile must not
        // take the last idle connection as if it held none.
        shares_.Took(owner);
        lock.unlock();
        std::unique_ptr<Conn> conn;
        try {
            conn = Connect();
        } catch (...) {
            lock.lock();
            --opening_;
            shares_.Gave(owner);
            WakeOne();
            throw;
        }
        lock.lock();
        --opening_;
        ++opened_;
        Conn* c = conn.get();
        all_.push_back(std::move(conn));
        c->owner = owner;
        c->holder = std::this_thread::get_id();
        return Lease(this, c);
    }
}

Conn* OdbcDb::Impl::TakeIdleFor(const std::string& owner) {
    // The owner's own first (given back last), then one no owner has used, then the one that
    // waited longest: the connection another owner gave back last is the one it comes back for.
    auto pick = idle_.end();
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if ((*it)->last_owner == owner) {
            pick = std::prev(it.base());
            break;
        }
        if (pick == idle_.end() && (*it)->last_owner.empty()) pick = std::prev(it.base());
    }
    if (pick == idle_.end()) pick = idle_.begin();
    Conn* c = *pick;
    idle_.erase(pick);
    return c;
}

void OdbcDb::Impl::Release(Conn* conn) {
    if (conn->settings_changed && !conn->broken) RestoreSessionSettings(*conn);
    std::unique_lock lock(mu_);
    shares_.Gave(conn->owner);
    // Work off the requests leaves it to the owner before.
    if (!conn->owner.empty()) conn->last_owner = std::move(conn->owner);
    conn->owner.clear();
    conn->holder = {};
    if (!conn->broken && conn->retire) {
        retired_.push_back(conn);
        renew_cv_.notify_one();
        return;
    }
    // Beyond the idle limit a connection still waits a while for the next request: closing it
    // now would have the next swing of the load open a new one on a request, cold.
    if (!conn->broken && (static_cast<int>(idle_.size()) < options_.max_idle_conns ||
                          options_.surplus_idle_grace.count() > 0)) {
        conn->idle_since = Clock::now();
        idle_.push_back(conn);
        WakeOne();
        return;
    }
    lock.unlock();
    Close(conn);
}

Conn* OdbcDb::Impl::DueIdle(Clock::time_point now) const {
    if (options_.conn_max_lifetime.count() <= 0) return nullptr;
    for (Conn* c : idle_)
        if (now >= c->renew_at) return c;
    return nullptr;
}

void OdbcDb::Impl::RenewLoop() {
    std::unique_lock lock(mu_);
    // Set under the lock as the loop ends, for StopBackground.
    struct Done {
        Impl& impl;
        ~Done() {
            impl.renewer_done_ = true;
            impl.renew_cv_.notify_all();
        }
    } done{*this};
    while (!stopping_) {
        renew_cv_.wait_for(lock, RenewTick(options_.conn_max_lifetime));
        if (stopping_) break;
        std::vector<Conn*> retired;
        retired.swap(retired_);
        lock.unlock();
        for (Conn* c : retired)
            Close(c);
        lock.lock();
        CloseSurplus(lock);
        // One at a time, so that connections opened together are not all away at once.
        while (!stopping_) {
            Conn* old = DueIdle(Clock::now());
            if (old == nullptr) break;
            if (static_cast<int>(idle_.size()) > options_.max_idle_conns) {
                // Beyond the idle limit it is not worth a new login.
                CloseIdle(lock, old);
                continue;
            }
            Renew(lock, old);
        }
    }
}

void OdbcDb::Impl::CloseSurplus(std::unique_lock<std::mutex>& lock) {
    // Requests take the connection given back last, so the front of the idle list is the one
    // that has waited longest.
    while (static_cast<int>(idle_.size()) > options_.max_idle_conns &&
           Clock::now() - idle_.front()->idle_since >= options_.surplus_idle_grace)
        CloseIdle(lock, idle_.front());
}

void OdbcDb::Impl::CloseIdle(std::unique_lock<std::mutex>& lock, Conn* conn) {
    idle_.erase(std::find(idle_.begin(), idle_.end(), conn));
    lock.unlock();
    Close(conn);
    lock.lock();
}

void OdbcDb::Impl::Renew(std::unique_lock<std::mutex>& lock, Conn* old) {
    // The old one serves until its successor has signed on and warmed, also at the limit: the
    // pool is one above max_open_conns for that moment rather than one short for the seconds a
    // login and a warm-up take, which a short request of another user would wait for.
    const Clock::time_point old_opened = old->opened;
    // A request may find it broken meanwhile and close it.
    const auto old_open = [&] {
        return std::any_of(all_.begin(), all_.end(),
                           [&](const auto& c) { return c.get() == old && c->opened == old_opened; });
    };
    ++opening_;
    lock.unlock();
    std::unique_ptr<Conn> fresh;
    try {
        fresh = Connect(/*renewing=*/true);
    } catch (const std::exception& e) {
        zucommon::util::MainLog().Error("a pooled database connection could not be renewed",
                                        {{"error", Scrub(e.what())}});
    }
    lock.lock();
    --opening_;
    if (!fresh) {
        // The old one keeps serving; the next tick tries again.
        if (old_open()) old->renew_at = Clock::now() + RenewTick(options_.conn_max_lifetime);
        WakeOne();
        return;
    }
    ++opened_;
    // It warmed what the old one served: it serves the same owner.
    if (old_open()) fresh->last_owner = old->last_owner;
    fresh->idle_since = Clock::now();
    idle_.push_back(fresh.get());
    all_.push_back(std::move(fresh));
    WakeOne();
    if (!old_open()) return;
    const auto it = std::find(idle_.begin(), idle_.end(), old);
    if (it == idle_.end()) {
        old->retire = true;  // a request took it meanwhile
        return;
    }
    idle_.erase(it);
    lock.unlock();
    Close(old);
    lock.lock();
}

OdbcDb::PoolStats OdbcDb::Impl::Stats() const {
    std::lock_guard lock(mu_);
    return PoolStats{static_cast<int>(all_.size()), static_cast<int>(idle_.size()), opened_};
}

void OdbcDb::Impl::BreakAll() {
    std::lock_guard lock(mu_);
    for (auto& c : all_) {
        SQLEndTran(SQL_HANDLE_DBC, c->dbc, SQL_ROLLBACK);
        SQLDisconnect(c->dbc);
    }
}

void OdbcDb::Impl::RestoreSessionSettings(Conn& conn) noexcept {
    try {
        Execute(conn, Statement{kSessionDefaults, {}, {}, 0});
        for (const auto& sql : options_.session_settings)
            Execute(conn, Statement{sql, {}, {}, 0});
        conn.settings_changed = false;
    } catch (const std::exception&) {
        // Its settings are unknown now: the next user gets a fresh connection instead.
        conn.broken = true;
    }
}

void OdbcDb::Impl::SetAutocommit(Conn& conn, bool on) {
    const SQLRETURN rc =
        SQLSetConnectAttr(conn.dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(rc)) {
        conn.broken = true;
        Fail(SQL_HANDLE_DBC, conn.dbc, on ? "autocommit on" : "begin transaction", &conn);
    }
}

void OdbcDb::Impl::EndTransaction(Conn& conn, bool commit) {
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, conn.dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(rc)) {
        try {
            Fail(SQL_HANDLE_DBC, conn.dbc, commit ? "commit" : "rollback", &conn);
        } catch (const DbError& e) {
            // SQLSTATE 25000 on a rollback: the server holds no transaction, because an error
            // already ended it (SQL Server's 3903, the engine's "ROLLBACK can only be used in
            // transaction blocks"). What the rollback was for has happened; the connection is fine.
            if (commit || e.sqlstate() != "25000" || e.IsConnectionFailure()) {
                // The connection's transaction state is unknown now: never reuse it.
                conn.broken = true;
                throw;
            }
        }
    }
    SetAutocommit(conn, true);
}

void OdbcDb::Impl::LogLine(std::string line) {
    line = Scrub(std::move(line));
    std::lock_guard lock(log_mu_);
    if (options_.sql_log) {
        options_.sql_log(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void OdbcDb::Impl::LogStatement(const Statement& st, Clock::duration took, const Result* res,
                                const DbError* err, const std::vector<DiagRecord>& warnings) {
    const SqlLogLevel level = options_.log_level;
    if (level == SqlLogLevel::kSilent) return;
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    char timing[48];
    std::snprintf(timing, sizeof timing, "[%.3fms]", ms);
    // Bound values are not logged: they may hold passwords and personal data.
    const std::string args = st.args.empty() ? "" : " [args:" + std::to_string(st.args.size()) + "]";
    const std::string sql = OneLine(st.sql, 4000);
    if (err) {
        LogLine("[sql] error " + std::string(timing) + args + " " + sql + " | " + err->what());
        return;
    }
    if (level < SqlLogLevel::kWarn) return;
    for (const auto& w : warnings) {
        LogLine("[sql] warning " + std::string(timing) + " " + sql + " | " + StripVendorPrefix(w.message));
    }
    int64_t rows = res->affected;
    for (const auto& set : res->sets)
        rows += static_cast<int64_t>(set.size());
    const std::string count = "[rows:" + std::to_string(rows) + "]";
    if (took >= options_.slow_threshold) {
        // A slow statement is named by its start: the installer's procedure texts are slow to
        // create and would fill the log (and the console of -initdb) with whole bodies.
        LogLine("[sql] slow sql >= " + std::to_string(options_.slow_threshold.count()) + "ms " + timing +
                " " + count + args + " " + OneLine(st.sql, kSlowSqlChars));
    } else if (level == SqlLogLevel::kInfo) {
        LogLine("[sql] " + std::string(timing) + " " + count + args + " " + sql);
    }
}

// ---- statement execution ----

namespace {

struct ParamBuf {
    SQLLEN ind = 0;
    int64_t i = 0;
    double d = 0;
    unsigned char bit = 0;
    std::string text;
};

bool IsDecimalText(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return false;
    if (dot != std::string_view::npos && frac.empty()) return false;
    auto digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(whole) && digits(frac) && whole.size() + frac.size() <= 38;
}

enum class Fetch { kInt, kFloat, kDouble, kChar, kBinary, kLongChar, kLongBinary };

struct ColPlan {
    Fetch fetch = Fetch::kChar;
    SQLLEN width = 0;  // bytes per row in the bound buffer
    std::vector<char> buf;
    std::vector<SQLLEN> ind;
};

ColPlan PlanColumn(SQLSMALLINT type, SQLULEN size) {
    ColPlan p;
    switch (type) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_BIT:
            p.fetch = Fetch::kInt;
            p.width = sizeof(int64_t);
            return p;
        case SQL_REAL:
            p.fetch = Fetch::kFloat;
            p.width = sizeof(float);
            return p;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            p.fetch = Fetch::kDouble;
            p.width = sizeof(double);
            return p;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            p.fetch = Fetch::kChar;
            p.width = static_cast<SQLLEN>(std::max<SQLULEN>(size, 38) + 3);
            return p;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case kSsTime2:
        case kSsTimestampOffset:
        case SQL_GUID:
            p.fetch = Fetch::kChar;
            p.width = 64;
            return p;
        case SQL_BINARY:
        case SQL_VARBINARY:
            if (size == 0 || size > kMaxBoundChars) {
                p.fetch = Fetch::kLongBinary;
            } else {
                p.fetch = Fetch::kBinary;
                p.width = static_cast<SQLLEN>(size);
            }
            return p;
        case SQL_LONGVARBINARY:
            p.fetch = Fetch::kLongBinary;
            return p;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
        case kSsXml:
        case kSsVariant:
        case kSsUdt:
            p.fetch = Fetch::kLongChar;
            return p;
        default:
            if (size == 0 || size > kMaxBoundChars) {
                p.fetch = Fetch::kLongChar;
            } else {
                p.fetch = Fetch::kChar;
                p.width = static_cast<SQLLEN>(size * kBytesPerChar + 1);
            }
            return p;
    }
}

SQLSMALLINT CType(Fetch f) {
    switch (f) {
        case Fetch::kInt:
            return SQL_C_SBIGINT;
        case Fetch::kFloat:
            return SQL_C_FLOAT;
        case Fetch::kDouble:
            return SQL_C_DOUBLE;
        case Fetch::kBinary:
        case Fetch::kLongBinary:
            return SQL_C_BINARY;
        default:
            return SQL_C_CHAR;
    }
}

}  // namespace

namespace {}  // namespace

namespace {

using FailFn = const std::function<void()>&;

SQLRETURN BindOutput(SQLHSTMT stmt, SQLUSMALLINT n, const Value& v, Value::Kind kind, ParamBuf& p) {
    // An OUTPUT parameter: typed by its declared kind, with room for what comes back.
    p.ind = v.is_null() ? SQL_NULL_DATA : 0;
    switch (kind) {
        case Value::Kind::kInt:
            p.i = v.AsInt();
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT_OUTPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.i,
                                    0, &p.ind);
        case Value::Kind::kBool:
            p.bit = v.AsBool() ? 1 : 0;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT_OUTPUT, SQL_C_BIT, SQL_BIT, 1, 0, &p.bit, 0,
                                    &p.ind);
        case Value::Kind::kDouble:
            p.d = v.AsDouble();
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT_OUTPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.d, 0,
                                    &p.ind);
        default: {
            const bool dec = kind == Value::Kind::kDecimal;
            p.text.assign(static_cast<size_t>(kOutputTextBytes), '\0');
            const size_t len = std::min<size_t>(v.text().size(), p.text.size() - 1);
            std::copy_n(v.text().begin(), len, p.text.begin());
            if (!v.is_null()) p.ind = static_cast<SQLLEN>(len);
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT_OUTPUT, SQL_C_CHAR,
                                    dec ? SQL_DECIMAL : SQL_WVARCHAR, dec ? 38 : 4000, dec ? 10 : 0,
                                    p.text.data(), kOutputTextBytes, &p.ind);
        }
    }
}

SQLRETURN BindInput(SQLHSTMT stmt, SQLUSMALLINT n, const Value& v, ParamBuf& p) {
    char* text = const_cast<char*>(v.text().data());
    const size_t size = v.text().size();
    switch (v.kind()) {
        case Value::Kind::kNull:
            p.ind = SQL_NULL_DATA;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, p.text.data(), 0,
                                    &p.ind);
        case Value::Kind::kBool:
            p.bit = v.AsBool() ? 1 : 0;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &p.bit, 0, &p.ind);
        case Value::Kind::kInt:
            p.i = v.AsInt();
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.i, 0,
                                    &p.ind);
        case Value::Kind::kDouble:
            p.d = v.AsDouble();
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.d, 0,
                                    &p.ind);
        case Value::Kind::kDateTime:  // its text; WithTypedDateTimes gives the mark its type
        case Value::Kind::kText: {
            // nvarchar(4000) for every short text keeps one cached plan per statement.
            p.ind = static_cast<SQLLEN>(size);
            const bool long_text = size > 4000;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR,
                                    long_text ? SQL_WLONGVARCHAR : SQL_WVARCHAR, long_text ? size : 4000, 0,
                                    text, p.ind, &p.ind);
        }
        case Value::Kind::kDecimal: {
            if (!IsDecimalText(v.text()))
                throw zucommon::util::Error("not a decimal number: " + v.ToString());
            const size_t dot = v.text().find('.');
            const auto scale = static_cast<SQLSMALLINT>(dot == std::string::npos ? 0 : size - dot - 1);
            p.ind = static_cast<SQLLEN>(size);
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 38, scale, text, p.ind,
                                    &p.ind);
        }
        case Value::Kind::kBinary: {
            p.ind = static_cast<SQLLEN>(size);
            const bool long_bin = size > 8000;
            return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_BINARY,
                                    long_bin ? SQL_LONGVARBINARY : SQL_VARBINARY, std::max<size_t>(size, 1),
                                    0, text, p.ind, &p.ind);
        }
    }
    return SQL_ERROR;
}

std::optional<std::string> OutputText(const ParamBuf& p, Value::Kind kind) {
    if (p.ind == SQL_NULL_DATA) return std::nullopt;
    switch (kind) {
        case Value::Kind::kInt:
            return std::to_string(p.i);
        case Value::Kind::kBool:
            return std::string(p.bit ? "1" : "0");
        case Value::Kind::kDouble:
            return FormatNumber(p.d);
        default: {
            const size_t len = p.ind < 0 ? std::string_view(p.text.c_str()).size()
                                         : std::min<size_t>(static_cast<size_t>(p.ind), p.text.size() - 1);
            return p.text.substr(0, len);
        }
    }
}

// The text of a bound cell; numbers in their shortest form.
template <class T>
std::string_view NumberCell(const char* cell, char (&buf)[40]) {
    T v;
    std::memcpy(&v, cell, sizeof v);
    return std::string_view(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

// Reads one unbounded column of the current row piece by piece; nullopt for NULL.
std::optional<std::string> ReadLong(SQLHSTMT stmt, SQLUSMALLINT column, bool binary, std::vector<char>& chunk,
                                    FailFn fail) {
    chunk.resize(64 * 1024);
    std::string value;
    while (true) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, binary ? SQL_C_BINARY : SQL_C_CHAR, chunk.data(),
                                        static_cast<SQLLEN>(chunk.size()), &ind);
        if (rc == SQL_NO_DATA) return value;
        if (!SQL_SUCCEEDED(rc)) fail();
        if (ind == SQL_NULL_DATA) return std::nullopt;
        const size_t room = chunk.size() - (binary ? 0 : 1);
        if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room)) {
            value.append(chunk.data(), room);
            continue;
        }
        value.append(chunk.data(), static_cast<size_t>(ind));
        return value;
    }
}

// Rows handed to a sink at a time: a fetch block, or about this many rows or bytes of text.
constexpr size_t kSinkRows = 256;
constexpr size_t kSinkBytes = 256 << 10;

// Reads the current result set of `stmt` (it has `ncols` columns). With a sink, its rows go there
// as they are fetched and the set returned keeps only the columns.
Rows ReadResultSet(SQLHSTMT stmt, SQLSMALLINT ncols, std::string_view sql, FailFn fail, RowSink* sink) {
    std::vector<Column> columns(static_cast<size_t>(ncols));
    std::vector<ColPlan> plan(static_cast<size_t>(ncols));
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(ncols); ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeCol(stmt, c, name, sizeof name, &name_len, &type, &size, &digits, &nullable))) {
            fail();
        }
        SQLCHAR type_name[128] = {};
        SQLSMALLINT type_len = 0;
        SQLColAttribute(stmt, c, SQL_DESC_TYPE_NAME, type_name, sizeof type_name, &type_len, nullptr);
        columns[c - 1].name.assign(reinterpret_cast<char*>(name),
                                   std::min<size_t>(static_cast<size_t>(name_len), sizeof name - 1));
        columns[c - 1].type.assign(reinterpret_cast<char*>(type_name));
        plan[c - 1] = PlanColumn(type, size);
    }
    // Columns before the first unbounded one are bound; the rest are read with SQLGetData, which
    // drivers allow only after the last bound column. Without unbounded ones rows come in blocks.
    size_t bound = 0;
    while (bound < plan.size() && plan[bound].fetch != Fetch::kLongChar &&
           plan[bound].fetch != Fetch::kLongBinary) {
        ++bound;
    }
    SQLLEN row_bytes = 0;
    for (size_t c = 0; c < bound; ++c)
        row_bytes += plan[c].width + static_cast<SQLLEN>(sizeof(SQLLEN));
    SQLULEN block = 1;
    if (bound == plan.size()) {
        block = std::clamp<SQLULEN>(kBlockBytes / static_cast<size_t>(std::max<SQLLEN>(row_bytes, 1)), 1,
                                    kMaxBlockRows);
    }
    if (block > 1 && !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                                   reinterpret_cast<SQLPOINTER>(block), 0))) {
        block = 1;
    }
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    for (size_t c = 0; c < bound; ++c) {
        ColPlan& p = plan[c];
        p.buf.resize(static_cast<size_t>(p.width) * block);
        p.ind.resize(block);
        if (!SQL_SUCCEEDED(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), CType(p.fetch), p.buf.data(),
                                      p.width, p.ind.data()))) {
            fail();
        }
    }

    if (sink != nullptr) sink->Begin(columns);
    Rows rows(std::move(columns));
    std::vector<char> chunk;
    char num[40];
    while (true) {
        if (sink != nullptr && (rows.size() >= kSinkRows || rows.TextBytes() >= kSinkBytes)) {
            sink->Add(rows);
            rows.Clear();
        }
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail();
        const SQLULEN got = block > 1 ? fetched : 1;
        for (SQLULEN r = 0; r < got; ++r) {
            for (size_t c = 0; c < bound; ++c) {
                const ColPlan& p = plan[c];
                const SQLLEN ind = p.ind[r];
                const char* cell = p.buf.data() + static_cast<size_t>(p.width) * r;
                if (ind == SQL_NULL_DATA) {
                    rows.AppendNull();
                } else if (p.fetch == Fetch::kInt) {
                    rows.AppendText(NumberCell<int64_t>(cell, num));
                } else if (p.fetch == Fetch::kFloat) {
                    rows.AppendText(NumberCell<float>(cell, num));
                } else if (p.fetch == Fetch::kDouble) {
                    rows.AppendText(NumberCell<double>(cell, num));
                } else {
                    const SQLLEN room = p.fetch == Fetch::kChar ? p.width - 1 : p.width;
                    if (ind == SQL_NO_TOTAL || ind > room) {
                        throw DbError("a value does not fit its column buffer", "01004", 0,
                                      "column " + rows.columns()[c].name + " | sql: " + OneLine(sql, 2000));
                    }
                    rows.AppendText(std::string_view(cell, static_cast<size_t>(ind)));
                }
            }
            for (size_t c = bound; c < plan.size(); ++c) {
                const auto value = ReadLong(stmt, static_cast<SQLUSMALLINT>(c + 1),
                                            plan[c].fetch == Fetch::kLongBinary, chunk, fail);
                if (value) {
                    rows.AppendText(*value);
                } else {
                    rows.AppendNull();
                }
            }
        }
    }
    SQLFreeStmt(stmt, SQL_UNBIND);
    if (block > 1) SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    if (sink != nullptr) {
        if (!rows.empty()) sink->Add(rows);
        rows.Clear();
    }
    return rows;
}

}  // namespace

Result OdbcDb::Impl::Execute(Conn& conn, const Statement& statement, bool* sent) {
    const std::optional<Statement> rewritten = WithOutputVariables(statement);
    const Statement& with_outputs = rewritten ? *rewritten : statement;
    const std::optional<Statement> typed = conn.sqlite ? std::nullopt : WithTypedDateTimes(with_outputs);
    const Statement& st = typed ? *typed : with_outputs;
    if (SetsSessionOption(st.sql)) conn.settings_changed = true;
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.dbc, &stmt))) {
        Fail(SQL_HANDLE_DBC, conn.dbc, st.sql, &conn);
    }
    struct StmtGuard {
        SQLHSTMT h;
        ~StmtGuard() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard{stmt};
    const std::function<void()> fail = [&]() { Fail(SQL_HANDLE_STMT, stmt, st.sql, &conn); };

    if (st.timeout_seconds > 0) {
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(st.timeout_seconds)), 0);
    }
    std::vector<const Statement::OutParam*> output_of(st.args.size(), nullptr);
    for (const auto& o : st.outputs) {
        if (o.arg < st.args.size()) output_of[o.arg] = &o;
    }
    std::vector<ParamBuf> params(st.args.size());
    for (size_t i = 0; i < st.args.size(); ++i) {
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        const SQLRETURN rc = output_of[i] ? BindOutput(stmt, n, st.args[i], output_of[i]->kind, params[i])
                                          : BindInput(stmt, n, st.args[i], params[i]);
        if (!SQL_SUCCEEDED(rc)) fail();
    }

    std::vector<DiagRecord> warnings;
    auto note_warnings = [&](SQLRETURN rc) {
        if (rc != SQL_SUCCESS_WITH_INFO) return;
        for (auto& w : ReadDiag(SQL_HANDLE_STMT, stmt))
            warnings.push_back(std::move(w));
    };
    const auto started = Clock::now();
    Result res;
    try {
        if (sent) *sent = true;
        CountBlockingCall();
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(st.sql.data())),
                                     static_cast<SQLINTEGER>(st.sql.size()));
        note_warnings(rc);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail();
        while (true) {
            SQLSMALLINT ncols = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &ncols))) fail();
            if (ncols > 0) {
                res.sets.push_back(
                    ReadResultSet(stmt, ncols, st.sql, fail, res.sets.empty() ? st.sink : nullptr));
            } else {
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count >= 0) res.affected = count;
            }
            rc = SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA) break;
            note_warnings(rc);
            if (!SQL_SUCCEEDED(rc)) fail();
        }
        if (rewritten) {
            // The batch's last result set holds the output variables, in order.
            const size_t n = statement.outputs.size();
            if (res.sets.empty() || res.sets.back().columns().size() != n || res.sets.back().size() != 1) {
                throw DbError("the procedure call returned no output values", "HY000", 0,
                              "sql: " + OneLine(st.sql, 2000));
            }
            const Rows last = std::move(res.sets.back());
            res.sets.pop_back();
            for (size_t i = 0; i < n; ++i) {
                const Cell cell = last.At(0, i);
                res.outputs.push_back(
                    {statement.outputs[i].name, cell ? std::optional<std::string>(*cell) : std::nullopt});
            }
        } else {
            // Output parameters are filled once every result has been read.
            for (const auto& o : st.outputs) {
                if (o.arg < params.size()) res.outputs.push_back({o.name, OutputText(params[o.arg], o.kind)});
            }
        }
    } catch (const DbError& e) {
        LogStatement(st, Clock::now() - started, nullptr, &e, warnings);
        throw;
    }
    LogStatement(st, Clock::now() - started, &res, nullptr, warnings);
    return res;
}

Result OdbcDb::Impl::RunPooled(const Statement& st) {
    for (int attempt = 0;; ++attempt) {
        Lease lease = Acquire();
        bool sent = false;
        try {
            return Execute(*lease, st, &sent);
        } catch (const DbError& e) {
            // 08003 before the statement was handed to the driver: the connection was not open,
            // so nothing reached the server and it may safely go out again on another connection.
            if (!sent && e.sqlstate() == "08003" && attempt < 2) {
                lease->broken = true;
                continue;
            }
            throw;
        }
    }
}

// ---- transactions ----

namespace {

struct TxCore {
    std::shared_ptr<OdbcDb::Impl> impl;
    OdbcDb::Impl::Lease lease;
    bool active = true;
    int savepoints = 0;
};

void RequireActive(const TxCore& core) {
    if (!core.active) throw zucommon::util::Error("the transaction has already ended");
}

void LogTxFailure(const char* what, const std::exception& e) {
    zucommon::util::JsonObject fields;
    fields["error"] = e.what();
    if (const auto* err = dynamic_cast<const zucommon::util::Error*>(&e)) fields["detail"] = err->detail();
    zucommon::util::MainLog().Error(what, fields);
}

class SavepointTx;

class RootTx final : public Tx {
public:
    explicit RootTx(std::shared_ptr<TxCore> core) : core_(std::move(core)) {}
    ~RootTx() override {
        if (!core_->active) return;
        try {
            Rollback();
        } catch (const std::exception& e) {
            LogTxFailure("transaction rollback failed", e);
        }
    }
    Result Run(const Statement& st) override {
        RequireActive(*core_);
        CheckBoundValues(*this, st);
        return core_->impl->Execute(*core_->lease, st);
    }
    std::unique_ptr<Tx> Begin() override;
    const Dialect& dialect() const override { return core_->impl->dialect(); }
    uint64_t DatabaseId() const override { return core_->impl->database_id; }
    void Commit() override { End(true); }
    void Rollback() override { End(false); }

private:
    void End(bool commit) {
        RequireActive(*core_);
        core_->active = false;
        auto lease = std::move(core_->lease);
        if (!commit) {
            core_->impl->EndTransaction(*lease, false);
            return;
        }
        try {
            core_->impl->EndTransaction(*lease, true);
        } catch (const DbError&) {
            if (!lease->broken) {
                try {
                    core_->impl->EndTransaction(*lease, false);
                } catch (const DbError& e) {
                    LogTxFailure("transaction rollback after a failed commit failed", e);
                }
            }
            throw;
        }
    }

    std::shared_ptr<TxCore> core_;
};

class SavepointTx final : public Tx {
public:
    SavepointTx(std::shared_ptr<TxCore> core) : core_(std::move(core)) {
        RequireActive(*core_);
        name_ = "sp" + std::to_string(++core_->savepoints);
        Exec(Standard() ? "SAVEPOINT " + name_ : "SAVE TRANSACTION " + name_);
        active_ = true;
    }
    ~SavepointTx() override {
        if (!active_ || !core_->active) return;
        try {
            Rollback();
        } catch (const std::exception& e) {
            LogTxFailure("savepoint rollback failed", e);
        }
    }
    Result Run(const Statement& st) override {
        Check();
        CheckBoundValues(*this, st);
        return core_->impl->Execute(*core_->lease, st);
    }
    std::unique_ptr<Tx> Begin() override { return std::make_unique<SavepointTx>(core_); }
    const Dialect& dialect() const override { return core_->impl->dialect(); }
    uint64_t DatabaseId() const override { return core_->impl->database_id; }
    void Commit() override {
        Finish();
        // SQL Server has no release: the savepoint's work simply joins the outer transaction.
        if (Standard()) Exec("RELEASE SAVEPOINT " + name_);
    }
    void Rollback() override {
        Finish();
        if (Standard()) {
            Exec("ROLLBACK TO SAVEPOINT " + name_);
            Exec("RELEASE SAVEPOINT " + name_);
        } else {
            Exec("ROLLBACK TRANSACTION " + name_);
        }
    }

private:
    bool Standard() const { return core_->lease->sqlite; }
    void Check() const {
        if (!active_) throw zucommon::util::Error("the transaction has already ended");
        RequireActive(*core_);
    }
    void Finish() {
        Check();
        active_ = false;
    }
    void Exec(const std::string& sql) { core_->impl->Execute(*core_->lease, Statement{sql, {}, {}, 0}); }

    std::shared_ptr<TxCore> core_;
    std::string name_;
    bool active_ = false;
};

std::unique_ptr<Tx> RootTx::Begin() {
    return std::make_unique<SavepointTx>(core_);
}

}  // namespace

// ---- OdbcDb ----

OdbcDb::OdbcDb(DbOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}

OdbcDb::~OdbcDb() = default;

Result OdbcDb::Run(const Statement& statement) {
    CheckBoundValues(*this, statement);
    return impl_->RunPooled(statement);
}

std::unique_ptr<Tx> OdbcDb::Begin() {
    auto core = std::make_shared<TxCore>();
    core->impl = impl_;
    core->lease = impl_->Acquire();
    impl_->SetAutocommit(*core->lease, false);
    return std::make_unique<RootTx>(std::move(core));
}

const Dialect& OdbcDb::dialect() const {
    return impl_->dialect();
}

uint64_t OdbcDb::DatabaseId() const {
    return impl_->database_id;
}

OdbcDb::PoolStats OdbcDb::Stats() const {
    return impl_->Stats();
}

bool OdbcDb::StopBackground(std::chrono::milliseconds wait) {
    return impl_->StopBackground(wait);
}

void OdbcDb::BreakConnectionsForTest() {
    impl_->BreakAll();
}

}  // namespace common::dbutil

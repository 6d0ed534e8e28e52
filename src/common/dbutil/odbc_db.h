#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"

namespace common::dbutil {

/// What the SQL log writes: nothing, failed statements, also warnings and slow statements, or
/// every statement with its time and row count.
enum class SqlLogLevel { kSilent, kError, kWarn, kInfo };

/// "info", "warn" and "error", compared exactly (lower case, no trimming); anything else is silent.
SqlLogLevel ParseSqlLogLevel(std::string_view level);

/// The settings SQL Server clients normally run with, set on every new connection: the mapper
/// quotes names with double quotes, and procedures keep the settings they were created under.
const std::vector<std::string>& SqlServerSessionSettings();

/// How OdbcDb connects and pools.
struct DbOptions {
    std::string connection_string;  // ODBC connection string, as the driver gets it
    std::string password;           // replaced by *** in every message and log line
    bool sqlserver2008 = false;     // the 2008 dialect
    int max_idle_conns = 10;
    int max_open_conns = 50;
    std::chrono::seconds conn_max_lifetime{60};  // since the connection was opened; 0: no limit
    std::chrono::seconds login_timeout{15};
    std::chrono::seconds acquire_timeout{60};   // longest wait for a free connection
    // Of max_open_conns, what one owner (common/dbutil/conn_share.h) may hold while the pool may
    // have to serve another.
    int conn_share_percent = 50;
    std::vector<std::string> session_settings;  // statements run once on each new connection
    // Statements each new connection runs after its session settings and before the pool hands
    // it to anyone (the request that opened it, or the pool in place of a connection it renews),
    // so that the first statements of the hottest paths do not meet cold caches on a request.
    // Their rows are dropped. When one fails, the connection is handed out as it is (cold), unless
    // the failure left it broken or dead: then its opening fails.
    std::vector<Statement> warm_up;
    // Run on each connection the pool opens in place of one that reached conn_max_lifetime, after
    // warm_up and before it replaces the old one, inside a transaction that is always rolled back.
    // The old connection serves meanwhile, so work done here (a first call of the busiest lists,
    // which some engines compile for seconds on each connection) is never met by a request on the
    // renewed one. A failure leaves the connection as it is, unless it broke it.
    std::function<void(Session& tx)> warm_renewed;
    // How long a request that finds every open connection in use waits for one to come back
    // before it opens one of its own (0: it opens at once). Where a new connection's first
    // statements cost seconds of the database's time (some engines compile each procedure anew on
    // every connection), a busy connection that is given back a few milliseconds later serves
    // the request sooner, and the requests on the warm connections do not share the database
    // with the new one's compiling; a request still gets a connection of its own when every open
    // one stays busy (long reports).
    std::chrono::milliseconds busy_wait{0};
    // How long a connection given back beyond max_idle_conns waits for the next request before
    // the pool closes it (0: closed when given back). Load that swings above the idle limit then
    // reuses open connections instead of opening new ones on its requests.
    std::chrono::milliseconds surplus_idle_grace{10000};
    SqlLogLevel log_level = SqlLogLevel::kSilent;
    std::chrono::milliseconds slow_threshold{200};
    std::function<void(std::string_view line)> sql_log;  // where SQL log lines go; empty: standard output
};

/// The database over unixODBC: a pool of connections with the limits of DbOptions. A request that
/// finds no idle connection opens one (opens run side by side, within max_open_conns); a pool
/// thread renews connections before their lifetime ends (the successor signs on and warms while
/// the old one serves, one above max_open_conns for that moment) and closes the idle ones beyond
/// max_idle_conns that stayed unused for surplus_idle_grace. A connection
/// found dead when taken from the pool, or failing with a connection error, is closed and replaced;
/// a statement is sent again only when the failure shows it never reached the server. Text is
/// UTF-8; cells are fetched as text (decimals and money as decimal text, integers and doubles
/// in their shortest form), in blocks of rows when no column is unbounded.
///
/// OUTPUT parameters of a statement (Session::Call) go out as variables of the batch that a final
/// `select` reads back, which every SQL Server driver returns. A connection on which a statement
/// set NOCOUNT, XACT_ABORT, ROWCOUNT or one of the session settings gets the settings it opened
/// with back before the pool hands it out again, so the next user's row counts are real.
class OdbcDb final : public Db {
public:
    /// Opens the first connection to test the settings (it stays in the pool). Throws DbError.
    explicit OdbcDb(DbOptions options);
    ~OdbcDb() override;
    OdbcDb(const OdbcDb&) = delete;
    OdbcDb& operator=(const OdbcDb&) = delete;

    Result Run(const Statement& statement) override;
    std::unique_ptr<Tx> Begin() override;
    const Dialect& dialect() const override;
    uint64_t DatabaseId() const override;

    struct PoolStats {
        int open = 0;        // connections open now (idle and in use)
        int idle = 0;        // of those, waiting in the pool
        int64_t opened = 0;  // ever opened
    };
    PoolStats Stats() const;

    /// Ends the pool's background work (renewals and the closing of surplus connections) and
    /// waits up to `wait` for the one in hand to finish; true when it has. The destructor ends it
    /// too; a process calls this first where what a renewal's warm-up uses may already be gone
    /// when its destructors run.
    bool StopBackground(std::chrono::milliseconds wait);

    /// For tests: cuts every open connection, idle or in use, as a network failure would (the
    /// server side rolls back). Not to be called while another thread runs a statement.
    void BreakConnectionsForTest();

    class Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace common::dbutil

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/odbc_db.h"

namespace common::config {
struct Config;
struct Database;
}  // namespace common::config

namespace common::dbutil {

/// The process-wide database handle. The first successful call opens it from database.* of the
/// configuration; every later call returns the same handle, also to callers arriving together.
/// Throws the configuration reader's error unchanged, "没有配置数据库连接" when database.source is
/// empty, and "数据库访问失败" when the database cannot be reached (the reason goes to the main log,
/// never the password). A failed call keeps nothing: the next call tries again.
Db& OpenOrmDBBase();

/// Connections the process handle holds open now (idle and in use), 0 when it is not open or is
/// no pool of its own; it never opens the handle.
int OpenDbConnections();

/// DbOptions from database.*: the source translated for the ODBC driver (TranslateSource), the
/// pool limits (10 idle, 50 open, 60 s when not above 0), the SQL log level and the SQL Server
/// session settings, and the warm-up of SetConnectionWarming (warm_up.h). Throws
/// zucommon::util::Error for a malformed source.
DbOptions DbOptionsFromConfig(const config::Database& database);

/// How long a request of the process handle waits for a busy connection before it opens one
/// (see DbOptions::busy_wait); set before the handle opens.
void SetConnectionBusyWait(std::chrono::milliseconds wait);

/// Ends the process handle's background work (OdbcDb::StopBackground); true when nothing of it
/// runs any more, or there is no pool.
bool StopDbBackground(std::chrono::milliseconds wait);

/// Notes one call of the list or report procedure `name` (as the runner names it), so that the
/// warm-ups compile the busiest ones on a new connection before it serves. `needs_more`: the call
/// was given arguments (a record, a filter) that a warm-up knowing the name alone cannot give.
void NoteProcedureCall(std::string_view name, bool needs_more = false);

/// The procedures noted most often, busiest first, at most `most`; each passes IsSafeObjectName.
/// `by_name_alone`: only those whose last call needed nothing more (what a new instance of a
/// restart, told the names, can call as the clients do).
std::vector<std::string> BusiestProcedures(std::size_t most, bool by_name_alone = false);

/// For tests: make `db` the process handle (not owned); nullptr forgets the handle, so the next
/// OpenOrmDBBase opens again.
void SetDbForTest(Db* db);

/// For tests: where OpenOrmDBBase reads the configuration and how it opens the database
/// (empty functions: ReadConfig and OdbcDb). Forgets the current handle.
struct DbOpenHooks {
    std::function<const config::Config&()> read_config;
    std::function<std::unique_ptr<Db>(const DbOptions&)> open;
};
void SetDbOpenHooksForTest(DbOpenHooks hooks);

}  // namespace common::dbutil

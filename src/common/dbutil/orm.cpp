/*
 * Opens the process's database handle on first use and hands the same one to later callers. They
 * read it through the atomic `handle` without a lock; opening and replacing it go through open_mu,
 * which also guards `owned` and the hooks. Beside it stand two small stores with locks of their
 * own: the busy wait, copied into the options when they are built, and the call counts of
 * procedures, ranked on request.
 */
#include "common/dbutil/orm.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "common/config/config.h"
#include "common/dbutil/conn_string.h"
#include "common/dbutil/names.h"
#include "common/dbutil/warm_up.h"
#include "zucommon/util/error.h"
#include "zucommon/util/logger.h"

namespace common::dbutil {

namespace {

constexpr const char* kNoSource = "没有配置数据库连接";
constexpr const char* kOpenFailed = "数据库访问失败";

std::mutex open_mu;
// Points at `owned` or at a database set by a test, which is not deleted here.
std::atomic<Db*> handle{nullptr};
std::unique_ptr<Db> owned;
DbOpenHooks hooks;
std::mutex busy_wait_mu;
std::chrono::milliseconds busy_wait{0};

// Calls per procedure, for the restart's warm-up; bounded, as the names are the route table's.
constexpr std::size_t kMostNotedProcedures = 512;
std::mutex calls_mu;
struct ProcedureCalls {
    std::uint64_t count = 0;
    bool needs_more = false;  // the last call was given more than a warm-up gives by the name alone
};
std::map<std::string, ProcedureCalls, std::less<>> procedure_calls;

void LogOpenFailure(const std::string& error, const std::string& detail) {
    zucommon::util::JsonObject fields;
    fields["error"] = error;
    if (!detail.empty()) fields["detail"] = detail;
    zucommon::util::MainLog().Error(kOpenFailed, fields);
}

}  // namespace

DbOptions DbOptionsFromConfig(const config::Database& database) {
    const OdbcSource source = TranslateSource(database.source);
    DbOptions o;
    o.connection_string = source.connection_string;
    o.password = source.password;
    o.sqlserver2008 = source.sqlserver2008;
    if (source.login_timeout_seconds > 0)
        o.login_timeout = std::chrono::seconds(source.login_timeout_seconds);
    o.max_idle_conns = database.max_idle_conns > 0 ? static_cast<int>(database.max_idle_conns) : 10;
    o.max_open_conns = database.max_open_conns > 0 ? static_cast<int>(database.max_open_conns) : 50;
    // A share above 100 is capped, so 250 becomes 100; at 0 or below DbOptions keeps its own
    // default, as it does for the login timeout.
    if (database.max_conns_client_percent > 0)
        o.conn_share_percent = static_cast<int>(std::min<int64_t>(database.max_conns_client_percent, 100));
    o.conn_max_lifetime =
        std::chrono::seconds(database.conn_max_lifetime > 0 ? database.conn_max_lifetime : 60);
    o.log_level = ParseSqlLogLevel(database.log_level);
    o.session_settings = SqlServerSessionSettings();
    ApplyConnectionWarming(o);
    std::lock_guard lock(busy_wait_mu);
    o.busy_wait = busy_wait;
    return o;
}

void SetConnectionBusyWait(std::chrono::milliseconds wait) {
    std::lock_guard lock(busy_wait_mu);
    busy_wait = wait;
}

bool StopDbBackground(std::chrono::milliseconds wait) {
    auto* pool = dynamic_cast<OdbcDb*>(handle.load(std::memory_order_acquire));
    return pool == nullptr || pool->StopBackground(wait);
}

// Once the map is full a new name is dropped, while known names go on counting. The last call
// alone decides needs_more: true and then false leaves false.
void NoteProcedureCall(std::string_view name, bool needs_more) {
    if (!IsSafeObjectName(name)) return;
    std::lock_guard lock(calls_mu);
    if (const auto it = procedure_calls.find(name); it != procedure_calls.end()) {
        ++it->second.count;
        it->second.needs_more = needs_more;
    } else if (procedure_calls.size() < kMostNotedProcedures) {
        procedure_calls.emplace(std::string(name), ProcedureCalls{1, needs_more});
    }
}

// Copies the counts under the lock and sorts after releasing it, so NoteProcedureCall does not
// wait for the sort. Equal counts stay in name order: a=3, b=5, c=3 with `most` 2 gives b, a.
std::vector<std::string> BusiestProcedures(std::size_t most, bool by_name_alone) {
    std::vector<std::pair<std::uint64_t, std::string>> calls;
    {
        std::lock_guard lock(calls_mu);
        for (const auto& [name, noted] : procedure_calls)
            if (!by_name_alone || !noted.needs_more) calls.emplace_back(noted.count, name);
    }
    std::stable_sort(calls.begin(), calls.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& [n, name] : calls) {
        if (out.size() == most) break;
        out.push_back(std::move(name));
    }
    return out;
}

Db& OpenOrmDBBase() {
    if (Db* db = handle.load(std::memory_order_acquire)) return *db;
    std::lock_guard lock(open_mu);
    // Another caller may have opened the handle while this one waited for the lock; without this
    // second look it would be opened again and the first one destroyed under its users.
    if (Db* db = handle.load(std::memory_order_relaxed)) return *db;

    const config::Config& cfg = hooks.read_config ? hooks.read_config() : config::ReadConfig();
    if (cfg.database.source.empty()) throw zucommon::util::Error(kNoSource);
    std::unique_ptr<Db> db;
    // A malformed source throws inside this block too, so it is logged and reported as
    // kOpenFailed, just like a failed open.
    try {
        const DbOptions options = DbOptionsFromConfig(cfg.database);
        db = hooks.open ? hooks.open(options) : std::make_unique<OdbcDb>(options);
    } catch (const zucommon::util::Error& e) {
        LogOpenFailure(e.what(), e.detail());
        throw zucommon::util::Error(kOpenFailed, 500, e.what());
    }
    if (!db) {
        LogOpenFailure("no database handle", {});
        throw zucommon::util::Error(kOpenFailed);
    }
    owned = std::move(db);
    handle.store(owned.get(), std::memory_order_release);
    return *owned;
}

int OpenDbConnections() {
    const auto* pool = dynamic_cast<const OdbcDb*>(handle.load(std::memory_order_acquire));
    return pool ? pool->Stats().open : 0;
}

void SetDbForTest(Db* db) {
    std::lock_guard lock(open_mu);
    handle.store(db, std::memory_order_release);
    // Passing the owned database itself must not destroy it. Any other one is released only after
    // `handle` has stopped pointing at it.
    if (db != owned.get()) owned.reset();
}

void SetDbOpenHooksForTest(DbOpenHooks new_hooks) {
    std::lock_guard lock(open_mu);
    hooks = std::move(new_hooks);
    handle.store(nullptr, std::memory_order_release);
    owned.reset();
}

}  // namespace common::dbutil

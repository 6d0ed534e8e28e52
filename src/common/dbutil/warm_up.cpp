#include "common/dbutil/warm_up.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/redis.h"
#include "zucommon/util/logger.h"

namespace common::dbutil {

namespace {

std::mutex warming_mu;
ConnectionWarming warming;

ConnectionWarming CurrentWarming() {
    std::lock_guard lock(warming_mu);
    return warming;
}

}  // namespace

void SetConnectionWarming(ConnectionWarming set) {
    std::lock_guard lock(warming_mu);
    warming = std::move(set);
}

void ApplyConnectionWarming(DbOptions& options) {
    std::lock_guard lock(warming_mu);
    options.warm_up = warming.statements;
    if (warming.call) options.warm_renewed = &WarmConnection;
}

std::vector<std::string> WarmProcedures() {
    std::lock_guard lock(warming_mu);
    return warming.call ? BusiestProcedures(warming.most_procedures) : std::vector<std::string>();
}

void WarmConnection(Session& tx) {
    const ConnectionWarming now = CurrentWarming();
    if (!now.call) return;
    for (const std::string& name : BusiestProcedures(now.most_procedures))
        now.call(tx, name, now.call_seconds);
}

void OpenWarmConnections(int connections_before, const std::vector<std::string>& procedures_before,
                                       std::stop_token stopping) {
    constexpr auto kGivingBack = std::chrono::seconds(2);
    // A few connections warm up at a time: the database's work for each is the same either way,
    // and the instance before keeps its share of the database for the clients it serves meanwhile.
    constexpr int kWarmingAtOnce = 4;
    const ConnectionWarming bounds = CurrentWarming();
    const auto started = std::chrono::steady_clock::now();
    const config::Database& database = config::ReadConfig().database;
    // A malformed source throws here: no connection of this instance could ever open.
    const DbOptions pool = database.source.empty() ? DbOptions{} : DbOptionsFromConfig(database);
    const int most = std::max(pool.max_open_conns, 1);
    const int count = std::clamp(connections_before, std::min(pool.max_idle_conns, most), most);
    for (const std::string& name : procedures_before)
        NoteProcedureCall(name);

    struct Opening {
        std::mutex mu;
        std::condition_variable cv;
        int warming = 0;
        int held = 0;
        int returned = 0;
        bool over = false;
        bool stopped = false;
    };
    auto opening = std::make_shared<Opening>();
    for (int i = 0; i < count; ++i) {
        // Detached: one still opening at the bound (a database that does not answer) ends on its
        // own; the process's end waits for DbBackgroundInUse before it destroys the handle.
        std::thread([opening, count] {
            const DbBackgroundUse in_use;
            std::unique_ptr<Tx> tx;
            std::optional<RedisConn> redis;
            bool late = false;
            {
                std::unique_lock lock(opening->mu);
                opening->cv.wait(lock, [&] { return opening->over || opening->warming < kWarmingAtOnce; });
                ++opening->warming;
                late = opening->over;
            }
            if (!late) {
                try {
                    tx = OpenOrmDBBase().Begin();
                    redis.emplace(NewRedisConn());
                    redis->Command({"PING"});
                } catch (const std::exception&) {
                    // Met again, and reported, by the first request that needs it.
                }
                if (tx) WarmConnection(*tx);
            }
            {
                std::lock_guard lock(opening->mu);
                --opening->warming;
                opening->cv.notify_all();
            }
            std::unique_lock lock(opening->mu);
            ++opening->held;
            opening->cv.notify_all();
            opening->cv.wait(lock, [&] { return opening->over || opening->held == count; });
            lock.unlock();
            tx.reset();
            redis.reset();
            lock.lock();
            ++opening->returned;
            opening->cv.notify_all();
        }).detach();
    }
    const std::stop_callback on_stop(stopping, [opening] {
        std::lock_guard lock(opening->mu);
        opening->stopped = true;
        opening->cv.notify_all();
    });
    std::unique_lock lock(opening->mu);
    opening->cv.wait_until(lock, started + bounds.opening,
                           [&] { return opening->held == count || opening->stopped; });
    // None warm yet: the clients coming over would meet only connections that compile for
    // seconds. The instance before serves until this one takes over, up to its own bound: wait
    // for a first warm connection while that lasts.
    opening->cv.wait_until(lock, started + bounds.opening_cold,
                           [&] { return opening->held > 0 || opening->held == count || opening->stopped; });
    opening->over = true;
    opening->cv.notify_all();
    const int held = opening->held;
    opening->cv.wait_until(lock, std::chrono::steady_clock::now() + kGivingBack,
                           [&] { return opening->returned >= held || opening->stopped; });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    zucommon::util::MainLog().Info("连接预热完成", {{"ms", ms},
                                                    {"opened", held},
                                                    {"returned", opening->returned},
                                                    {"of", count},
                                                    {"procedures", static_cast<int64_t>(WarmProcedures().size())}});
}

}  // namespace common::dbutil

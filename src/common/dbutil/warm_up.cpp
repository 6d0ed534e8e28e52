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
    if (warming.call) options.warm_renewed = [](Session& tx) { WarmConnection(tx); };
}

std::vector<std::string> WarmProcedures() {
    std::lock_guard lock(warming_mu);
    return warming.call ? BusiestProcedures(warming.most_procedures, /*by_name_alone=*/true)
                        : std::vector<std::string>();
}

void WarmConnection(Session& tx, std::chrono::steady_clock::time_point until, std::stop_token stop) {
    const ConnectionWarming now = CurrentWarming();
    if (!now.call) return;
    constexpr int kShortestCall = 5;
    for (const std::string& name : BusiestProcedures(now.most_procedures)) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero() || stop.stop_requested()) return;
        // A call begun near the end gets a few seconds: a call cut short warms nothing.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left).count();
        now.call(
            tx, name,
            static_cast<int>(std::min<int64_t>(std::max<int64_t>(seconds, kShortestCall), now.call_seconds)));
    }
}

namespace {

// The reason a database gave for a connection that does not work, as its opener reports it.
std::string ReasonOf(const std::exception& e) {
    if (const auto* error = dynamic_cast<const zucommon::util::Error*>(&e); error && !error->detail().empty())
        return error->detail();
    return e.what();
}

}  // namespace

void OpenWarmConnections(int connections_before, const std::vector<std::string>& procedures_before,
                         std::stop_token stopping, std::chrono::steady_clock::time_point answer_by) {
    constexpr auto kGivingBack = std::chrono::seconds(2);
    // A few connections sign on at a time: the database's work for each is the same either way,
    // and the instance before keeps its share of the database for the clients it serves meanwhile.
    constexpr int kSigningOnAtOnce = 4;
    const ConnectionWarming bounds = CurrentWarming();
    const int listing_at_once = std::max(bounds.listing_connections, 1);
    const auto started = std::chrono::steady_clock::now();
    const config::Database& database = config::ReadConfig().database;
    const auto log_done = [&](int64_t opened, int64_t warm, int64_t returned, int64_t of) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        zucommon::util::MainLog().Info(
            "连接预热完成",
            {{"ms", ms},
             {"opened", opened},
             {"warm", warm},
             {"returned", returned},
             {"of", of},
             {"procedures", static_cast<int64_t>(BusiestProcedures(bounds.most_procedures).size())}});
    };
    if (database.source.empty()) {
        log_done(0, 0, 0, 0);
        return;
    }
    // A malformed source throws here: no connection of this instance could ever open.
    const DbOptions pool = DbOptionsFromConfig(database);
    const int most = std::max(pool.max_open_conns, 1);
    // Up to the idle limit: those the instance before held beyond it were its surplus (often the
    // warm-up's own, given back moments before the restart), and counting them made each restart
    // of a quick series open more connections than the one before.
    const int idle = std::clamp(pool.max_idle_conns, 1, most);
    const int count = std::clamp(connections_before, 1, idle);
    for (const std::string& name : procedures_before)
        NoteProcedureCall(name);

    struct Opening {
        std::mutex mu;
        std::condition_variable_any cv;
        int signing = 0;   // signing on now
        int working = 0;   // signed on and answered
        int listing = 0;   // calling the lists now
        int warm = 0;      // working ones whose lists are called
        int finished = 0;  // done with all they do before they are given back
        int returned = 0;
        bool first_done = false;
        bool over = false;
        bool cold_back = false;  // those that did not call the lists are back in the pools
        bool stopped = false;
        std::string failure;  // the first reason a connection did not work
    };
    auto opening = std::make_shared<Opening>();
    for (int i = 0; i < count; ++i) {
        // Detached: one still opening or calling a list at the bound (a database that does not
        // answer) ends on its own; the process's end waits for DbBackgroundInUse before it destroys
        // the handle.
        std::thread([opening, i, bounds, listing_at_once, started, stopping] {
            const DbBackgroundUse in_use;
            std::unique_ptr<Tx> tx;
            std::optional<RedisConn> redis;
            bool late = false;
            {
                std::unique_lock lock(opening->mu);
                opening->cv.wait(lock, [&] {
                    return opening->over ||
                           ((i == 0 || opening->first_done) && opening->signing < kSigningOnAtOnce);
                });
                ++opening->signing;
                // After a first connection that did not work, the others would only ask again.
                late = opening->over || (i > 0 && opening->working == 0);
            }
            bool works = false;
            bool calls = false;  // it called the lists
            std::string failure;
            if (!late) {
                try {
                    tx = OpenOrmDBBase().Begin();
                    tx->Run(Statement{"select 1", {}, {}, bounds.answer_seconds});
                    works = true;
                } catch (const std::exception& e) {
                    failure = ReasonOf(e);
                    tx.reset();
                }
            }
            {
                std::lock_guard lock(opening->mu);
                --opening->signing;
                if (works) ++opening->working;
                if (!works && opening->failure.empty()) opening->failure = failure;
                if (i == 0) opening->first_done = true;
                opening->cv.notify_all();
            }
            if (works) {
                try {
                    redis.emplace(NewRedisConn());
                    redis->Command({"PING"});
                } catch (const std::exception&) {
                    // Met again, and reported, by the first request that needs it.
                }
                // A few call the lists at a time, for a while after the start: a list's first
                // call on a connection is seconds of the database's time, which the clients of the
                // instance before share meanwhile.
                {
                    std::unique_lock lock(opening->mu);
                    calls = opening->cv.wait_until(lock, stopping, started + bounds.listing, [&] {
                        return opening->over || opening->listing < listing_at_once;
                    }) && !opening->over;
                    if (calls) ++opening->listing;
                }
                if (calls) WarmConnection(*tx, started + bounds.listing, stopping);
            }
            std::unique_lock lock(opening->mu);
            if (calls) {
                --opening->listing;
                ++opening->warm;
            }
            ++opening->finished;
            opening->cv.notify_all();
            // Those that called the lists go back last: a request takes the connection given back
            // last, and a client on one whose lists are not called waits for their compiling.
            opening->cv.wait(lock, [&] { return opening->over && (!calls || opening->cold_back); });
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
    opening->cv.wait_until(lock, std::min(started + bounds.opening_cold, answer_by),
                           [&] { return opening->first_done || opening->stopped; });
    if (opening->working > 0)
        opening->cv.wait_until(lock, std::min(started + bounds.opening, answer_by),
                               [&] { return opening->finished == count || opening->stopped; });
    opening->over = true;
    opening->cv.notify_all();
    if (opening->working == 0 && !opening->stopped && connections_before > 0) {
        // The clients would meet a database they cannot use where the instance before served them
        // with its own: that one serves on. One that held no connection loses its clients nothing.
        // The time it waited: its own bound, or less when the instance before waits no longer.
        const auto waited =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
                .count();
        throw zucommon::util::Error(opening->failure.empty()
                                        ? "数据库在" + std::to_string(waited) + "秒内没有应答"
                                        : opening->failure);
    }
    const int finished = opening->finished;
    const int warm = opening->warm;
    const auto giving_back = std::chrono::steady_clock::now() + kGivingBack;
    opening->cv.wait_until(lock, giving_back,
                           [&] { return opening->returned >= finished - warm || opening->stopped; });
    opening->cold_back = true;
    opening->cv.notify_all();
    opening->cv.wait_until(lock, giving_back,
                           [&] { return opening->returned >= finished || opening->stopped; });
    log_done(opening->working, warm, opening->returned, count);
}

}  // namespace common::dbutil

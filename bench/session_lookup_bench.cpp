// Finding a session by its id (what the renewal and the request gate do on every
// API request), on an empty Redis and on one that holds 300,000 other keys. With the
// index both take the same few commands; the key search they replace grew with the keys.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/dbutil/redis.h"
#include "httpsrv/httputil/session.h"
#include "support/redis_server.h"

namespace {

using httpsrv::httputil::kSessionCookie;
using httpsrv::httputil::SessionRecord;
using httpsrv::httputil::SessionStore;

constexpr char kSessionId[] = "0123456789abcdef0123456789abcdef";

testsupport::RedisServer& Redis() {
    static auto* redis = new testsupport::RedisServer();
    return *redis;
}

common::dbutil::RedisPool SlowPool() {
    auto settings = Redis().Settings();
    settings.command_timeout = std::chrono::seconds(60);
    return common::dbutil::RedisPool(settings);
}

void Fill(long long keys) {
    Redis().FlushAll();
    // Other keys of the application, written by a script on the server.
    if (keys > 0)
        SlowPool().Get().Command({"EVAL",
                         "for i=1,tonumber(ARGV[1]) do redis.call('SET','shop1:other:'..i,'x') end return 1", "0",
                         std::to_string(keys)});
}

void BM_SessionCheck(benchmark::State& state) {
    Fill(state.range(0));
    SessionStore store(common::dbutil::RedisPool(Redis().Settings()), {});
    SessionRecord r;
    r.user_id = "U1";
    r.session_id = kSessionId;
    store.SaveSession(kSessionCookie, "U1", r);
    for (auto _ : state) {
        auto renewal = store.ContinueCookie(kSessionCookie, kSessionId);
        auto found = store.GetSessionUserID(kSessionCookie, kSessionId);
        benchmark::DoNotOptimize(renewal);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionCheck)->Arg(0)->Arg(300000)->Unit(benchmark::kMicrosecond);

// The key search that finding a session took before the index, for comparison.
void BM_KeySearch(benchmark::State& state) {
    Fill(state.range(0));
    auto pool = SlowPool();
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.Get().Command({"KEYS", std::string("shop1:vantoqsession:") + kSessionId + ":*"}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeySearch)->Arg(0)->Arg(300000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

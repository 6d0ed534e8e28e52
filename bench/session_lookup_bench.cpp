// Finding a session by its id (what the renewal and the request gate do on every
// API request) for a valid and an unknown cookie, and the Redis work of the session check of
// a SaaS user's newest session, on an empty Redis and on one that holds 300,000 other keys.
// With the index and the owners' sets each takes the same few commands whatever Redis holds;
// the key search they replace grew with the keys. The walk that indexes older sessions once
// at start is timed too.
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
    SlowPool().Get().Command({"FLUSHALL"});
    // Other keys of the application, written by a script on the server.
    if (keys > 0)
        SlowPool().Get().Command(
            {"EVAL", "for i=1,tonumber(ARGV[1]) do redis.call('SET','shop1:other:'..i,'x') end return 1", "0",
             std::to_string(keys)});
}

void Save(const SessionStore& store, const std::string& session_id, const std::string& saas_user_id) {
    SessionRecord r;
    r.user_id = "U1";
    r.session_id = session_id;
    r.saas_user_id = saas_user_id;
    store.SaveSession(kSessionCookie, "U1", r);
}

// The renewal and the gate's look-up of one API request, as the router and the gate make them.
void Request(const SessionStore& store, const char* session_id) {
    auto renewal = store.ContinueCookie(kSessionCookie, session_id);
    auto found = store.GetSessionUserID(kSessionCookie, session_id);
    benchmark::DoNotOptimize(renewal);
    benchmark::DoNotOptimize(found);
}

void BM_ValidCookie(benchmark::State& state) {
    Fill(state.range(0));
    SessionStore store(SlowPool(), {});
    Save(store, kSessionId, "");
    for (auto _ : state)
        Request(store, kSessionId);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValidCookie)->Arg(0)->Arg(300000)->Unit(benchmark::kMicrosecond);

void BM_UnknownCookie(benchmark::State& state) {
    Fill(state.range(0));
    SessionStore store(SlowPool(), {});
    Save(store, kSessionId, "");
    for (auto _ : state)
        Request(store, "fedcba9876543210fedcba9876543210");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnknownCookie)->Arg(0)->Arg(300000)->Unit(benchmark::kMicrosecond);

// session.check of the newest of three sessions of one SaaS user: the router's renewal, the
// handler's look-up, the session's exit_timeout, pushing the two older ones out, and its renewal.
void BM_NewestSessionCheck(benchmark::State& state) {
    Fill(state.range(0));
    SessionStore store(SlowPool(), {});
    Save(store, "1123456789abcdef0123456789abcdef", "saas1");
    Save(store, "2123456789abcdef0123456789abcdef", "saas1");
    Save(store, kSessionId, "saas1");
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.ContinueCookie(kSessionCookie, kSessionId));
        const auto session = store.GetSessionUserID(kSessionCookie, kSessionId);
        if (!store.ReadSessionField(session.key, "exit_timeout"))
            store.SetSameSaasUserIDOtherSessionExitTimeout(kSessionCookie, kSessionId, 5);
        store.RenewSession(kSessionCookie, session);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewestSessionCheck)->Arg(0)->Arg(300000)->Unit(benchmark::kMicrosecond);

// The walk at start over every key, with 1,000 older sessions among the others.
void BM_IndexAtStart(benchmark::State& state) {
    Fill(state.range(0));
    SlowPool().Get().Command(
        {"EVAL",
         "for i=1,1000 do local k='shop1:vantoqsession:'..string.format('%032x', i)..':U'..i..':S'..(i%10) "
         "redis.call('HSET',k,'user_id','U'..i) redis.call('EXPIRE',k,86400) end return 1",
         "0"});
    auto settings = Redis().Settings();
    settings.command_timeout = std::chrono::seconds(60);
    SessionStore store(common::dbutil::RedisPool(settings), {});
    for (auto _ : state) {
        state.PauseTiming();
        SlowPool().Get().Command(
            {"EVAL",
             "for _,k in ipairs(redis.call('KEYS','shop1:vantoqsession_*')) do redis.call('DEL',k) end "
             "return 1",
             "0"});
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.IndexExistingSessions(kSessionCookie));
    }
}
BENCHMARK(BM_IndexAtStart)->Arg(300000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The key search that finding a session took before the index, for comparison.
void BM_KeySearch(benchmark::State& state) {
    Fill(state.range(0));
    auto pool = SlowPool();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pool.Get().Command({"KEYS", std::string("shop1:vantoqsession:") + kSessionId + ":*"}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeySearch)->Arg(0)->Arg(300000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

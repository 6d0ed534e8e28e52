// Serves POST /ping through the HTTP engine with the production middleware (access log,
// recovery, gzip, cross-origin) for load tests. Usage: ping_server [addr] [log dir].
//
// With PING_REDIS=host:port it also serves POST /vantoq/bench.gated through the real
// router: the session cookie's renewal, then the gate's session look-up, both in that
// Redis, and a reply with the user id. It writes one session at start (user PING_USER, default
// "U1", id PING_SESSION, default "benchsession"); the session lifetime and key prefix come from
// vantoqsrv.toml of the working folder, as in the server. The gate's working-hours
// check reads the database and is left out.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/redis.h"
#include "httpsrv/engine.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/httputil/session_context.h"
#include "httpsrv/router.h"

namespace {

void Ping(httpsrv::Context& ctx) {
    httpsrv::httputil::JsonReplySuccess(ctx, "pong");
}

// What a gated handler does before its own work: the gate's look-up of the session.
void BenchGated(httpsrv::Context& ctx) {
    namespace httputil = httpsrv::httputil;
    const auto session = httputil::SessionUserID(ctx, httputil::kSessionCookie);
    if (session.user_id.empty()) {
        httputil::JsonReplyError(ctx, -1, httputil::kInvalidSessionText);
        return;
    }
    httputil::JsonReplySuccess(ctx, session.user_id);
}

std::unique_ptr<httpsrv::Router> g_router;

void Route(httpsrv::Context& ctx) {
    if (ctx.Method() == "POST" && ctx.Path() == "/ping") return httpsrv::httputil::RunHandler(Ping, ctx);
    if (g_router) return g_router->Dispatch(ctx);
    httpsrv::httputil::JsonReply404(ctx);
}

void SetUpGatedRoute(const std::string& redis, const std::string& session_id, const std::string& user) {
    namespace httputil = httpsrv::httputil;
    auto settings = common::dbutil::RedisSettingsFromConfig(common::config::ReadConfig());
    settings.server = redis;
    common::dbutil::SetDefaultRedisPool(common::dbutil::RedisPool(settings));
    const auto store = httputil::DefaultSessionStore();
    httputil::SessionRecord record;
    record.user_id = user;
    record.user_code = user;
    record.user_name = "bench";
    record.session_id = session_id;
    store.SaveSession(httputil::kSessionCookie, record.user_id, record);
    httpsrv::RouteMap table;
    table.emplace("/vantoq/bench.gated", httpsrv::Handler{BenchGated, httpsrv::Guard::kSession, "BenchGated"});
    g_router = std::make_unique<httpsrv::Router>(std::move(table), httpsrv::RouterOptions{});
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so that only sigwait below sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const std::string addr = argc > 1 ? argv[1] : "127.0.0.1:18080";
    httpsrv::EngineOptions options;
    options.http_log_dir = argc > 2 ? argv[2] : "logs";
    options.middleware.gzip = true;
    options.middleware.cors_origins = std::vector<std::string>{};
    if (const char* v = std::getenv("PING_IO_THREADS"))
        options.io_threads = static_cast<unsigned>(std::atoi(v));
    if (const char* v = std::getenv("PING_WORKERS"))
        options.worker_threads = static_cast<unsigned>(std::atoi(v));
    if (const char* v = std::getenv("PING_SPINNERS")) options.worker_spinners = std::atoi(v);
    // PING_INLINE=1: /ping runs on the network thread, as a route that never blocks may.
    if (const char* v = std::getenv("PING_INLINE"); v != nullptr && *v == '1')
        options.run_inline = [](const httpsrv::Context& ctx) { return ctx.Path() == "/ping"; };
    if (const char* redis = std::getenv("PING_REDIS"); redis != nullptr && *redis != '\0') {
        try {
            const char* id = std::getenv("PING_SESSION");
            const char* user = std::getenv("PING_USER");
            SetUpGatedRoute(redis, id != nullptr && *id != '\0' ? id : "benchsession",
                            user != nullptr && *user != '\0' ? user : "U1");
            // The renewal waits for Redis on the network thread, as in the server.
            options.park = &httpsrv::Router::ParkForSession;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "session: %s\n", e.what());
            return 1;
        }
    }
    httpsrv::Engine engine(options, Route);
    engine.HttpLog().SetFlushInterval(std::chrono::milliseconds(200));
    try {
        const auto port = engine.Listen(addr);
        std::printf("listening on port %u\n", port);
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    engine.Start();
    int sig = 0;
    sigwait(&set, &sig);
    engine.Drain(std::chrono::seconds(5));
    return 0;
}

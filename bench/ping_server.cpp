// Serves POST /ping through the HTTP engine with the production middleware (access log,
// recovery, gzip, cross-origin) for load tests. Usage: ping_server [addr] [log dir].
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "httpsrv/engine.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/httputil/reply.h"

namespace {

void Ping(httpsrv::Context& ctx) {
    httpsrv::httputil::JsonReplySuccess(ctx, "pong");
}

void Route(httpsrv::Context& ctx) {
    if (ctx.Method() == "POST" && ctx.Path() == "/ping") return httpsrv::httputil::RunHandler(Ping, ctx);
    httpsrv::httputil::JsonReply404(ctx);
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
    // PING_INLINE=1: /ping runs on the network thread, as a route that never blocks may.
    if (const char* v = std::getenv("PING_INLINE"); v != nullptr && *v == '1')
        options.run_inline = [](const httpsrv::Context& ctx) { return ctx.Path() == "/ping"; };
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

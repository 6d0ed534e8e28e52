#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "httpsrv/middleware.h"

namespace common::config {
struct Config;
}  // namespace common::config

namespace httpsrv {

namespace httputil {
class HttpLog;
}  // namespace httputil

struct EngineOptions {
    MiddlewareOptions middleware;
    /// Larger request bodies are answered with 413 and the connection is closed.
    std::size_t body_limit = 64 << 20;
    /// Larger request heads are answered with 431.
    std::size_t header_limit = 1 << 20;
    /// Threads that run the network; 0: one per CPU the process may use.
    unsigned io_threads = 0;
    /// Threads that run handlers (they may block on the database); 0: 4 per CPU the
    /// process may use, at least 8.
    unsigned worker_threads = 0;
    /// Requests for which this is true run on the network thread instead of the worker
    /// pool: only for handlers that never block (the built-in ping, fixed replies).
    std::function<bool(const Context&)> run_inline;
    /// The HTTP log to write to; when null the engine opens one in `http_log_dir`.
    std::shared_ptr<httputil::HttpLog> http_log;
    std::string http_log_dir = "logs";
};

/// The CPUs this process may run on (its affinity mask, as `taskset` or a container's
/// cpuset leaves it), at least 1; what the thread counts are sized from.
unsigned UsableCpus();

/// The options the configuration asks for: debug mode, gzip when `httpserver.gzip` is
/// 1, 2 or 3, the cross-origin patterns of `httpserver.access_control_allow.origin`.
EngineOptions EngineOptionsFromConfig(const common::config::Config& config);

/// The HTTP/1.1 server: keep-alive connections read on a few network threads, each
/// request run through the middleware chain and `dispatch` on the worker pool, the
/// reply written back. Handler code sees only Context.
class Engine {
public:
    Engine(EngineOptions options, Dispatch dispatch);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Listens on "host:port" (empty host: all interfaces; port 0: any free port) and
    /// returns the port. Throws zucommon::util::Error with the system's text.
    uint16_t Listen(std::string_view addr);
    /// Accepts on a socket that is already listening; the engine owns it from now on.
    void AcceptOn(int listen_fd);
    /// Starts the network and worker threads and returns.
    void Start();
    /// Serves one accepted connection, taking ownership of `fd`. `already_read` holds
    /// bytes that were read from it before (by a connection classifier); they are
    /// parsed first. Callable from any thread once started.
    void ServeConnection(int fd, std::string already_read = {});

    /// Closes the listening sockets now; open connections go on.
    void StopAccepting();
    /// Stops accepting, closes idle keep-alive connections, answers further requests
    /// with `Connection: close`, and waits at most `grace` for running requests. True
    /// when none was left running.
    bool Drain(std::chrono::milliseconds grace);
    /// Requests between their head being read and their reply being written.
    std::size_t ActiveRequests() const;
    /// Closes every connection and joins the threads; a handler still running is waited for.
    void Stop();

    httputil::HttpLog& HttpLog();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace httpsrv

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

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace httpsrv {

namespace httputil {
class HttpLog;
}  // namespace httputil

struct EngineOptions {
    MiddlewareOptions middleware;
    /// Larger request bodies are answered with 413 and the connection is closed: JSON
    /// and every other kind but uploads.
    std::size_t body_limit = 4 << 20;
    /// The same for multipart/form-data bodies (uploads).
    std::size_t upload_body_limit = 64 << 20;
    /// Bytes of request bodies held by all connections together, counted as they
    /// arrive (not as their heads declare); a body whose next bytes would go over it is
    /// answered with 503 and the connection is closed. The first 64 KiB of each body are
    /// not counted.
    std::size_t bodies_in_flight_limit = 256 << 20;
    /// Of that cap, what one owner may hold at once: a session that `admit_upload` named
    /// (under `kBodyOwnerValue`), else the client's address as the socket gives it. One client
    /// that sends large bodies and then stalls cannot refuse the bodies of everyone else. 0:
    /// no share of its own. From the configuration: `max_bodies_client_percent` of the cap, at
    /// least one upload body's limit.
    std::size_t bodies_per_owner_limit = 64 << 20;
    /// Bytes of replies held in memory by all connections together while they are
    /// written (files and bundle entries sent in pieces hold none); a reply that would
    /// go over it is answered with 503 instead. The first 64 KiB of each are not counted.
    std::size_t replies_in_flight_limit = 256 << 20;
    /// Larger request heads are answered with 431.
    std::size_t header_limit = 1 << 20;
    /// A connection is closed when a request head has not arrived this long after the
    /// connection was opened or the head's first byte came.
    std::chrono::milliseconds header_timeout{std::chrono::seconds(20)};
    /// ... when no byte of a request body arrives for this long.
    std::chrono::milliseconds body_timeout{std::chrono::seconds(60)};
    /// ... when a request body has not arrived whole this long after its head.
    std::chrono::milliseconds body_deadline{std::chrono::seconds(600)};
    /// ... when a request body brings fewer than this many bytes a second over the last
    /// `body_timeout` (its first such window begins at its head): what it sent before buys
    /// no time later on. 0: no minimum.
    std::size_t body_min_rate = 1024;
    /// ... when the client takes no byte of a reply for this long.
    std::chrono::milliseconds write_timeout{std::chrono::seconds(60)};
    /// ... when a keep-alive connection sends no new request for this long.
    std::chrono::milliseconds idle_timeout{std::chrono::seconds(120)};
    /// During a drain, how long an idle keep-alive connection is kept for a request
    /// already on its way before it is shut.
    std::chrono::milliseconds drain_idle_wait{std::chrono::seconds(1)};
    /// Connections accepted by the engine's own listeners at most at once; 0: no limit.
    std::size_t max_connections = 0;
    /// Threads that run the network; 0: one per CPU the process may use.
    unsigned io_threads = 0;
    /// Threads that run handlers (they may block on the database); 0: 4 per CPU the
    /// process may use, at least 8.
    unsigned worker_threads = 0;
    /// Idle workers that spin at most at once before they sleep; -1: the default (none).
    int worker_spinners = -1;
    /// Asked on the worker pool with the head of an upload (a multipart/form-data body)
    /// before its body takes any of the in-flight cap (bodies up to 64 KiB are not
    /// asked): true lets the body be read; false sends the reply the check wrote into
    /// `head` (its status alone when it wrote no body) and closes the connection, so that
    /// callers the check refuses cannot hold the cap the others upload through. Unset:
    /// every upload is read.
    std::function<bool(Context& head)> admit_upload;
    /// Requests for which this is true run on the network thread instead of the worker
    /// pool: only for handlers that never block (the built-in ping, fixed replies).
    std::function<bool(const Context&)> run_inline;
    /// Work a request waits for on the network before its handler runs, without holding a
    /// thread (the session cookie's renewal in Redis). Called on the request's network
    /// thread with that thread's event loop: false when the request needs nothing, else it
    /// calls `resume` once, on that thread and never from inside the call, when it is over.
    /// The request then goes on as `run_inline` and the pools decide.
    std::function<bool(Context&, boost::asio::io_context&, std::function<void()> resume)> park;
    /// Requests bound for the worker pool run on the thread that read them, without a
    /// hand-off, while their path's handler has lately been short: a run of calls of well
    /// under a millisecond that waited on no database or Redis call (learnt on the pool).
    /// A call that takes long or waits on one sends the path back to the pool at once.
    bool short_handlers_inline = true;
    /// Requests for which this is true run on a small pool of their own, so that they
    /// never wait behind handlers blocked on Redis or the database (static files).
    std::function<bool(const Context&)> run_on_file_pool;
    /// Threads of that pool; 0: 4.
    unsigned file_threads = 0;
    /// The HTTP log to write to; when null the engine opens one in `http_log_dir`.
    std::shared_ptr<httputil::HttpLog> http_log;
    std::string http_log_dir = "logs";
};

/// The Context value (a std::string) by which `admit_upload` names the owner of a body it
/// admits, for `bodies_per_owner_limit`.
inline constexpr const char* kBodyOwnerValue = "body_owner";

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
    /// Stops accepting, answers every further request with `Connection: close`, shuts
    /// an idle keep-alive connection once `drain_idle_wait` has passed with no request
    /// bytes pending, and waits at most `grace` for running requests and open
    /// connections. True when no request was left running.
    bool Drain(std::chrono::milliseconds grace);
    /// Requests between their first byte being read and their reply being written.
    std::size_t ActiveRequests() const;
    /// Connections the engine holds open.
    std::size_t OpenConnections() const;
    /// Closes every connection and joins the threads; a handler still running is waited for.
    void Stop();

    httputil::HttpLog& HttpLog();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace httpsrv

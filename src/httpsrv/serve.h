#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "httpsrv/route_table.h"

namespace httpsrv {

/// The pid file of the running server, in the working folder.
inline constexpr const char* kPidFile = "vantoqsrv.pid";

struct ServeOptions {
    /// The POST tables besides the built-in paths.
    PostTables routes;
    /// Starts the background jobs, once the listener is up.
    std::function<void()> start_jobs;
    /// Stops them when serving ends, waiting at most the given time; it runs beside the drain.
    /// True when every job has ended.
    std::function<bool(std::chrono::milliseconds)> stop_jobs;
    /// How long the jobs are given to end.
    std::chrono::milliseconds jobs_grace{std::chrono::seconds(10)};
    /// How long a stop or restart waits at most for the requests it has read (their bodies,
    /// handlers and replies); 0: httpserver.drain_timeout.
    std::chrono::milliseconds drain_grace{0};
    /// Loopback port of the profiling pages; 0 starts none.
    int profiling_port = 6060;
};

/// Opens a listening TCP socket on "host:port" (empty host: every interface),
/// not inherited by programs started later, with SO_REUSEADDR. An address in use
/// is tried again until `retry_for` has passed. Returns the descriptor, or -1
/// with Go-like text ("listen tcp <addr>: bind: ...") in `error`.
int ListenTcp(const std::string& addr, std::string& error,
              std::chrono::milliseconds retry_for = std::chrono::milliseconds(0));

/// Serves on httpserver.addr until a stop or restart signal or a failure of the
/// listener, and ends the process with status 1 and a fatal entry in the main log,
/// as every ending of serving does. On a restart signal it starts a new instance and serves
/// on until that one has taken over (it listens, holds the pid file and has warmed its
/// connections, one of which works, OpenWarmConnections); a new instance that fails before (a
/// database it cannot use among the reasons) leaves it serving.
[[noreturn]] void Serve(ServeOptions options = {});

}  // namespace httpsrv

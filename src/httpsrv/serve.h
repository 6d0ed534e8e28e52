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
    /// Run by the new instance of a restart before it takes the clients over from the one
    /// before it, which serves until then: opens what the first requests would otherwise wait for.
    /// It gets the number of database connections the instance before held open when it restarted,
    /// and a token that a stop signal arriving meanwhile sets: it returns then, since an instance
    /// told to end has no clients to open anything for. A restart signal arriving meanwhile waits
    /// until this has returned and the instance serves.
    /// `procedures` are the busiest list procedures of the instance before (warm_procedures), each
    /// a safe object name.
    std::function<void(int connections_before, const std::vector<std::string>& procedures,
                       std::stop_token stopping)>
        before_taking_over;
    /// The database connections this instance holds open, told to the new instance of a restart.
    std::function<int()> open_connections;
    /// The list procedures this instance calls most, told to the new instance of a restart so that
    /// its connections have compiled them before its clients come over.
    std::function<std::vector<std::string>()> warm_procedures;
};

/// Opens a listening TCP socket on "host:port" (empty host: every interface),
/// not inherited by programs started later, with SO_REUSEADDR. An address in use
/// is tried again until `retry_for` has passed. Returns the descriptor, or -1
/// with Go-like text ("listen tcp <addr>: bind: ...") in `error`.
int ListenTcp(const std::string& addr, std::string& error,
              std::chrono::milliseconds retry_for = std::chrono::milliseconds(0));

/// Serves on httpserver.addr until a stop or restart signal or a failure of the
/// listener, and ends the process with status 1 and a fatal entry in the main log,
/// as every ending of serving does.
[[noreturn]] void Serve(ServeOptions options = {});

}  // namespace httpsrv

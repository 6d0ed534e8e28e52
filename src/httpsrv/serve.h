#pragma once

namespace httpsrv {

/// The pid file of the running server, in the working folder.
inline constexpr const char* kPidFile = "vantoqsrv.pid";

/// Serves on httpserver.addr until a stop or restart signal; returns the
/// process's exit status (ends the process itself on a fatal failure).
int Serve();

}  // namespace httpsrv

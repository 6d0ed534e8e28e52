#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
    int status = -1;  // exit status; 128 + signal when killed; -1 on time-out
    std::string out;  // standard output
    std::string err;  // standard error
};

/// A program started in a working folder, its standard input fed from a text
/// and its output collected in files of a private temporary folder. Killed on
/// destruction when still running.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const std::string& input = "");
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    /// What the program wrote so far.
    std::string Out() const;
    std::string Err() const;
    /// Waits until standard output holds `text`; false at the time-out or
    /// when the program ended without it.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    /// Waits for the end; the result's status is -1 when it did not end in time.
    ProgramResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void Signal(int sig) const;

private:
    bool Reap(bool block_until_deadline, std::chrono::steady_clock::time_point deadline);

    std::string io_folder_;
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
};

/// Runs `program` to its end (see RunningProgram).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const std::string& input = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

/// A new connection to `port` on 127.0.0.1; -1 when it cannot be made.
int ConnectLoopback(int port);

/// Sends `piece` on `fd` every `every` until the server closes the connection or answers:
/// "closed" when it closed it without a reply, "reply: …" with the reply's first bytes, "not
/// closed" once `limit` has passed.
std::string TrickleUntilClosed(int fd, const std::string& piece, std::chrono::milliseconds every,
                               std::chrono::seconds limit);

}  // namespace testsupport

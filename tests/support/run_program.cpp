/*
 * Runs a child program with its standard streams tied to files in a temporary folder, and offers
 * helpers for loopback ports and sockets. Since output goes to files and not pipes, the child
 * never blocks on a slow reader and its output can be read while it runs. The exit status can be
 * collected only once, so done_ records that and keeps later calls from signalling or waiting on a
 * pid that the kernel may have given to another process.
 */
#include "support/run_program.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& folder, const std::string& input) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoq-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    io_folder_ = pattern;
    {
        // Closed at the end of this block, so the input is flushed before the child opens the
        // file.
        std::ofstream in(io_folder_ + "/stdin", std::ios::binary);
        in << input;
    }
    const std::string in_file = io_folder_ + "/stdin";
    const std::string out_file = io_folder_ + "/stdout";
    const std::string err_file = io_folder_ + "/stderr";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // Points into `words`, which must not change from here on. Both are built before the fork
    // because the child must not allocate.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        const int in = ::open(in_file.c_str(), O_RDONLY);
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The folder changes before execv, so a relative program path is resolved against
        // `folder`. A failure here or in execv shows up as exit status 127, not as an exception.
        if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The signal mask survives fork and exec: a signal blocked in the calling thread would
        // stay blocked in the program, and a SIGTERM sent to it would have no effect.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

RunningProgram::~RunningProgram() {
    // The blocking wait leaves no zombie and ensures that the program has ended before its folder
    // goes.
    if (!done_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(io_folder_, ec);
}

std::string RunningProgram::Out() const {
    return ReadAll(io_folder_ + "/stdout");
}
std::string RunningProgram::Err() const {
    return ReadAll(io_folder_ + "/stderr");
}

// Looks at least once, even when the deadline has passed. Exit code 3 is kept as 3; death by
// SIGKILL (9) becomes 128 + 9 = 137.
bool RunningProgram::Reap(bool block_until_deadline, std::chrono::steady_clock::time_point deadline) {
    while (!done_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            done_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (!block_until_deadline || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done_;
}

bool RunningProgram::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Out().find(text) != std::string::npos) return true;
        if (Reap(false, deadline) || std::chrono::steady_clock::now() >= deadline) {
            // Read again, as the program may have written the text between the look above and its
            // exit.
            return Out().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// On a time-out the code is -1 and the program runs on, so the output is what it has written so
// far and a later call can still collect the status.
ProgramResult RunningProgram::Wait(std::chrono::milliseconds timeout) {
    Reap(true, std::chrono::steady_clock::now() + timeout);
    return ProgramResult{done_ ? status_ : -1, Out(), Err()};
}

void RunningProgram::Signal(int sig) const {
    if (!done_ && pid_ > 0) ::kill(pid_, sig);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const std::string& input,
                         std::chrono::milliseconds timeout) {
    // A program that timed out is killed when `run` goes out of scope, after the result is taken.
    RunningProgram run(program, args, folder, input);
    return run.Wait(timeout);
}

// Ports are drawn below the kernel's range for outgoing connections and bind(0): a port from that
// range can be taken by any connection a test running beside this one makes between the check here
// and the server's own bind, and the server then cannot listen. The draw is random so that test
// programs running side by side rarely draw the same port, and each port is checked free (no
// SO_REUSEADDR: a connection's local port counts as taken too).
int FreeLoopbackPort() {
    int low = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    constexpr int kFirst = 10000;
    // Keeps at least 2000 ports to draw from: a low of 1024 would make the range below empty, so
    // 32768 is assumed instead.
    if (low <= kFirst + 2000) low = 32768;
    thread_local std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<int> pick(kFirst, low - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(draw);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(fd);
        if (free) return port;
    }
    throw std::runtime_error("no free loopback port");
}

// The caller owns the returned descriptor; -1 means that no connection was made.
int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0) return fd;
    ::close(fd);
    return -1;
}

std::string TrickleUntilClosed(int fd, const std::string& piece, std::chrono::milliseconds every,
                               std::chrono::seconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < until;) {
        // The poll is also the pause between pieces: one is sent only when nothing arrived for
        // `every`. Anything readable ends the loop, and a recv of 0 or an error counts as closed.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(every.count())) == 1) {
            char reply[64];
            const ssize_t n = ::recv(fd, reply, sizeof(reply), 0);
            return n <= 0 ? "closed" : "reply: " + std::string(reply, static_cast<size_t>(n));
        }
        // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE and end the test
        // program.
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) return "closed";
    }
    return "not closed";
}

}  // namespace testsupport

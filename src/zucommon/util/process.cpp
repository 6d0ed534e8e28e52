#include "zucommon/util/process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <thread>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

#include "zucommon/util/error.h"
#include "zucommon/util/files.h"

extern char** environ;

namespace zucommon::util {

std::vector<std::string> CommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find('\0', pos);
        if (end == std::string::npos) end = raw.size();
        words.emplace_back(raw.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

int ReadPID(const std::string& path) {
    // Read with the system calls: a stream throws its own error on a read that fails (a folder
    // of that name), which is no Error.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(OsErrorText("open", path, errno));
    std::string text;
    char buf[64];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > 4096) {
            const int err = n < 0 ? errno : EFBIG;
            ::close(fd);
            throw Error(OsErrorText("read", path, err));
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        throw Error("pid file " + path + " does not hold a process id: \"" + text.substr(0, 40) + "\"");
    }
    return pid;
}

int WritePID(const std::string& path) {
    const int pid = static_cast<int>(::getpid());
    WritePIDFile(path, pid);
    return pid;
}

void WritePIDFile(const std::string& path, int pid) {
    // A reader (`-s stop`, the local run's script) may look at any moment, also while a
    // restarted instance takes the file over: it sees the old id or the new one, never an
    // empty or partly written file, so the new text goes to a file of its own first.
    const std::string text = std::to_string(pid);
    const std::string temp = path + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw Error(OsErrorText("open", temp, errno));
    const ssize_t n = ::write(fd, text.data(), text.size());
    const int write_err = errno;
    const bool closed = ::close(fd) == 0;
    const int close_err = errno;
    if (n != static_cast<ssize_t>(text.size()) || !closed) {
        ::unlink(temp.c_str());
        if (n != static_cast<ssize_t>(text.size()))
            throw Error(OsErrorText("write", temp, n < 0 ? write_err : EIO));
        throw Error(OsErrorText("close", temp, close_err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw Error(OsErrorText("rename", path, err));
    }
}

int Reload(bool pass_args, const std::vector<int>& pass_fds, const std::vector<std::string>& extra_env) {
    std::vector<std::string> args = CommandLine();
    if (args.empty()) throw Error("reload: the command line cannot be read");
    if (!pass_args) args.resize(1);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& extra : extra_env)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        if (!replaced) env_text.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Copies above the targets first, so that no passed descriptor is overwritten by
    // another before it is moved into place.
    std::vector<int> copies;
    for (int fd : pass_fds) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 64);
        if (copy < 0) {
            const int err = errno;
            for (int c : copies)
                ::close(c);
            throw Error(OsErrorText("fork/exec", args[0], err));
        }
        copies.push_back(copy);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (size_t i = 0; i < copies.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, copies[i], STDERR_FILENO + 1 + static_cast<int>(i));
    // Only the standard streams and the passed descriptors go to the new instance:
    // log files, sockets of the database and Redis pools would otherwise leak into
    // every restarted generation.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1 + static_cast<int>(copies.size()));
    // The running server blocks its stop signals to read them synchronously;
    // the new instance must start with the default mask and handlers.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int err = ::posix_spawnp(&child, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    for (int c : copies)
        ::close(c);
    if (err != 0) throw Error(OsErrorText("fork/exec", args[0], err));
    return static_cast<int>(child);
}

unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        if (const int n = CPU_COUNT(&set); n > 0) return static_cast<unsigned>(n);
    }
    // More CPUs than a cpu_set_t holds, or no answer: the machine's count.
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned DefaultHandlerThreads() {
    return std::max(8u, 4 * UsableCpus());
}

namespace {

// The file name of the program a /proc/<pid>/exe link names; "" when it cannot be read.
std::string ProgramName(const std::string& link, bool& denied) {
    char buf[4096];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0) {
        denied = errno == EACCES || errno == EPERM;
        return "";
    }
    std::string path(buf, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

bool RunsThisProgram(int pid) {
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    const std::string proc = "/proc/" + std::to_string(pid);
    {
        std::ifstream status(proc + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("State:")) {
                if (line.find('Z') != std::string::npos || line.find('X') != std::string::npos) return false;
                break;
            }
    }
    bool denied = false;
    const std::string theirs = ProgramName(proc + "/exe", denied);
    if (theirs.empty()) return denied;
    bool own_denied = false;
    const std::string ours = ProgramName("/proc/self/exe", own_denied);
    return ours.empty() || theirs == ours;
}

void SendSignal(int pid, int sig) {
    if (pid <= 0) throw Error("signal: invalid process id " + std::to_string(pid));
    if (::kill(pid, sig) != 0) throw Error(OsErrorText("kill", std::to_string(pid), errno));
}

}  // namespace zucommon::util

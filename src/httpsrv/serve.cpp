#include "httpsrv/serve.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/warm_up.h"
#include "httpsrv/classifier.h"
#include "httpsrv/engine.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/pprof.h"
#include "httpsrv/resource_bundle.h"
#include "httpsrv/router.h"
#include "zucommon/util/error.h"
#include "zucommon/util/files.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/process.h"

namespace httpsrv {

namespace {

// One attempt at a listening socket on one address; -1 with errno kept.
int ListenOn(const sockaddr* sa, socklen_t len, bool dual_stack, std::string& step) {
    const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        step = "socket";
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (dual_stack) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    if (::bind(fd, sa, len) != 0) {
        step = "bind";
    } else if (::listen(fd, SOMAXCONN) != 0) {
        step = "listen";
    } else {
        return fd;
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
}

int ListenOnce(const std::string& addr, std::string& error, int& err) {
    err = 0;
    const size_t colon = addr.rfind(':');
    if (colon == std::string::npos) {
        error = "listen tcp " + addr + ": address " + addr + ": missing port in address";
        return -1;
    }
    std::string host = addr.substr(0, colon);
    const std::string port = addr.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string step;
    if (host.empty()) {
        // Every interface, IPv4 and IPv6 on one socket; IPv4 alone where IPv6 is off.
        char* end = nullptr;
        const unsigned long n = std::strtoul(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || n > 65535) {
            error = "listen tcp " + addr + ": address " + port + ": invalid port";
            return -1;
        }
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_any;
        v6.sin6_port = htons(static_cast<uint16_t>(n));
        int fd = ListenOn(reinterpret_cast<sockaddr*>(&v6), sizeof(v6), true, step);
        if (fd < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL)) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_ANY);
            v4.sin_port = htons(static_cast<uint16_t>(n));
            fd = ListenOn(reinterpret_cast<sockaddr*>(&v4), sizeof(v4), false, step);
        }
        if (fd < 0) {
            err = errno;
            error = "listen tcp " + addr + ": " + step + ": " + std::strerror(err);
        }
        return fd;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = "listen tcp " + addr + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (const addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
        fd = ListenOn(ai->ai_addr, ai->ai_addrlen, false, step);
        if (fd < 0) err = errno;
    }
    ::freeaddrinfo(found);
    if (fd < 0) error = "listen tcp " + addr + ": " + step + ": " + std::strerror(err);
    return fd;
}

std::string LocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    std::strftime(buf, sizeof(buf), format, &local);
    return buf;
}

void Announce(zucommon::util::Logger& log, const std::string& text) {
    std::cout << text << "\r\n" << std::flush;
    log.Info(text);
}

// The instances of a restart. The instance before starts the new one with its listening socket
// (kListenFdEnv) and a pipe (kReadyFdEnv). The new one answers once on the pipe: kTakenOver when it
// listens, holds the pid file and is warm, upon which the one before lets the socket go and
// drains, so that no client meets a closed port; or kFailed and why, and it ends while the one
// before serves on. A new instance that ends without a word has failed too.
constexpr const char* kListenFdEnv = "VANTOQSRV_LISTEN_FD";
constexpr const char* kReadyFdEnv = "VANTOQSRV_READY_FD";
// ...and how many database connections it held open, for the new one to open as many.
constexpr const char* kConnectionsEnv = "VANTOQSRV_CONNECTIONS_BEFORE";
// ...and the list procedures it called most, comma-separated.
constexpr const char* kProceduresEnv = "VANTOQSRV_WARM_PROCEDURES";
// ...and until when it waits for the word, on the steady clock (the system's monotonic clock,
// the same in every process), in milliseconds.
constexpr const char* kAnswerByEnv = "VANTOQSRV_ANSWER_BY";
constexpr char kTakenOver = '1';
constexpr char kFailed = '0';
// How long the instance before waits for the word: beyond the new one's own bounds (1.5 s to
// listen, 54 s to warm up, 2 s to give its connections back to the pools), which end earlier when
// its start-up took long (kAnswerByEnv).
constexpr auto kRestartWait = std::chrono::seconds(60);
// The new instance's warm-up ends this long before the instance before stops waiting: it gives its
// connections back and answers meanwhile. Otherwise, on a loaded machine where its start-up alone
// took seconds, its word could cross the one before's kill: a new instance whose word came too late
// could start a restart asked for during its warm-up before the kill reached it, the instance that
// one starts takes the pid file and serves, and the one before, which gave up, serves on beside it
// with no pid file naming it, so nothing ever stops it.
constexpr auto kAnswerMargin = std::chrono::seconds(5);
// A bound on the names read, above the few busiest an instance tells.
constexpr std::size_t kMostWarmProcedures = 16;

// What the instance before this one told in kProceduresEnv: the names that are safe object
// names, at most kMostWarmProcedures.
std::vector<std::string> ProceduresBefore() {
    std::vector<std::string> out;
    const char* text = std::getenv(kProceduresEnv);
    if (text == nullptr) return out;
    std::string_view rest(text);
    while (!rest.empty() && out.size() < kMostWarmProcedures) {
        const auto comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (common::dbutil::IsSafeObjectName(name)) out.emplace_back(name);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    ::unsetenv(kProceduresEnv);
    return out;
}

std::string ProceduresText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!common::dbutil::IsSafeObjectName(name)) continue;
        if (!text.empty()) text += ',';
        text += name;
    }
    return text;
}

// What the instance before this one told in kConnectionsEnv; 0 when nothing (or no number).
int ConnectionsBefore() {
    const char* text = std::getenv(kConnectionsEnv);
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    const bool number = *end == '\0' && end != text;
    ::unsetenv(kConnectionsEnv);
    return number && n > 0 && n <= 100000 ? static_cast<int>(n) : 0;
}

// What the instance before this one told in kAnswerByEnv; the steady clock's end when nothing.
std::chrono::steady_clock::time_point AnswerBy() {
    const char* text = std::getenv(kAnswerByEnv);
    if (text == nullptr) return std::chrono::steady_clock::time_point::max();
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    const bool number = *end == '\0' && end != text && ms > 0;
    ::unsetenv(kAnswerByEnv);
    if (!number) return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

int DescriptorFromEnv(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    ::unsetenv(name);
    if (*end != '\0' || fd <= STDERR_FILENO || fd > 1 << 20 || ::fcntl(static_cast<int>(fd), F_GETFD) < 0)
        return -1;
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

uint16_t LocalPort(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof(ss);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
    if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return 0;
}

// The listening socket handed over for `addr` by the instance that restarted this one,
// or -1; `ready_fd` is where to say that this instance accepts (-1: nobody waits).
int InheritedListener(const std::string& addr, int& ready_fd) {
    ready_fd = DescriptorFromEnv(kReadyFdEnv);
    const int fd = DescriptorFromEnv(kListenFdEnv);
    if (fd < 0) return -1;
    int accepting = 0;
    socklen_t len = sizeof(accepting);
    const std::string port = addr.substr(addr.rfind(':') + 1);
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0 || accepting == 0 ||
        std::to_string(LocalPort(fd)) != port) {
        // Not a listener, or the address has changed in the configuration meanwhile.
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connections the server may hold at once: the descriptor limit (raised to its hard
// value) less a reserve for log files, bundle and static files and the database and
// Redis pools. 0: no limit.
std::size_t MaxConnections() {
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
    if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > (1u << 24)) return 0;
    const std::size_t limit = rl.rlim_cur;
    const std::size_t reserve = std::max<std::size_t>(256, limit / 8);
    return limit > 2 * reserve ? limit - reserve : limit / 2;
}

std::chrono::milliseconds DrainTimeout(const common::config::Config& config) {
    const int64_t seconds = config.httpServer.drain_timeout;
    return std::chrono::seconds(seconds > 0 && seconds <= 86400 ? seconds : 600);
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// The profiling pages on the loopback interface. A failure to listen is reported
// on standard error and changes nothing else.
std::unique_ptr<Engine> StartProfiling(int port, std::shared_ptr<httputil::HttpLog> http_log) {
    const std::string addr = "127.0.0.1:" + std::to_string(port);
    std::string error;
    const int fd = ListenTcp(addr, error);
    if (fd < 0) {
        std::cerr << LocalTime("%Y/%m/%d %H:%M:%S") << " " << error << std::endl;
        return nullptr;
    }
    EngineOptions options;
    options.io_threads = 1;
    options.worker_threads = 1;
    options.run_inline = [](const Context&) { return true; };
    options.http_log = std::move(http_log);
    auto engine = std::make_unique<Engine>(std::move(options), PprofDispatch);
    engine->AcceptOn(fd);
    engine->Start();
    return engine;
}

// What the instance before told this one; `ready_fd` -1: a start by hand, nobody to take over from.
struct InstanceBefore {
    int listener = -1;  // its listening socket, when it handed one over for this address
    int ready_fd = -1;
    int connections = 0;
    std::vector<std::string> procedures;
    std::chrono::steady_clock::time_point answer_by = std::chrono::steady_clock::time_point::max();
    int pid_in_file = 0;  // the process the pid file named when this one started
};

InstanceBefore FromInstanceBefore(const std::string& addr) {
    InstanceBefore before;
    before.listener = InheritedListener(addr, before.ready_fd);
    before.connections = ConnectionsBefore();
    before.procedures = ProceduresBefore();
    before.answer_by = AnswerBy();
    try {
        before.pid_in_file = zucommon::util::ReadPID(kPidFile);
    } catch (const zucommon::util::Error&) {
        // No earlier server: the pid file has nothing to go back to.
    }
    return before;
}

// Tells the instance before how the take-over went, once; nothing is written after.
void Answer(InstanceBefore& before, char word, std::string_view why = {}) {
    if (before.ready_fd < 0) return;
    std::string text(1, word);
    text += why;
    [[maybe_unused]] const ssize_t n = ::write(before.ready_fd, text.data(), text.size());
    ::close(before.ready_fd);
    before.ready_fd = -1;
}

// A step before the take-over failed: this instance ends, and the instance before of a restart
// hears why and serves on.
[[noreturn]] void FailBeforeServing(InstanceBefore& before, const std::string& why) {
    Answer(before, kFailed, why);
    zucommon::util::MainLog().Log(zucommon::util::LogLevel::kFatal, why);
    std::cout << std::flush;
    std::_Exit(1);
}

// Listening: the socket the instance before handed over for this address, else a new one. A
// restarted instance may come up while the old one still lets go of the address (the address
// changed in the configuration meanwhile); an address in use is tried again for 1.5 s.
int Listen(const std::string& addr, InstanceBefore& before) {
    if (before.listener >= 0) return before.listener;
    std::string error;
    const int fd = ListenTcp(addr, error, std::chrono::milliseconds(1500));
    if (fd < 0) FailBeforeServing(before, "监听: " + error);
    return fd;
}

// What the steps of serving share: the listener with its classifier, the engine the HTTP
// connections go to (started, with the task that hands them over), the profiling pages, and the
// state of the signal task.
struct Instance {
    Instance(const common::config::Config& config, ServeOptions& options, int listener);

    const common::config::Config& config;
    const std::string& addr;
    ServeOptions& options;
    const int pid = static_cast<int>(::getpid());
    const int listener;
    ConnectionClassifier classifier;
    std::shared_ptr<httputil::HttpLog> http_log;
    std::unique_ptr<Engine> profiling;
    std::unique_ptr<Engine> engine;
    std::thread http_task;

    std::atomic<int> stop_signal{0};
    std::stop_source stopping;
    std::promise<void> stop_announced;
    std::mutex taking_over_mu;
    bool taking_over = false;
    bool restart_deferred = false;
};

Instance::Instance(const common::config::Config& config, ServeOptions& options, int listener)
    : config(config),
      addr(config.httpServer.addr),
      options(options),
      listener(listener),
      classifier(listener, config.httpServer.addr),
      http_log(std::make_shared<httputil::HttpLog>("logs", config.httpServer.debug)) {
    // One write per request under the log's lock bounds the whole server; entries are
    // gathered and written together instead, and flushed before the process ends.
    http_log->SetFlushInterval(std::chrono::milliseconds(200));
    if (options.profiling_port > 0) profiling = StartProfiling(options.profiling_port, http_log);
    // Before the engine takes a request: the sessions of an earlier version are indexed first, so
    // that no request looks one up before it can be found.
    if (options.start_jobs) options.start_jobs();
    if (const int64_t mb = config.httpServer.max_resource_mb; mb > 0 && mb < (int64_t{1} << 20))
        DefaultResourceRegistry().SetMaxBundleSize(static_cast<std::size_t>(mb) << 20);
    try {
        RegisterHttpResource(kDefaultResourceNamespace, std::string(kDefaultResourceFile));
    } catch (const zucommon::util::Error&) {
        // Registered again by the first GET that needs it.
    }
    EngineOptions engine_options = EngineOptionsFromConfig(config);
    engine_options.run_inline = &Router::RunsInline;
    engine_options.run_on_file_pool = &Router::RunsOnFilePool;
    engine_options.park = &Router::ParkForSession;
    engine_options.http_log = http_log;
    const auto router = MakeRouter(options.routes);
    engine_options.admit_upload = [router](Context& head) { return router->AdmitsUpload(head); };
    classifier.SetFirstBytesTimeout(engine_options.header_timeout);
    engine = std::make_unique<Engine>(std::move(engine_options), [router](Context& ctx) { router->Dispatch(ctx); });
    classifier.SetCapacity([this] { return engine->OpenConnections(); }, MaxConnections());
    engine->Start();
    http_task = std::thread([this] {
        while (auto conn = classifier.NextHttp())
            engine->ServeConnection(conn->fd, std::move(conn->already_read));
    });
}

// The instance, ready to serve on `listener`; what fails on the way ends it, as a step of the
// take-over that fails does.
std::unique_ptr<Instance> MakeInstance(const common::config::Config& config, ServeOptions& options, int listener,
                                       InstanceBefore& before) {
    try {
        return std::make_unique<Instance>(config, options, listener);
    } catch (const std::exception& e) {
        FailBeforeServing(before, e.what());
    }
}

// The word of the new instance of a restart on `fd`, waited for up to `wait`: "1", "0" and why,
// "" when it ended without one; nullopt when none came in time.
std::optional<std::string> ReadAnswer(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return text.empty() ? std::nullopt : std::optional(text);
        char buf[1024];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.front() == kTakenOver || text.size() > 4096) return text;
    }
}

// The restart as the instance before sees it: starts the new instance with the listening socket
// and waits up to kRestartWait (60 s) for its word, serving meanwhile (on a loaded database the
// new instance's first connections take tens of seconds to open). True once the new one has taken
// over: this instance may let the socket go. When it could not be started, failed at a step
// before (it says why, or ends without a word) or gave no word in time (it is told to stop), the
// reason goes to the log, the pid file comes back to this instance if the new one took it, and
// false: this instance serves on, its profiling pages too. One that gave no word is killed: it
// has served nothing yet, and must not serve beside this instance.
bool HandOn(Instance& self) {
    const int connections = common::dbutil::OpenDbConnections();
    const std::vector<std::string> procedures = common::dbutil::WarmProcedures();
    // The new instance listens on the profiling port itself.
    if (self.profiling) self.profiling->StopAccepting();
    int child = 0;
    std::optional<std::string> answer;
    if (int ready[2]; ::pipe2(ready, O_CLOEXEC) != 0) {
        answer = std::string(1, kFailed) + zucommon::util::OsErrorText("pipe", "", errno);
    } else {
        const auto answer_by = std::chrono::steady_clock::now() + kRestartWait;
        const auto answer_by_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(answer_by.time_since_epoch()).count();
        try {
            child = zucommon::util::Reload(false, {self.listener, ready[1]},
                                           {std::string(kListenFdEnv) + "=3", std::string(kReadyFdEnv) + "=4",
                                            std::string(kConnectionsEnv) + "=" + std::to_string(connections),
                                            std::string(kProceduresEnv) + "=" + ProceduresText(procedures),
                                            std::string(kAnswerByEnv) + "=" + std::to_string(answer_by_ms)});
        } catch (const zucommon::util::Error& e) {
            answer = std::string(1, kFailed) + e.what();
        }
        ::close(ready[1]);
        if (child > 0)
            answer = ReadAnswer(ready[0], std::chrono::duration_cast<std::chrono::milliseconds>(
                                              answer_by - std::chrono::steady_clock::now()));
        ::close(ready[0]);
    }
    if (answer && !answer->empty() && answer->front() == kTakenOver) return true;

    std::string why = !answer ? "新实例未在" + std::to_string(kRestartWait.count()) + "秒内接手"
                      : answer->empty() ? std::string("新实例在接手前结束")
                                        : answer->substr(1);
    if (child > 0) {
        if (!answer) ::kill(child, SIGKILL);
        // Not left a zombie.
        std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
        try {
            if (zucommon::util::ReadPID(kPidFile) == child) zucommon::util::WritePIDFile(kPidFile, self.pid);
        } catch (const zucommon::util::Error&) {
            // The new instance never took it, or it cannot be written: it names whom it named.
        }
    }
    zucommon::util::MainLog().Error("重启失败，继续服务", {{"pid", self.pid}, {"new_pid", child}, {"error", why}});
    if (self.profiling) {
        std::string error;
        // The new instance that failed may still be letting the port go.
        const int fd = ListenTcp("127.0.0.1:" + std::to_string(self.options.profiling_port), error,
                                 std::chrono::milliseconds(1500));
        if (fd >= 0) {
            self.profiling->AcceptOn(fd);
        } else {
            std::cerr << LocalTime("%Y/%m/%d %H:%M:%S") << " " << error << std::endl;
        }
    }
    return false;
}

// The stop and restart signals, taken by one task with sigwait (every thread inherits the
// blocked mask, so none is interrupted by one); it runs for the life of the process. A stop
// closes the listener at once, also while this instance still takes over (its warm-up ends then).
// A restart hands the socket on (HandOn: up to 60 s while this instance serves) and closes the
// listener once the new instance has taken over; when the new one failed this one serves on and
// takes the next signal as the first. A restart asked for while this instance still takes over
// waits for the take-over: cut short, the warm-up would hand the clients cold connections, and
// the instance it started would meet them with cold connections of its own, each restart of a
// quick series a pause; it runs as soon as this instance serves (several asked for meanwhile are
// one). A signal while the process ends changes nothing.
void AnswerSignals(Instance& self, const sigset_t& signals, bool taking_over) {
    self.taking_over = taking_over;
    std::thread([&self, signals] {
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0 || self.stop_signal != 0) continue;
            const std::string tag = std::to_string(self.pid) + " 服务(" + self.addr + ")";
            if (sig == SIGHUP) {
                {
                    std::lock_guard lock(self.taking_over_mu);
                    if (self.taking_over) {
                        self.restart_deferred = true;
                        continue;
                    }
                }
                if (!HandOn(self)) continue;
                self.stop_signal = sig;
                self.stopping.request_stop();
                self.classifier.Close(/*handed_on=*/true);
                Announce(zucommon::util::MainLog(), tag + "重启中...");
            } else {
                self.stop_signal = sig;
                self.stopping.request_stop();
                if (self.profiling) self.profiling->StopAccepting();
                self.classifier.Close();
                Announce(zucommon::util::MainLog(), tag + "已经关闭");
            }
            self.stop_announced.set_value();
        }
    }).detach();
}

// The take-over: this instance takes the pid file and says it serves; the new instance of a
// restart then opens and warms its connections (OpenWarmConnections: the first within 54 s, the
// others within 20 s, both by kAnswerMargin before the one before stops waiting, then up to 2 s to
// give them back; a stop signal ends it at once) while the
// instance before serves, and tells that one it may let the socket go once a connection works. A
// step that fails ends this instance, a database it cannot use among them (the clients would meet
// "数据库访问失败" on every request): the instance before hears why, takes the pid file back and
// serves on. A restart asked for meanwhile runs now.
void TakeOver(Instance& self, InstanceBefore& before) {
    try {
        zucommon::util::WritePID(kPidFile);
    } catch (const zucommon::util::Error& e) {
        FailBeforeServing(before, e.what());
    }
    Announce(zucommon::util::MainLog(), std::to_string(self.pid) + " 服务启动(" + self.addr + ")");
    if (before.ready_fd < 0) return;
    try {
        // Its clients come over as soon as it lets go: they find their connections open.
        common::dbutil::OpenWarmConnections(before.connections, before.procedures, self.stopping.get_token(),
                                            before.answer_by == std::chrono::steady_clock::time_point::max()
                                                ? before.answer_by
                                                : before.answer_by - kAnswerMargin);
    } catch (const std::exception& e) {
        FailBeforeServing(before, std::string("连接预热失败: ") + e.what());
    }
    Answer(before, kTakenOver);
    bool restart = false;
    {
        std::lock_guard lock(self.taking_over_mu);
        self.taking_over = false;
        restart = self.restart_deferred;
    }
    // Taken by the signal task like any other, now that this instance serves.
    if (restart) ::kill(self.pid, SIGHUP);
}

// Serving: connections are accepted until the signal task closes the listener or the listener
// fails (the pid file then goes back to the instance it named before). Returns why serving ended,
// once the signal task has announced the close.
std::string ServeUntilClosed(Instance& self, const InstanceBefore& before) {
    const std::string ended = self.classifier.Serve();
    if (ended.find("closed") == std::string::npos) {
        try {
            zucommon::util::WritePIDFile(kPidFile, before.pid_in_file);
        } catch (const zucommon::util::Error& e) {
            zucommon::util::MainLog().Error(e.what());
        }
    }
    self.classifier.Close();
    self.http_task.join();
    if (self.stop_signal != 0) self.stop_announced.get_future().wait();
    return ended;
}

// The drain and the end: every request already read is answered (a bill whose save committed
// must not lose its answer because the process ended under it, and a save cut short leaves its
// client not knowing whether the bill was written). Each request is bounded by its own limits
// (body deadline, write time-out, command time-outs); the drain time (httpserver.drain_timeout,
// 600 s) only caps a handler that never returns. The jobs get their grace beside it, the
// database's background work the drain time left (at least 1 s), the pool's renewals 5 s more.
// The process ends with status 1 and `ended` as a fatal entry of the main log.
[[noreturn]] void DrainAndEnd(Instance& self, const std::string& ended) {
    ServeOptions& options = self.options;
    std::atomic<bool> jobs_ended{!options.stop_jobs};
    std::thread jobs_stopper;
    if (options.stop_jobs)
        jobs_stopper = std::thread([&] { jobs_ended = options.stop_jobs(options.jobs_grace); });
    const auto drain_grace = options.drain_grace.count() > 0 ? options.drain_grace : DrainTimeout(self.config);
    const auto drain_started = std::chrono::steady_clock::now();
    bool drained = self.engine->Drain(drain_grace);
    // The bookkeeping the last requests left to the background (a report run's count, the
    // clearing of an earlier run) uses the process's database handle, which the exit below
    // takes down: it runs to its end first.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - drain_started);
    drained =
        common::dbutil::WaitDbBackground(std::max(drain_grace - spent, std::chrono::milliseconds(1000))) &&
        drained;
    if (jobs_stopper.joinable()) jobs_stopper.join();
    if (self.profiling) self.profiling->Stop();
    // A connection being renewed may still run its warm-up, which uses what the exit below
    // destroys before the pool: the pool's background work ends first.
    drained = common::dbutil::StopDbBackground(std::chrono::seconds(5)) && drained;
    // A restart's warm-up may still be opening a connection (a stop came while the database did
    // not answer): the handle's destructors must not run under it either.
    if (drained && jobs_ended && !common::dbutil::DbBackgroundInUse()) {
        // Nothing runs any more: the pools close with the process's objects.
        self.engine->Stop();
        self.http_log->Flush();  // the exit below runs no destructor of this frame
        zucommon::util::MainLog().Fatal(ended);
    }
    self.http_log->Flush();
    // A handler, a job or a background task still runs past its time, or a warm-up still opens a
    // connection: end without running the exit handlers, whose destructors would free what it
    // still uses.
    zucommon::util::MainLog().Log(zucommon::util::LogLevel::kFatal, ended);
    std::cout << std::flush;
    std::_Exit(1);
}

}  // namespace

int ListenTcp(const std::string& addr, std::string& error, std::chrono::milliseconds retry_for) {
    const auto deadline = std::chrono::steady_clock::now() + retry_for;
    for (;;) {
        int err = 0;
        const int fd = ListenOnce(addr, error, err);
        if (fd >= 0 || err != EADDRINUSE || std::chrono::steady_clock::now() >= deadline) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A restart, start to end: the instance before takes SIGHUP in AnswerSignals and starts this one
// in HandOn; this one listens on the socket it was handed, takes the pid file, warms up and tells
// the one before in TakeOver, which then closes its listener and drains in DrainAndEnd while this
// one serves.
void Serve(ServeOptions options) {
    // Blocked before any thread is made, so that every thread inherits the mask (AnswerSignals).
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const common::config::Config& config = common::config::ReadConfig();
    InstanceBefore before = FromInstanceBefore(config.httpServer.addr);
    const auto self = MakeInstance(config, options, Listen(config.httpServer.addr, before), before);
    AnswerSignals(*self, signals, before.ready_fd >= 0);
    TakeOver(*self, before);
    const std::string ended = ServeUntilClosed(*self, before);
    DrainAndEnd(*self, ended);
}

}  // namespace httpsrv

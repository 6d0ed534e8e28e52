#include "httpsrv/serve.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "httpsrv/classifier.h"
#include "httpsrv/engine.h"
#include "httpsrv/httputil/http_log.h"
#include "httpsrv/pprof.h"
#include "httpsrv/resource_bundle.h"
#include "httpsrv/router.h"
#include "zucommon/util/error.h"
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

// A restarted instance finds the listening socket of the instance before it here, and
// tells it on the second descriptor when it accepts, so that no client meets a closed port.
constexpr const char* kListenFdEnv = "VANTOQSRV_LISTEN_FD";
constexpr auto kRestartWait = std::chrono::seconds(60);
constexpr const char* kReadyFdEnv = "VANTOQSRV_READY_FD";
// ...and how many database connections it held open, for the new one to open as many.
constexpr const char* kConnectionsEnv = "VANTOQSRV_CONNECTIONS_BEFORE";

// ...and the list procedures it called most, comma-separated.
constexpr const char* kProceduresEnv = "VANTOQSRV_WARM_PROCEDURES";
constexpr std::size_t kMostWarmProcedures = 4;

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

// Starts the new instance of a restart with the listening socket; true once it
// accepts on it, false when it could not be started or ended or did not get there.
bool RestartWithListener(int listener, std::chrono::milliseconds wait, int connections,
                         const std::vector<std::string>& procedures) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        zucommon::util::Reload(false);
        return false;
    }
    try {
        zucommon::util::Reload(false, {listener, ready[1]},
                               {std::string(kListenFdEnv) + "=3", std::string(kReadyFdEnv) + "=4",
                                std::string(kConnectionsEnv) + "=" + std::to_string(connections),
                                std::string(kProceduresEnv) + "=" + ProceduresText(procedures)});
    } catch (...) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw;
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char byte = 0;
    const bool accepted =
        ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return accepted;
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

void Serve(ServeOptions options) {
    auto& log = zucommon::util::MainLog();
    // Stop signals are taken by one task with sigwait; every thread made from here
    // on inherits the mask, so none of them is interrupted by one.
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const common::config::Config& config = common::config::ReadConfig();
    const std::string& addr = config.httpServer.addr;

    int previous_pid = 0;
    try {
        previous_pid = zucommon::util::ReadPID(kPidFile);
    } catch (const zucommon::util::Error&) {
        // No earlier server: the pid file has nothing to go back to.
    }

    // A restarted instance may come up while the old one is still letting go of
    // the address; a short retry keeps that from failing the restart.
    int ready_fd = -1;
    int listener = InheritedListener(addr, ready_fd);
    const int connections_before = ConnectionsBefore();
    const std::vector<std::string> procedures_before = ProceduresBefore();
    if (listener < 0) {
        std::string error;
        listener = ListenTcp(addr, error, std::chrono::milliseconds(1500));
        if (listener < 0) log.Fatal("监听: " + error);
    }
    ConnectionClassifier classifier(listener, addr);

    auto http_log = std::make_shared<httputil::HttpLog>("logs", config.httpServer.debug);
    // One write per request under the log's lock bounds the whole server; entries are
    // gathered and written together instead, and flushed below before the process ends.
    http_log->SetFlushInterval(std::chrono::milliseconds(200));
    std::unique_ptr<Engine> profiling;
    if (options.profiling_port > 0) profiling = StartProfiling(options.profiling_port, http_log);

    const int pid = static_cast<int>(::getpid());
    std::atomic<int> stop_signal{0};
    std::stop_source stopping;
    std::promise<void> stop_announced;
    auto announced = stop_announced.get_future();
    // A restart asked for while this instance still warms up before it takes over waits for the
    // take-over: cut short, the warm-up would hand the clients cold connections, and the instance
    // it started would meet them with cold connections of its own, each restart of a quick series
    // a pause. The restart is not lost: it runs as soon as this instance serves (several asked for
    // meanwhile are one). A stop still ends the warm-up at once.
    std::mutex warming_mu;
    bool warming = ready_fd >= 0;
    bool restart_deferred = false;
    std::thread([&] {
        for (;;) {
            int sig = 0;
            if (sigwait(&signals, &sig) != 0) continue;
            if (sig == SIGHUP) {
                std::lock_guard lock(warming_mu);
                if (warming) {
                    restart_deferred = true;
                    continue;
                }
            }
            // A repeated signal while the process ends changes nothing.
            int none = 0;
            if (!stop_signal.compare_exchange_strong(none, sig)) continue;
            stopping.request_stop();
            const std::string tag = std::to_string(pid) + " 服务(" + addr + ")";
            if (profiling) profiling->StopAccepting();
            if (sig == SIGHUP) {
                // The new instance accepts on this very socket; this one lets it go
                // only once the new one accepts, so that no client is refused between. It
                // serves meanwhile, so the wait may be long: on a loaded database the new
                // instance's first connections take tens of seconds to open.
                bool handed_on = false;
                try {
                    handed_on = RestartWithListener(
                        listener, kRestartWait, options.open_connections ? options.open_connections() : 0,
                        options.warm_procedures ? options.warm_procedures() : std::vector<std::string>());
                } catch (const zucommon::util::Error&) {
                    // The restart is best effort: this instance stops either way.
                }
                classifier.Close(handed_on);
                Announce(log, tag + "重启中...");
            } else {
                classifier.Close();
                Announce(log, tag + "已经关闭");
            }
            stop_announced.set_value();
        }
    }).detach();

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
    Engine engine(std::move(engine_options), [router](Context& ctx) { router->Dispatch(ctx); });
    classifier.SetCapacity([&engine] { return engine.OpenConnections(); }, MaxConnections());
    engine.Start();
    std::thread http_task([&] {
        while (auto conn = classifier.NextHttp())
            engine.ServeConnection(conn->fd, std::move(conn->already_read));
    });

    try {
        zucommon::util::WritePID(kPidFile);
    } catch (const zucommon::util::Error& e) {
        log.Fatal(e.what());
    }
    Announce(log, std::to_string(pid) + " 服务启动(" + addr + ")");
    if (ready_fd >= 0) {
        // Its clients come over as soon as it lets go: they find their connections open.
        if (options.before_taking_over)
            options.before_taking_over(connections_before, procedures_before, stopping.get_token());
        // The instance before this one may let the socket go now.
        [[maybe_unused]] const ssize_t n = ::write(ready_fd, "1", 1);
        ::close(ready_fd);
        bool restart = false;
        {
            std::lock_guard lock(warming_mu);
            warming = false;
            restart = restart_deferred;
        }
        // Taken by the signal task like any other, now that this instance serves.
        if (restart) ::kill(pid, SIGHUP);
    }

    const std::string ended = classifier.Serve();
    if (ended.find("closed") == std::string::npos) {
        // The socket failed under a running server: the pid file goes back to the earlier one.
        try {
            zucommon::util::WritePIDFile(kPidFile, previous_pid);
        } catch (const zucommon::util::Error& e) {
            log.Error(e.what());
        }
    }
    classifier.Close();
    http_task.join();
    if (stop_signal != 0) announced.wait();
    // Every request already read is answered: a bill whose save committed must not lose
    // its answer because the process ended under it, and a save cut short leaves its client
    // not knowing whether the bill was written. Each request is bounded by its own limits
    // (body deadline, write time-out, command time-outs); the drain time only caps a handler
    // that never returns.
    std::atomic<bool> jobs_ended{!options.stop_jobs};
    std::thread jobs_stopper;
    if (options.stop_jobs)
        jobs_stopper = std::thread([&] { jobs_ended = options.stop_jobs(options.jobs_grace); });
    const auto drain_grace = options.drain_grace.count() > 0 ? options.drain_grace : DrainTimeout(config);
    const auto drain_started = std::chrono::steady_clock::now();
    bool drained = engine.Drain(drain_grace);
    // The bookkeeping the last requests left to the background (a report run's count, the
    // clearing of an earlier run) uses the process's database handle, which the exit below
    // takes down: it runs to its end first.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - drain_started);
    drained =
        common::dbutil::WaitDbBackground(std::max(drain_grace - spent, std::chrono::milliseconds(1000))) &&
        drained;
    if (jobs_stopper.joinable()) jobs_stopper.join();
    if (profiling) profiling->Stop();
    // A connection being renewed may still run its warm-up, which uses what the exit below
    // destroys before the pool: the pool's background work ends first.
    drained = common::dbutil::StopDbBackground(std::chrono::seconds(5)) && drained;
    // A restart's warm-up may still be opening a connection (a stop came while the database did
    // not answer): the handle's destructors must not run under it either.
    if (drained && jobs_ended && !common::dbutil::DbBackgroundInUse()) {
        // Nothing runs any more: the pools close with the process's objects.
        engine.Stop();
        http_log->Flush();  // the exit below runs no destructor of this frame
        log.Fatal(ended);
    }
    http_log->Flush();
    // A handler, a job or a background task still runs past its time, or a warm-up still opens a
    // connection: end without running the exit handlers, whose destructors would free what it
    // still uses.
    log.Log(zucommon::util::LogLevel::kFatal, ended);
    std::cout << std::flush;
    std::_Exit(1);
}

}  // namespace httpsrv

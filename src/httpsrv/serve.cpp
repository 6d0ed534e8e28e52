#include "httpsrv/serve.h"

#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "common/config/config.h"
#include "zucommon/util/error.h"
#include "zucommon/util/logger.h"
#include "zucommon/util/process.h"

namespace httpsrv {

namespace {

// Opens a listening TCP socket on "host:port" (empty host: every interface).
// Returns the descriptor, or -1 with the reason in `error`.
int Listen(const std::string& addr, std::string& error) {
    const size_t colon = addr.rfind(':');
    if (colon == std::string::npos) {
        error = "listen tcp " + addr + ": address " + addr + ": missing port in address";
        return -1;
    }
    std::string host = addr.substr(0, colon);
    const std::string port = addr.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
        rc != 0) {
        error = "listen tcp " + addr + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    std::string step;
    int err = 0;
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            step = "socket";
            err = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) break;
        step = "bind";
        err = errno;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) error = "listen tcp " + addr + ": " + step + ": " + std::strerror(err);
    return fd;
}

void Announce(zucommon::util::Logger& log, const std::string& text) {
    std::cout << text << "\r\n" << std::flush;
    log.Info(text);
}

}  // namespace

int Serve() {
    auto& log = zucommon::util::MainLog();
    const std::string& addr = common::config::ReadConfig().httpServer.addr;

    int previous_pid = 0;
    try {
        previous_pid = zucommon::util::ReadPID(kPidFile);
    } catch (const zucommon::util::Error&) {
        // No earlier server: nothing to restore.
    }

    std::string error;
    const int listener = Listen(addr, error);
    if (listener < 0) log.Fatal("监听: " + error);

    // Signals are read from a descriptor beside the listener, so they must not
    // reach a thread first.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signal_fd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (signal_fd < 0) log.Fatal(std::string("signalfd: ") + std::strerror(errno));

    int pid = 0;
    try {
        pid = zucommon::util::WritePID(kPidFile);
    } catch (const zucommon::util::Error& e) {
        log.Fatal(e.what());
    }
    const std::string tag = std::to_string(pid) + " 服务";
    Announce(log, tag + "启动(" + addr + ")");

    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {signal_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            log.Fatal(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(signal_fd, &info, sizeof(info)) != sizeof(info)) continue;
            // The listener goes first so that a new instance can take the address.
            ::close(listener);
            if (info.ssi_signo == SIGHUP) {
                try {
                    zucommon::util::Reload(false);
                } catch (const zucommon::util::Error&) {
                    // The restart is best effort: this instance stops either way.
                }
                Announce(log, tag + "(" + addr + ")重启中...");
            } else {
                Announce(log, tag + "(" + addr + ")已经关闭");
            }
            log.Fatal("accept tcp " + addr + ": listener closed");
        }
        if (fds[0].revents & POLLIN) {
            const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn >= 0) {
                ::close(conn);  // no HTTP engine behind the listener yet
                continue;
            }
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED || errno == EMFILE ||
                errno == ENFILE) {
                continue;
            }
            const std::string text = "accept tcp " + addr + ": " + std::strerror(errno);
            // A failed socket (not a stop) gives the pid file back to the earlier server.
            try {
                zucommon::util::WritePIDFile(kPidFile, previous_pid);
            } catch (const zucommon::util::Error& e) {
                log.Error(e.what());
            }
            log.Fatal(text);
        }
    }
}

}  // namespace httpsrv

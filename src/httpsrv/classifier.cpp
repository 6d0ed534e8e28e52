#include "httpsrv/classifier.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "zucommon/util/error.h"

namespace httpsrv {

namespace {

constexpr std::array<std::string_view, 8> kMethods = {"OPTIONS", "GET",    "HEAD",  "POST",
                                                      "PUT",     "DELETE", "TRACE", "CONNECT"};

// Accept failures that concern one connection or a passing shortage, not the socket.
bool Transient(int err) {
    return err == EINTR || err == EAGAIN || err == ECONNABORTED || err == EMFILE || err == ENFILE ||
           err == ENOBUFS || err == ENOMEM || err == EPROTO || err == EPERM || err == ENETDOWN ||
           err == ENOPROTOOPT || err == EHOSTDOWN || err == ENONET || err == EHOSTUNREACH ||
           err == EOPNOTSUPP || err == ENETUNREACH;
}

}  // namespace

FirstBytes ClassifyFirstBytes(std::string_view data) {
    bool could_be = false;
    for (std::string_view m : kMethods) {
        if (data.starts_with(m)) return FirstBytes::kHttp;
        if (m.starts_with(data)) could_be = true;
    }
    return could_be ? FirstBytes::kNeedMore : FirstBytes::kOther;
}

ConnectionClassifier::ConnectionClassifier(int listen_fd, std::string addr)
    : listen_fd_(listen_fd), addr_(std::move(addr)) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (wake_fd_ < 0 || epoll_fd_ < 0) {
        const int err = errno;
        if (wake_fd_ >= 0) ::close(wake_fd_);
        if (epoll_fd_ >= 0) ::close(epoll_fd_);
        ::close(listen_fd_);
        throw zucommon::util::Error(std::string("classifier: ") + std::strerror(err));
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_fd_;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
    classify_thread_ = std::thread([this] { ClassifyLoop(); });
}

ConnectionClassifier::~ConnectionClassifier() {
    Close();
    if (classify_thread_.joinable()) classify_thread_.join();
    {
        std::lock_guard lock(mu_);
        for (auto& c : queue_)
            ::close(c.fd);
        queue_.clear();
        if (listen_fd_ >= 0) ::close(listen_fd_);
        listen_fd_ = -1;
    }
    ::close(epoll_fd_);
    ::close(wake_fd_);
}

bool ConnectionClassifier::Closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

void ConnectionClassifier::Close() {
    std::lock_guard lock(mu_);
    if (closed_) return;
    closed_ = true;
    // Shutting a listening socket down takes it off the port at once and wakes a
    // waiting accept; the descriptor itself is closed by the accept loop.
    if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof(one));
    queue_cv_.notify_all();
}

std::string ConnectionClassifier::Serve() {
    const std::string closed_text = "accept tcp " + addr_ + ": use of closed network connection";
    for (;;) {
        if (Closed()) break;
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return "poll: " + std::string(std::strerror(errno));
        }
        if (Closed()) break;
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            if (Closed()) break;
            if (Transient(err)) {
                // Out of descriptors and the like: give the server a moment instead of spinning.
                if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            return "accept tcp " + addr_ + ": " + std::strerror(err);
        }
        std::lock_guard lock(mu_);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        if (closed_ || ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
        } else {
            undecided_.emplace(fd, std::string());
        }
    }
    std::lock_guard lock(mu_);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    return closed_text;
}

void ConnectionClassifier::Enqueue(MatchedConnection conn) {
    std::unique_lock lock(mu_);
    queue_cv_.wait(lock, [this] { return queue_.size() < kQueueSize || closed_; });
    queue_.push_back(std::move(conn));
    queue_cv_.notify_all();
}

std::optional<MatchedConnection> ConnectionClassifier::NextHttp() {
    std::unique_lock lock(mu_);
    queue_cv_.wait(lock, [this] { return !queue_.empty() || closed_; });
    if (queue_.empty()) return std::nullopt;
    MatchedConnection c = std::move(queue_.front());
    queue_.pop_front();
    queue_cv_.notify_all();
    return c;
}

void ConnectionClassifier::ClassifyLoop() {
    std::array<epoll_event, 64> events;
    for (;;) {
        const int n = ::epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bool stop = false;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_fd_) {
                stop = true;
                continue;
            }
            char buf[4096];
            const ssize_t got = ::recv(fd, buf, sizeof(buf), 0);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            std::unique_lock lock(mu_);
            const auto it = undecided_.find(fd);
            if (it == undecided_.end()) continue;
            FirstBytes kind = FirstBytes::kOther;
            if (got > 0) {
                it->second.append(buf, static_cast<size_t>(got));
                kind = ClassifyFirstBytes(it->second);
            }
            if (kind == FirstBytes::kNeedMore) continue;
            ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
            MatchedConnection conn{fd, std::move(it->second)};
            undecided_.erase(it);
            lock.unlock();
            if (kind == FirstBytes::kHttp) {
                Enqueue(std::move(conn));
            } else {
                ::close(fd);
            }
        }
        if (stop) break;
    }
    // Connections that never said what they are go with the listener.
    std::lock_guard lock(mu_);
    for (const auto& [fd, data] : undecided_)
        ::close(fd);
    undecided_.clear();
}

}  // namespace httpsrv

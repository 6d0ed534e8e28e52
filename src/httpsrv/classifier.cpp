/*
 * Accepts connections on a listening socket, reads their first bytes and hands those that begin
 * like HTTP/1 to the HTTP server. Two threads share the work: the caller of Serve accepts sockets
 * into the undecided map and epoll, while ClassifyLoop, on its own thread, reads them and queues
 * or closes them for NextHttp. One mutex guards the map, the queue and the state flags, and one
 * condition variable signals the changes. Shutdown has an order: Close sets the flag and writes
 * the eventfd, Serve drains the listen queue, ClassifyLoop decides the rest, then NextHttp returns
 * nullopt.
 */
#include "httpsrv/classifier.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "zucommon/util/error.h"

namespace httpsrv {

namespace {

constexpr std::array<std::string_view, 8> kMethods = {"OPTIONS", "GET",    "HEAD",  "POST",
                                                      "PUT",     "DELETE", "TRACE", "CONNECT"};

// Accept failures that concern one connection or a passing shortage, not the socket.
bool Transient(int err) {
    // Linux accept also passes on network errors already pending on the new connection, such as
    // ENETDOWN or EHOSTUNREACH. Counting them here keeps one broken client from ending Serve.
    return err == EINTR || err == EAGAIN || err == ECONNABORTED || err == EMFILE || err == ENFILE ||
           err == ENOBUFS || err == ENOMEM || err == EPROTO || err == EPERM || err == ENETDOWN ||
           err == ENOPROTOOPT || err == EHOSTDOWN || err == ENONET || err == EHOSTUNREACH ||
           err == EOPNOTSUPP || err == ENETUNREACH;
}

}  // namespace

// "GE" is a beginning of "GET", so more is needed; "GET /" is HTTP; "GEX" fits no entry and is
// another protocol. Empty data is a beginning of every method and so asks for more.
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
    // The counter is not read back after a write, so the eventfd stays readable and one write
    // wakes both the accept loop and the classify loop.
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (wake_fd_ < 0 || epoll_fd_ < 0) {
        // errno is saved first because close may change it. The destructor does not run when a
        // constructor throws, so the descriptors, the owned listening socket included, are
        // released here.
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
    // Started in the body, not the initializer list: the mutex, queue and flags are declared after
    // the thread member and must exist before the loop touches them.
    classify_thread_ = std::thread([this] { ClassifyLoop(); });
}

ConnectionClassifier::~ConnectionClassifier() {
    Close();
    // The thread uses the epoll and event descriptors until it ends, so it is joined before they
    // are closed. Queued connections that no NextHttp call fetched are closed below.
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

// AddUndecided computes the deadline when it registers a connection, so a new time-out does not
// move the deadlines already set.
void ConnectionClassifier::SetFirstBytesTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mu_);
    first_bytes_timeout_ = timeout;
}

// A max_open of 0 means no limit. AtCapacity calls others_open with mu_ held, so the callback must
// not call methods of this object that lock it.
void ConnectionClassifier::SetCapacity(std::function<std::size_t()> others_open, std::size_t max_open) {
    std::lock_guard lock(mu_);
    others_open_ = std::move(others_open);
    max_open_ = max_open;
}

bool ConnectionClassifier::Closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

void ConnectionClassifier::Close(bool handed_on) {
    std::unique_lock lock(mu_);
    if (!closed_) {
        closed_ = true;
        // The first call fixes handed_on; a later call with another value does not change it.
        handed_on_ = handed_on;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof(one));
        queue_cv_.notify_all();
    }
    // Without a running Serve nobody else would release the socket. After Serve has ended,
    // serving_ stays true, but listener_done_ is set too, so the wait below returns at once.
    if (!serving_) {
        if (listen_fd_ >= 0) ::close(listen_fd_);
        listen_fd_ = -1;
        listener_done_ = true;
        queue_cv_.notify_all();
        return;
    }
    // The accept loop takes what waits and lets the socket go.
    queue_cv_.wait_for(lock, std::chrono::seconds(5), [this] { return listener_done_; });
}

// The caller holds mu_. A connection returned by NextHttp has left the queue and counts from then
// on through others_open.
bool ConnectionClassifier::AtCapacity() const {
    if (max_open_ == 0) return false;
    const std::size_t others = others_open_ ? others_open_() : 0;
    return undecided_.size() + queue_.size() + others >= max_open_;
}

// The caller holds mu_. Takes ownership of `fd` and closes it when epoll refuses it.
void ConnectionClassifier::AddUndecided(int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.fd = fd;
    if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        ::close(fd);
        return;
    }
    // The classify thread may see the socket before this entry exists, but ReadUndecided waits for
    // mu_ before its lookup and so finds it.
    undecided_.emplace(fd, Undecided{std::string(), std::chrono::steady_clock::now() + first_bytes_timeout_});
}

std::string ConnectionClassifier::Serve() {
    const std::string closed_text = "accept tcp " + addr_ + ": use of closed network connection";
    {
        std::lock_guard lock(mu_);
        if (closed_) return closed_text;
        serving_ = true;
    }
    std::string failure;
    for (;;) {
        bool full = false;
        {
            std::lock_guard lock(mu_);
            if (closed_) break;
            full = AtCapacity();
        }
        // At capacity only the wake-up is watched; the clients wait in the listen queue.
        pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        // When full, the wait ends after 10 ms, because no event tells this loop that a connection
        // counted by others_open has closed; the limit is then checked again.
        if (::poll(fds, full ? 1 : 2, full ? 10 : -1) < 0) {
            if (errno == EINTR) continue;
            failure = "poll: " + std::string(std::strerror(errno));
            break;
        }
        if (Closed()) break;
        if (full || (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
        {
            // Connections may have been opened elsewhere while this loop waited.
            std::lock_guard lock(mu_);
            if (AtCapacity()) continue;
        }
        // SOCK_NONBLOCK matters to ReadUndecided: a blocking recv could hold up the classify
        // thread, and with it every other undecided client.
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
            failure = "accept tcp " + addr_ + ": " + std::strerror(err);
            break;
        }
        std::lock_guard lock(mu_);
        AddUndecided(fd);
    }
    std::lock_guard lock(mu_);
    // Clients that connected before the close have sent their request, or are sending
    // it: they are taken and decided rather than reset. A socket handed on keeps its
    // queue for the new listener.
    if (failure.empty() && !handed_on_) {
        // Bounded at kQueueSize so that a steady stream of new clients cannot prolong the close.
        // The poll with no waiting time comes before each accept because mu_ is held here.
        for (int taken = 0; taken < static_cast<int>(kQueueSize); ++taken) {
            pollfd waiting{listen_fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 0) != 1 || (waiting.revents & POLLIN) == 0) break;
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) break;
            AddUndecided(fd);
        }
    }
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    listener_done_ = true;
    // When a failure ended the loop, nobody has called Close yet. Closing here lets ClassifyLoop
    // and NextHttp finish too.
    if (!closed_) {
        closed_ = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof(one));
    }
    queue_cv_.notify_all();
    return failure.empty() ? closed_text : failure;
}

void ConnectionClassifier::Enqueue(MatchedConnection conn) {
    std::unique_lock lock(mu_);
    // A full queue blocks the classify thread until NextHttp makes room. After the close the limit
    // no longer applies, so a decided connection is queued instead of waiting.
    queue_cv_.wait(lock, [this] { return queue_.size() < kQueueSize || closed_; });
    queue_.push_back(std::move(conn));
    // Waiters for room, for connections and for shutdown share the condition variable, so
    // notify_one could wake the wrong one.
    queue_cv_.notify_all();
}

// What is queued is still handed out after the close. The caller then owns the descriptor and must
// use already_read first, as those bytes are gone from the socket.
std::optional<MatchedConnection> ConnectionClassifier::NextHttp() {
    std::unique_lock lock(mu_);
    queue_cv_.wait(lock, [this] { return !queue_.empty() || (closed_ && classify_done_); });
    if (queue_.empty()) return std::nullopt;
    MatchedConnection c = std::move(queue_.front());
    queue_.pop_front();
    queue_cv_.notify_all();
    return c;
}

bool ConnectionClassifier::ReadUndecided(int fd) {
    char buf[4096];
    const ssize_t got = ::recv(fd, buf, sizeof(buf), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    std::unique_lock lock(mu_);
    const auto it = undecided_.find(fd);
    if (it == undecided_.end()) return true;
    // An end of stream or a read error keeps this value, so the connection is closed below.
    FirstBytes kind = FirstBytes::kOther;
    if (got > 0) {
        it->second.data.append(buf, static_cast<size_t>(got));
        kind = ClassifyFirstBytes(it->second.data);
    }
    if (kind == FirstBytes::kNeedMore) return false;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    MatchedConnection conn{fd, std::move(it->second.data)};
    undecided_.erase(it);
    // Enqueue locks the same mutex and may wait for room, so the lock must be released first.
    lock.unlock();
    if (kind == FirstBytes::kHttp) {
        Enqueue(std::move(conn));
    } else {
        ::close(fd);
    }
    return true;
}

void ConnectionClassifier::CloseExpired() {
    const auto now = std::chrono::steady_clock::now();
    // Closing and erasing share one lock, so a descriptor number reused by the accept loop cannot
    // be added while its old entry remains.
    std::lock_guard lock(mu_);
    for (auto it = undecided_.begin(); it != undecided_.end();) {
        if (it->second.deadline <= now) {
            ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->first, nullptr);
            ::close(it->first);
            it = undecided_.erase(it);
        } else {
            ++it;
        }
    }
}

void ConnectionClassifier::ClassifyLoop() {
    std::array<epoll_event, 64> events;
    auto next_sweep = std::chrono::steady_clock::now();
    // Expired connections are looked for this often.
    constexpr std::chrono::milliseconds sweep_every(100);
    for (;;) {
        const int n = ::epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()),
                                   static_cast<int>(sweep_every.count()));
        if (n < 0 && errno != EINTR) break;
        bool stop = false;
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_fd_) {
                // The rest of the batch is still read before the loop ends.
                stop = true;
                continue;
            }
            ReadUndecided(fd);
        }
        // Checked by the clock, not by an epoll time-out, since under steady traffic epoll_wait
        // may keep returning early.
        if (std::chrono::steady_clock::now() >= next_sweep) {
            CloseExpired();
            next_sweep = std::chrono::steady_clock::now() + sweep_every;
        }
        if (stop) break;
    }
    {
        // The accept loop may still be taking the clients that waited.
        std::unique_lock lock(mu_);
        queue_cv_.wait_for(lock, std::chrono::seconds(5), [this] { return listener_done_ || !serving_; });
    }
    // Clients already connected get a moment to send their first bytes: their requests
    // are on the way. The others go with the listener.
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, wake_fd_, nullptr);
    // The eventfd has just left epoll; still readable, it would make each wait below return at
    // once.
    const auto grace_end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (undecided_.empty()) break;
        }
        const auto left = grace_end - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) break;
        // The cast rounds down: 0.4 ms left would become 0 and spin, while the added 1 makes it a
        // wait of 1 ms.
        const int wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
        const int n = ::epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), wait_ms);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i)
            ReadUndecided(events[i].data.fd);
    }
    std::lock_guard lock(mu_);
    for (const auto& entry : undecided_)
        ::close(entry.first);
    undecided_.clear();
    // Set once the undecided map is empty, since NextHttp takes this flag as the promise that
    // nothing more will be queued.
    classify_done_ = true;
    queue_cv_.notify_all();
}

}  // namespace httpsrv

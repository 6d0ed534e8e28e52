#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace httpsrv {

enum class FirstBytes { kHttp, kOther, kNeedMore };

/// Decides a connection by its first bytes: HTTP when they begin with one of
/// "OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT"; more
/// bytes are needed while they are a beginning of one of them; else another protocol.
FirstBytes ClassifyFirstBytes(std::string_view data);

/// A connection that began like HTTP/1 and the bytes read from it so far.
struct MatchedConnection {
    int fd = -1;
    std::string already_read;
};

/// The connection classifier on a listening socket: every accepted connection is
/// read until its first bytes decide; HTTP/1 connections are queued for the HTTP
/// server, any other is closed without a reply, and so is one that has not decided
/// within the first-bytes time-out.
class ConnectionClassifier {
public:
    static constexpr std::size_t kQueueSize = 1024;

    /// Takes ownership of `listen_fd`; `addr` names the listener in errors.
    ConnectionClassifier(int listen_fd, std::string addr);
    ~ConnectionClassifier();
    ConnectionClassifier(const ConnectionClassifier&) = delete;
    ConnectionClassifier& operator=(const ConnectionClassifier&) = delete;

    /// Undecided connections are closed this long after they were accepted. Set
    /// before Serve.
    void SetFirstBytesTimeout(std::chrono::milliseconds timeout);
    /// Accepting pauses while the connections of this classifier and `others_open()`
    /// together reach `max_open`, so that the process never runs out of descriptors
    /// for the connections it already has. Set before Serve.
    void SetCapacity(std::function<std::size_t()> others_open, std::size_t max_open);

    /// The accept loop. Errors of single connections are ignored; returns the text of
    /// the failure that ended it, which contains "closed" after Close().
    std::string Serve();

    /// The next HTTP/1 connection, waiting for one; nullopt once closed and every
    /// connection that had arrived has been decided.
    std::optional<MatchedConnection> NextHttp();

    /// Stops listening (when Serve runs, the address is free when this returns) and
    /// ends the accept loop. Connections already waiting to be accepted are taken,
    /// and those that have already sent their first bytes are still decided; the
    /// others are closed. With `handed_on`, another process listens on the same
    /// socket and takes what is waiting, so only this process's descriptor is
    /// closed. Callable from any thread, any number of times.
    void Close(bool handed_on = false);

    bool Closed() const;

private:
    struct Undecided {
        std::string data;  // bytes read so far
        std::chrono::steady_clock::time_point deadline;
    };

    void ClassifyLoop();
    void Enqueue(MatchedConnection conn);
    void AddUndecided(int fd);
    // Reads what `fd` has; true when it is decided (queued or closed) and gone.
    bool ReadUndecided(int fd);
    void CloseExpired();
    bool AtCapacity() const;

    int listen_fd_;
    std::string addr_;
    int wake_fd_ = -1;   // eventfd that ends the loops
    int epoll_fd_ = -1;  // undecided connections
    std::thread classify_thread_;

    mutable std::mutex mu_;
    std::condition_variable queue_cv_;
    std::deque<MatchedConnection> queue_;
    bool closed_ = false;
    bool handed_on_ = false;
    bool serving_ = false;
    bool listener_done_ = false;  // the accept loop has let the socket go
    bool classify_done_ = false;
    std::unordered_map<int, Undecided> undecided_;
    std::chrono::milliseconds first_bytes_timeout_{std::chrono::seconds(20)};
    std::function<std::size_t()> others_open_;
    std::size_t max_open_ = 0;
};

}  // namespace httpsrv

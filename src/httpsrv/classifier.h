#pragma once

#include <condition_variable>
#include <cstddef>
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
/// server, any other is closed without a reply. There is no time-out while a
/// connection has sent nothing.
class ConnectionClassifier {
public:
    static constexpr std::size_t kQueueSize = 1024;

    /// Takes ownership of `listen_fd`; `addr` names the listener in errors.
    ConnectionClassifier(int listen_fd, std::string addr);
    ~ConnectionClassifier();
    ConnectionClassifier(const ConnectionClassifier&) = delete;
    ConnectionClassifier& operator=(const ConnectionClassifier&) = delete;

    /// The accept loop. Errors of single connections are ignored; returns the text of
    /// the failure that ended it, which contains "closed" after Close().
    std::string Serve();

    /// The next HTTP/1 connection, waiting for one; nullopt once closed and empty.
    std::optional<MatchedConnection> NextHttp();

    /// Stops listening at once (the address is free when this returns), ends the
    /// accept loop and closes the connections still undecided. Callable from any
    /// thread, any number of times.
    void Close();

    bool Closed() const;

private:
    void ClassifyLoop();
    void Enqueue(MatchedConnection conn);

    int listen_fd_;
    std::string addr_;
    int wake_fd_ = -1;   // eventfd that ends the loops
    int epoll_fd_ = -1;  // undecided connections
    std::thread classify_thread_;

    mutable std::mutex mu_;
    std::condition_variable queue_cv_;
    std::deque<MatchedConnection> queue_;
    bool closed_ = false;
    std::unordered_map<int, std::string> undecided_;  // fd → bytes read so far
};

}  // namespace httpsrv

#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/dbutil/redis.h"

namespace boost::asio {
class io_context;
}

namespace httpsrv::httputil {

/// What a batch of commands gives back: one reply per command in order (a command that
/// Redis refused is an error reply in its place), or, when the replies did not come, the
/// RedisError of kind kConnection that stopped them (`replies` then empty).
struct AsyncRedisResult {
    std::vector<common::dbutil::RedisReply> replies;
    std::exception_ptr error;
};
using AsyncRedisDone = std::function<void(AsyncRedisResult&&)>;

/// A Redis connection driven by a network thread's event loop: a request that waits on
/// Redis leaves a callback behind instead of holding a thread, and the commands of every
/// request waiting on the same loop go out together, in as few writes as the socket
/// needs. One connection per loop and server, made on first use and gone with the loop;
/// it is opened again by the next batch after Redis went away or stopped answering.
///
/// Errors are those of the pooled connections, with the same texts: "redis: connect:
/// <cause>", "redis: i/o timeout" when a reply takes longer than the command time-out
/// (the connection is then given up, with every batch waiting on it), "redis: <cause>"
/// when the server closed the connection, the server's own text when AUTH is refused.
/// A batch that was written on a connection that then broke (other than by a time-out)
/// is sent once more on a fresh one when it may run twice.
///
/// Everything runs on the thread that runs the loop; callbacks are called there, never
/// from inside `Send`.
class AsyncRedis {
public:
    /// The connection of `loop` to the server of `settings` (its address and password;
    /// the time-outs of the first caller hold). Call it on the loop's thread.
    static AsyncRedis& Of(boost::asio::io_context& loop, const common::dbutil::RedisSettings& settings);

    AsyncRedis(boost::asio::io_context& loop, common::dbutil::RedisSettings settings);
    ~AsyncRedis();
    AsyncRedis(const AsyncRedis&) = delete;
    AsyncRedis& operator=(const AsyncRedis&) = delete;

    /// Queues `commands` (each a command and its arguments) and calls `done` once their
    /// replies are read or the connection failed. `may_repeat`: the commands may run twice
    /// (GET, EXISTS, EXPIRE), so that a connection found broken is retried once.
    void Send(std::vector<std::vector<std::string>> commands, AsyncRedisDone done, bool may_repeat = true);

    /// Batches sent or queued whose replies have not come yet.
    std::size_t Waiting() const;
    /// Whether the connection is open (it may still be found broken by the next batch).
    bool Connected() const;

    /// Drops the connection and every batch without calling their callbacks (the loop is
    /// going away).
    void Abandon();

private:
    struct Impl;
    // Shared with the connection's pending operations, which may outlive this object.
    std::shared_ptr<Impl> impl_;
};

}  // namespace httpsrv::httputil

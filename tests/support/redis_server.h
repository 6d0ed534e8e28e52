#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/dbutil/redis.h"

namespace testsupport {

/// A private redis-server for one test (or one suite): started on a free
/// loopback port in its own temporary folder, with no persistence, and
/// stopped and removed on destruction.
///
///   RedisServer redis;                                    // or RedisServer redis("secret");
///   common::dbutil::RedisPool pool(redis.Settings());    // appid "shop1"
///   redis.Command({"SET", "k", "v"});
///   redis.Stop(); ... redis.Start();                      // same port again
///   redis.Pause(); ... redis.Resume();                    // up but not answering
class RedisServer {
public:
    /// Starts the server; `password` non-empty makes it require AUTH. Throws
    /// std::runtime_error when it does not come up.
    explicit RedisServer(std::string password = {});
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    /// Shuts the server down; its port stays reserved for `Start`.
    void Stop();
    /// Starts it again on the same port (empty data).
    void Start();
    /// Freezes the process (SIGSTOP): connections are accepted by the kernel
    /// but nothing is answered, like a stuck server.
    void Pause();
    void Resume();

    int port() const { return port_; }
    /// "127.0.0.1:<port>".
    std::string Address() const;
    /// Pool settings for this server: its address and password, appid "shop1",
    /// and short time-outs (connect 1 s, command 1 s).
    common::dbutil::RedisSettings Settings() const;

    /// Sends one command through a pool of its own, so that no pool under test
    /// sees it.
    /// Throws common::dbutil::RedisError like a pooled connection.
    common::dbutil::RedisReply Command(std::initializer_list<std::string_view> args) const;

    /// Removes every key.
    void FlushAll() const { Command({"FLUSHALL"}); }

private:
    void Launch();

    std::string password_;
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool paused_ = false;
};

}  // namespace testsupport

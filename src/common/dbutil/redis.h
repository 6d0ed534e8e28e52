#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zucommon/util/error.h"

namespace common::config {
struct Config;
}

struct redisReply;

namespace common::dbutil {

/// What the Redis pool and the key base need, filled from `Config` by
/// `RedisSettingsFromConfig` or by a test with its own values.
struct RedisSettings {
    std::string server;  // host:port ("[::1]:6379" for IPv6)
    std::string password;
    bool use_long_key = false;
    std::string appid;
    // A request must get an answer in bounded time when Redis is down or
    // stuck; connects and single commands are cut off after these.
    std::chrono::milliseconds connect_timeout{2000};
    std::chrono::milliseconds command_timeout{3000};
    // Idle connections kept. Under load each handler thread holds one at a
    // time; keeping fewer than the threads would open and close connections
    // by the thousand, until the client runs out of ports.
    std::size_t max_idle = 3;
};

/// The settings of section `redisdb` plus `httpserver.appid`.
RedisSettings RedisSettingsFromConfig(const common::config::Config& config);

/// One reply of Redis. An error reply to a command is thrown as `RedisError`;
/// kError appears only inside an array (the results of EXEC).
struct RedisReply {
    enum class Type { kNil, kStatus, kString, kInteger, kArray, kError };
    Type type = Type::kNil;
    std::string str;  // kStatus, kString, kError
    long long integer = 0;
    std::vector<RedisReply> elements;

    bool IsNil() const { return type == Type::kNil; }
};

/// A failed Redis command. kConnection: the server could not be reached,
/// refused the password, timed out or closed the connection; kReply: the
/// server answered the command with an error (the text is that answer).
class RedisError : public zucommon::util::Error {
public:
    enum class Kind { kConnection, kReply };
    RedisError(Kind kind, const std::string& user_text, std::string detail = {});
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

/// The reply as hiredis read it, for clients that read the protocol themselves.
RedisReply ToRedisReply(const ::redisReply& reply);

/// Splits "host:port" ("[::1]:6379" for IPv6); false when it is no such address.
bool SplitRedisServer(const std::string& server, std::string& host, int& port);

/// The text of the error for a value that Redis does not hold.
inline constexpr std::string_view kRedisNil = "redis: nil";

class RedisPool;

/// A connection taken from the pool, used by one task at a time. Closing it
/// (or destroying it) hands it back to the pool.
class RedisConn {
public:
    RedisConn(RedisConn&& other) noexcept;
    RedisConn& operator=(RedisConn&& other) noexcept;
    RedisConn(const RedisConn&) = delete;
    RedisConn& operator=(const RedisConn&) = delete;
    ~RedisConn();

    /// Sends one command, each argument as one binary-safe word. Throws
    /// `RedisError`; a connection that failed to open fails every command
    /// with the error of that failure.
    RedisReply Command(std::initializer_list<std::string_view> args);
    RedisReply Command(const std::vector<std::string>& args);

    /// Sends `commands` in one round trip and returns their replies in order. Throws
    /// as Command; a command that Redis refuses throws its error once every reply is
    /// read. A connection found closed is tried once more afresh, so only for commands
    /// that may run twice (EXPIRE, GET), never inside MULTI.
    std::vector<RedisReply> Pipeline(const std::vector<std::vector<std::string_view>>& commands);

    /// Hands the connection back to the pool; further commands fail.
    void Close();

private:
    friend class RedisPool;
    struct State;
    explicit RedisConn(std::unique_ptr<State> state);
    RedisReply Send(const std::vector<std::string_view>& args);
    // After a failed call: true when a fresh connection is to be tried; otherwise throws.
    static bool Recover(State& st, bool retried);

    std::unique_ptr<State> state_;
};

/// A pool of Redis connections: at most `max_idle` idle ones are kept (from the
/// configuration: one per handler thread, at least 3), an idle one is
/// closed after 240 s without use and tested with PING before it is handed
/// out when it has been idle for 60 s or more. Connections in use are not
/// limited, so taking one never waits. Copies share one pool; safe for
/// concurrent use.
class RedisPool {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kIdleTimeout{240};
    static constexpr std::chrono::seconds kTestAfterIdle{60};

    /// Throws Error "invalid redis server" when `settings.server` is empty.
    /// `clock` replaces the steady clock (tests).
    explicit RedisPool(RedisSettings settings, Clock clock = {});

    /// A connection: an idle one when usable, else a new one (AUTH when a
    /// password is set). Never throws for an unreachable server: the
    /// connection then fails at its first command.
    RedisConn Get() const;

    const RedisSettings& settings() const;
    std::size_t IdleCount() const;

private:
    friend class RedisConn;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

/// The process-wide pool, made from the configuration on first use. Throws the
/// configuration reader's error, or Error "invalid redis server" when
/// `redisdb.server` is empty (nothing is kept, so the next call tries again).
RedisPool DefaultRedisPool();

/// Replaces the process-wide pool (tests, before anything serves).
void SetDefaultRedisPool(RedisPool pool);

/// NewRedisConn: a connection of the process-wide pool; throws as `DefaultRedisPool`.
RedisConn NewRedisConn();

/// BaseRedisKey: appid + ":" + lower-case kind + ":" + value, with
/// ":vantoqsrv:" in place of the first ":" when `use_long_key` is set.
std::string BaseRedisKey(const RedisSettings& settings, std::string_view kind, std::string_view value);
/// The same with the settings of the configuration.
std::string BaseRedisKey(std::string_view kind, std::string_view value);

/// The text with every character that a key pattern treats specially
/// (`*`, `?`, `[`, `]`, `\`) escaped, so that it matches only itself.
std::string EscapeRedisPattern(std::string_view text);

}  // namespace common::dbutil

/*
 * Turns command words into hiredis calls and hiredis replies into owned `RedisReply` values, over
 * connections that are borrowed from a shared idle list. `RedisPool::Get` gives out a `RedisConn`
 * whose state points back to the pool; `Close` returns the context to the idle list or frees it,
 * depending on what the commands did to it. A failed open is not thrown but stored as text in the
 * state, and `Send` and `Pipeline` throw it before they touch the context. When a call breaks the
 * connection, both go through `Recover`, which decides whether one fresh connection is tried. Only
 * the idle list needs the pool's mutex, and network calls and closes are made outside it.
 */
#include "common/dbutil/redis.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/blocking_calls.h"
#include "zucommon/util/process.h"

namespace common::dbutil {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// Raises zero or negative values to 1 ms, because an all-zero timeval means "wait without limit"
// to a socket time-out. 2500 ms becomes 2 s and 500000 µs.
timeval ToTimeval(std::chrono::milliseconds ms) {
    if (ms.count() <= 0) ms = std::chrono::milliseconds(1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// hiredis reports a socket time-out as the text of EAGAIN; callers should
// read that it timed out.
bool IsTimeout(const redisContext* c) {
    return c->err == REDIS_ERR_IO && (std::strcmp(c->errstr, std::strerror(EAGAIN)) == 0 ||
                                      std::strcmp(c->errstr, std::strerror(EWOULDBLOCK)) == 0 ||
                                      std::strcmp(c->errstr, std::strerror(ETIMEDOUT)) == 0);
}

// The null test has to come first, since `IsTimeout` dereferences the context. hiredis hands back
// a null context when it could not allocate one.
std::string Cause(const redisContext* c) {
    if (c == nullptr) return "out of memory";
    if (IsTimeout(c)) return "i/o timeout";
    return c->errstr[0] != '\0' ? std::string(c->errstr) : std::string("connection error");
}

}  // namespace

// Copies everything out of the hiredis reply, so the caller may free that reply right afterwards.
// Arrays are copied recursively, and an error inside one becomes a kError element instead of an
// exception.
RedisReply ToRedisReply(const redisReply& r) {
    RedisReply out;
    switch (r.type) {
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_ERROR:
            out.type = r.type == REDIS_REPLY_STATUS   ? RedisReply::Type::kStatus
                       : r.type == REDIS_REPLY_STRING ? RedisReply::Type::kString
                                                      : RedisReply::Type::kError;
            // Taken by length, as a Redis string may hold zero bytes.
            out.str.assign(r.str, r.len);
            break;
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::kInteger;
            out.integer = r.integer;
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::kArray;
            out.elements.reserve(r.elements);
            for (size_t i = 0; i < r.elements; ++i)
                out.elements.push_back(ToRedisReply(*r.element[i]));
            break;
        // Nil and each reply type not listed above end up as kNil.
        default:
            out.type = RedisReply::Type::kNil;
            break;
    }
    return out;
}

namespace {

// Pointers and lengths go to hiredis side by side, so the views need no terminating zero and may
// hold spaces or binary data. The caller must free the reply; null means the context itself has
// failed and cannot be used for further commands.
redisReply* Call(redisContext* c, const std::vector<std::string_view>& args) {
    CountBlockingCall();
    std::vector<const char*> argv;
    std::vector<size_t> argvlen;
    argv.reserve(args.size());
    argvlen.reserve(args.size());
    for (auto a : args) {
        argv.push_back(a.data());
        argvlen.push_back(a.size());
    }
    return static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), argvlen.data()));
}

// Command names are case-insensitive in Redis, so "exec" has to be recognised like "EXEC". The
// casts to unsigned char matter because tolower is undefined for negative char values.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

// Splits at the last colon, so the colons of an IPv6 address stay in the host: "[::1]:6379" gives
// "::1" and 6379. "[::1]" alone fails, because the number parse stops at the bracket before the
// end. `host` and `port` may already be overwritten when the result is false.
bool SplitRedisServer(const std::string& server, std::string& host, int& port) {
    const auto colon = server.rfind(':');
    if (colon == std::string::npos || colon + 1 == server.size()) return false;
    host = server.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const char* first = server.data() + colon + 1;
    const char* last = server.data() + server.size();
    auto [ptr, ec] = std::from_chars(first, last, port);
    // `ptr == last` rejects trailing characters, as in "localhost:6379x"; the range test rejects 0
    // and anything above 65535.
    return ec == std::errc() && ptr == last && port > 0 && port < 65536 && !host.empty();
}

RedisError::RedisError(Kind kind, const std::string& user_text, std::string detail)
    : Error(user_text, 500, std::move(detail)), kind_(kind) {}

RedisSettings RedisSettingsFromConfig(const common::config::Config& config) {
    RedisSettings s;
    s.server = config.redisDB.server;
    s.password = config.redisDB.password;
    s.use_long_key = config.redisDB.use_long_key;
    s.appid = config.httpServer.appid;
    // Never below 3, and one per handler thread above that: 2 threads give 3, 16 give 16. The two
    // time-outs are not read from the configuration and keep their defaults.
    s.max_idle = std::max<std::size_t>(3, zucommon::util::DefaultHandlerThreads());
    return s;
}

struct RedisConn::State {
    // Shared ownership keeps the pool's insides alive until this connection is closed, even if the
    // last `RedisPool` copy is gone by then.
    std::shared_ptr<RedisPool::Impl> pool;
    // Null when the open failed or the connection broke; `error_text` is then set, and the
    // commands check that text before using the pointer.
    redisContext* ctx = nullptr;
    // Set when the connection could not be opened or broke: every further
    // command fails with it.
    std::string error_text;
    std::string error_detail;
    bool reused = false;   // came from the idle list
    bool in_tx = false;    // MULTI or WATCH pending: not fit for the next user
    bool tainted = false;  // SELECT and the like changed it for good
};

// Must be owned by a shared_ptr, because `Open` stores `shared_from_this()` in each state. The
// settings and the address are filled in by the `RedisPool` constructor and only read later, so
// they need no lock.
struct RedisPool::Impl : std::enable_shared_from_this<RedisPool::Impl> {
    struct Idle {
        redisContext* ctx;
        TimePoint since;
    };

    RedisSettings settings;
    Clock clock;
    std::string host;
    int port = 0;
    bool address_ok = false;

    mutable std::mutex mu;
    std::deque<Idle> idle;  // front: the most recently handed back

    // No lock is needed: this runs once no pool copy and no connection state refers to the object
    // any more.
    ~Impl() {
        for (auto& i : idle)
            redisFree(i.ctx);
    }

    TimePoint Now() const { return clock ? clock() : std::chrono::steady_clock::now(); }

    std::string Detail() const { return "redis server " + settings.server; }

    // Does not return null. On failure the state has a null `ctx` and a filled `error_text`; `ctx`
    // is assigned only after connecting and AUTH have both succeeded.
    std::unique_ptr<RedisConn::State> Open() {
        auto st = std::make_unique<RedisConn::State>();
        st->pool = shared_from_this();
        st->error_detail = Detail();
        if (!address_ok) {
            st->error_text = "redis: invalid server address";
            return st;
        }
        CountBlockingCall();
        redisContext* c = redisConnectWithTimeout(host.c_str(), port, ToTimeval(settings.connect_timeout));
        if (c == nullptr || c->err != 0) {
            st->error_text = "redis: connect: " + Cause(c);
            if (c != nullptr) redisFree(c);
            return st;
        }
        // Set before AUTH, so that the password exchange is cut off after the command time-out
        // too.
        redisSetTimeout(c, ToTimeval(settings.command_timeout));
        redisEnableKeepAlive(c);
        if (!settings.password.empty()) {
            redisReply* r = Call(c, {"AUTH", settings.password});
            if (r == nullptr) {
                st->error_text = "redis: " + Cause(c);
                redisFree(c);
                return st;
            }
            if (r->type == REDIS_REPLY_ERROR) {
                // The server's own text becomes the error. It must be copied before the reply that
                // owns it is freed.
                st->error_text.assign(r->str, r->len);
                freeReplyObject(r);
                redisFree(c);
                return st;
            }
            freeReplyObject(r);
        }
        st->ctx = c;
        return st;
    }

    // Takes ownership of the context. With a limit of 3, a fourth one pushes out the entry at the
    // back, which was handed back longest ago. A limit of 0 counts as 1, so the connection just
    // added is not itself the victim.
    void Put(redisContext* c) {
        redisContext* victim = nullptr;
        {
            std::lock_guard lock(mu);
            idle.push_front({c, Now()});
            if (idle.size() > std::max<std::size_t>(settings.max_idle, 1)) {
                victim = idle.back().ctx;
                idle.pop_back();
            }
        }
        // Closed after the lock is released, so other threads do not wait for the socket to close.
        if (victim != nullptr) redisFree(victim);
    }

    // A broken connection means the server went away or restarted; the idle
    // ones talk to the same server, so they are dropped rather than handed
    // out to fail one by one.
    void DropIdle() {
        std::deque<Idle> gone;
        {
            // Swapping the whole list out keeps the locked part short; the connections are closed
            // below without the lock.
            std::lock_guard lock(mu);
            gone.swap(idle);
        }
        for (auto& i : gone)
            redisFree(i.ctx);
    }
};

RedisConn::RedisConn(std::unique_ptr<State> state) : state_(std::move(state)) {}
RedisConn::RedisConn(RedisConn&& other) noexcept = default;
// Closes the connection held so far, which may return it to the pool, before taking over the
// other. Without the self-assignment test, `Close` would give away the very connection that is to
// be kept.
RedisConn& RedisConn::operator=(RedisConn&& other) noexcept {
    if (this != &other) {
        Close();
        state_ = std::move(other.state_);
    }
    return *this;
}
RedisConn::~RedisConn() {
    Close();
}

void RedisConn::Close() {
    if (!state_) return;
    // Emptying `state_` first makes a second `Close` do nothing and lets later commands fail with
    // "connection closed".
    auto st = std::move(state_);
    if (st->ctx == nullptr) return;
    // Only a connection without error, open transaction or lasting change may be reused. Otherwise
    // the next borrower could have its commands queued in someone else's MULTI or run them on
    // another database.
    if (st->error_text.empty() && !st->in_tx && !st->tainted) {
        st->pool->Put(st->ctx);
    } else {
        redisFree(st->ctx);
    }
    st->ctx = nullptr;
}

RedisReply RedisConn::Command(std::initializer_list<std::string_view> args) {
    return Send(std::vector<std::string_view>(args));
}

RedisReply RedisConn::Command(const std::vector<std::string>& args) {
    return Send(std::vector<std::string_view>(args.begin(), args.end()));
}

// Runs at most two rounds: the first on the connection as it is, the second on a fresh one if
// `Recover` opened it. The views in `args` must stay valid throughout, since the second round
// sends them again.
RedisReply RedisConn::Send(const std::vector<std::string_view>& args) {
    if (!state_) throw RedisError(RedisError::Kind::kConnection, "redis: connection closed");
    if (args.empty()) throw RedisError(RedisError::Kind::kReply, "redis: empty command");
    State& st = *state_;
    for (bool retried = false;; retried = true) {
        // Checked in each round, since it also catches a retry whose fresh connection could not be
        // opened; `ctx` is null in that case.
        if (!st.error_text.empty())
            throw RedisError(RedisError::Kind::kConnection, st.error_text, st.error_detail);
        redisReply* raw = Call(st.ctx, args);
        if (raw != nullptr) {
            RedisReply reply = ToRedisReply(*raw);
            const bool is_error = raw->type == REDIS_REPLY_ERROR;
            std::string error_text = is_error ? std::string(raw->str, raw->len) : std::string();
            freeReplyObject(raw);
            const auto name = args.front();
            // Cleared even when the reply is an error: a refused EXEC, for example after a bad
            // queued command, also ends the transaction on the server.
            if (IEquals(name, "EXEC") || IEquals(name, "DISCARD")) {
                st.in_tx = false;
            } else if (!is_error && (IEquals(name, "MULTI") || IEquals(name, "WATCH"))) {
                st.in_tx = true;
            } else if (!is_error && (IEquals(name, "SELECT") || IEquals(name, "SUBSCRIBE") ||
                                     IEquals(name, "PSUBSCRIBE") || IEquals(name, "MONITOR"))) {
                st.tainted = true;
            }
            // Thrown only after the flags are updated and the raw reply is freed. The connection
            // stays usable, as a refused command does not break it.
            if (is_error) throw RedisError(RedisError::Kind::kReply, error_text);
            return reply;
        }

        if (!Recover(st, retried)) break;
    }
    throw RedisError(RedisError::Kind::kConnection, st.error_text, st.error_detail);
}

// Called when hiredis reported a broken context. Returns true when the caller should go round
// again, and false when it should throw the text now stored in `st`.
bool RedisConn::Recover(State& st, bool retried) {
    const bool timeout = IsTimeout(st.ctx);
    // Read before `redisFree`, because the error text lives inside the context.
    const std::string cause = Cause(st.ctx);
    redisFree(st.ctx);
    st.ctx = nullptr;
    st.pool->DropIdle();
    // An idle connection that the server closed (restart, idle kill) is
    // only found out by using it; one fresh connection is tried before the
    // caller sees an error. Not after a time-out, which would double the
    // wait, nor inside a transaction, whose queued commands are lost.
    if (!retried && st.reused && !timeout && !st.in_tx) {
        auto fresh = st.pool->Open();
        st.reused = false;
        // Also runs when the open failed: `ctx` is then null and `error_text` is set, so the
        // caller's next round throws that connect error instead of "redis: " plus the old cause.
        st.ctx = std::exchange(fresh->ctx, nullptr);
        st.error_text = std::move(fresh->error_text);
        return true;
    }
    st.error_text = "redis: " + cause;
    return false;
}

// Appends every command to the output buffer first; the first `redisGetReply` then sends them
// together. The replies are collected anew in each round, so those read before a break are
// dropped.
std::vector<RedisReply> RedisConn::Pipeline(const std::vector<std::vector<std::string_view>>& commands) {
    if (!state_) throw RedisError(RedisError::Kind::kConnection, "redis: connection closed");
    State& st = *state_;
    for (bool retried = false;; retried = true) {
        if (!st.error_text.empty())
            throw RedisError(RedisError::Kind::kConnection, st.error_text, st.error_detail);
        CountBlockingCall();
        bool sent = true;
        for (const auto& args : commands) {
            if (args.empty()) throw RedisError(RedisError::Kind::kReply, "redis: empty command");
            std::vector<const char*> argv;
            std::vector<size_t> argvlen;
            for (auto a : args) {
                argv.push_back(a.data());
                argvlen.push_back(a.size());
            }
            if (redisAppendCommandArgv(st.ctx, static_cast<int>(args.size()), argv.data(), argvlen.data()) !=
                REDIS_OK) {
                sent = false;
                break;
            }
        }
        std::vector<RedisReply> replies;
        std::string refused;
        while (sent && replies.size() < commands.size()) {
            void* raw = nullptr;
            if (redisGetReply(st.ctx, &raw) != REDIS_OK || raw == nullptr) {
                sent = false;
                break;
            }
            auto* reply = static_cast<redisReply*>(raw);
            // Remembers only the first refusal and reads on. Throwing here would leave later
            // replies unread on the connection, and the next command would take them for its own.
            if (reply->type == REDIS_REPLY_ERROR && refused.empty()) refused.assign(reply->str, reply->len);
            replies.push_back(ToRedisReply(*reply));
            freeReplyObject(reply);
        }
        if (sent) {
            if (!refused.empty()) throw RedisError(RedisError::Kind::kReply, refused);
            return replies;
        }
        if (!Recover(st, retried)) break;
    }
    throw RedisError(RedisError::Kind::kConnection, st.error_text, st.error_detail);
}

RedisPool::RedisPool(RedisSettings settings, Clock clock) {
    if (settings.server.empty()) throw zucommon::util::Error("invalid redis server");
    impl_ = std::make_shared<Impl>();
    impl_->settings = std::move(settings);
    impl_->clock = std::move(clock);
    // A malformed address does not throw here; `Open` turns it into an error that shows at the
    // first command.
    impl_->address_ok = SplitRedisServer(impl_->settings.server, impl_->host, impl_->port);
}

// Looks at idle connections until one is usable, then falls back to a new one. At 59 s idle a
// connection goes out untested, at 60 s it gets a PING first, and past 240 s it is closed.
RedisConn RedisPool::Get() const {
    const TimePoint now = impl_->Now();
    for (;;) {
        redisContext* candidate = nullptr;
        TimePoint since;
        std::vector<redisContext*> expired;
        {
            std::lock_guard lock(impl_->mu);
            auto& idle = impl_->idle;
            // The back holds the entry returned longest ago, so the loop can stop at the first one
            // that has not expired.
            while (!idle.empty() && now - idle.back().since > kIdleTimeout) {
                expired.push_back(idle.back().ctx);
                idle.pop_back();
            }
            if (!idle.empty()) {
                candidate = idle.front().ctx;
                since = idle.front().since;
                idle.pop_front();
            }
        }
        for (auto* c : expired)
            redisFree(c);
        if (candidate == nullptr) break;

        bool usable = now - since < kTestAfterIdle;
        if (!usable) {
            // Sent without the lock, so a slow server holds up only this caller. A failed PING
            // discards just this candidate, and the loop tries the next.
            redisReply* r = Call(candidate, {"PING"});
            usable = r != nullptr && r->type != REDIS_REPLY_ERROR;
            if (r != nullptr) freeReplyObject(r);
        }
        if (usable) {
            auto st = std::make_unique<RedisConn::State>();
            st->pool = impl_;
            st->ctx = candidate;
            st->error_detail = impl_->Detail();
            st->reused = true;
            return RedisConn(std::move(st));
        }
        redisFree(candidate);
    }
    return RedisConn(impl_->Open());
}

// The reference points into the shared state and is valid only while a pool copy or a connection
// keeps that state alive.
const RedisSettings& RedisPool::settings() const {
    return impl_->settings;
}

std::size_t RedisPool::IdleCount() const {
    std::lock_guard lock(impl_->mu);
    return impl_->idle.size();
}

namespace {
std::mutex g_pool_mu;
std::optional<RedisPool> g_pool;
}  // namespace

RedisPool DefaultRedisPool() {
    std::lock_guard lock(g_pool_mu);
    // The lock is held while the pool is built, so two first callers cannot make two pools.
    if (!g_pool) g_pool.emplace(RedisSettingsFromConfig(common::config::ReadConfig()));
    return *g_pool;
}

// Connections taken from the previous pool still hold its state and go back there, not to the new
// one.
void SetDefaultRedisPool(RedisPool pool) {
    std::lock_guard lock(g_pool_mu);
    g_pool.emplace(std::move(pool));
}

RedisConn NewRedisConn() {
    return DefaultRedisPool().Get();
}

// With appid "app", kind "Token" and value "X1" the key is "app:token:X1", or
// "app:vantoqsrv:token:X1" with long keys. Only the kind is lower-cased.
std::string BaseRedisKey(const RedisSettings& settings, std::string_view kind, std::string_view value) {
    std::string key = settings.appid;
    key += settings.use_long_key ? ":vantoqsrv:" : ":";
    for (char ch : kind)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    key += ':';
    key += value;
    return key;
}

// Takes appid and key form from the configuration, not from the default pool, so a pool set by
// `SetDefaultRedisPool` does not influence these keys.
std::string BaseRedisKey(std::string_view kind, std::string_view value) {
    return BaseRedisKey(RedisSettingsFromConfig(common::config::ReadConfig()), kind, value);
}

std::string EscapeRedisPattern(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // The backslash is escaped as well, or one already in the text would act on the character
        // after it. "a*b" becomes "a\*b".
        if (ch == '*' || ch == '?' || ch == '[' || ch == ']' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

}  // namespace common::dbutil

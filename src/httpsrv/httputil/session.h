#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/redis.h"

namespace common::config {
struct Config;
}

namespace boost::asio {
class io_context;
}

namespace httpsrv::httputil {

inline constexpr std::string_view kSessionCookie = "vantoqsession";
inline constexpr std::string_view kAdminSessionCookie = "xcxsaasadminsession";
inline constexpr std::string_view kInvalidSessionText = "无效的会话，请重新登录";

struct SessionSettings {
    int64_t maxage = 0;            // httpserver.maxage
    std::string cookie_base_path;  // httpserver.cookie_base_path
};

SessionSettings SessionSettingsFromConfig(const common::config::Config& config);

/// The lifetime of a session and its cookie in seconds: `maxage` when above
/// 7200, else 86400.
int64_t SessionLifetime(int64_t maxage);

/// The fields of a session's Redis hash (all text in Redis).
struct SessionRecord {
    std::string user_id;
    std::string user_code;
    std::string user_name;
    std::string ip;
    std::string created_at;
    std::string from = "saassrv";
    std::string session_id;
    std::string saas_user_id;
    std::string suit_id;
};

/// A session looked up from a session id: the one record the lookup, the gate, the handlers
/// and the operation log pass along, so that none of them searches Redis again.
struct SessionLookup {
    std::string user_id;     // read from the key; empty when no session was found
    std::string session_id;  // the id looked up (the cookie's value)
    std::string key;         // the session's Redis key, empty when none

    /// The user id, so that the record can be handed to the permission checks as is.
    operator std::string_view() const { return user_id; }
};

/// The same record, under the name the cookie operations use.
using SessionOfCookie = SessionLookup;

struct CookieRenewal {
    bool found = false;      // the session exists and got its lifetime back
    std::string set_cookie;  // the Set-Cookie value to send (Max-Age 1 when not found)
    SessionLookup session;   // what a look-up of the same id would give, when found
};

/// Login sessions: one Redis hash per login under
/// <appid>[:vantoqsrv]:<cookie name>:<session id>:<user id>:<SaaS user id>.
/// Every operation takes its own pooled connection. Failures are thrown:
/// `RedisError` for Redis (connection failures always; a failing key search
/// counts as "not found"), Error "invalid redis server" when none is set.
class SessionStore {
public:
    SessionStore(common::dbutil::RedisPool pool, SessionSettings settings);
    /// `pool` is asked for the pool at each operation, so that making the store
    /// never fails.
    SessionStore(std::function<common::dbutil::RedisPool()> pool, SessionSettings settings);

    int64_t Lifetime() const { return SessionLifetime(settings_.maxage); }

    /// The session key of a new login.
    std::string SessionKey(std::string_view cookie_name, std::string_view session_id,
                           std::string_view user_id, std::string_view saas_user_id) const;

    /// Writes a login's hash with its lifetime in one transaction; returns
    /// the key. `login_user_id` is the user id as the login request sent it.
    std::string SaveSession(std::string_view cookie_name, std::string_view login_user_id,
                            const SessionRecord& record) const;

    /// GetSessionRedisKey: the key of the session, empty when none.
    std::string GetSessionRedisKey(std::string_view cookie_name, std::string_view session_id) const;

    /// GetSessionUserID: the user id read from the session's key, and the key.
    SessionLookup GetSessionUserID(std::string_view cookie_name, std::string_view session_id) const;

    /// SessionUserID: `GetSessionUserID` for a cookie's value; throws Error
    /// "无效的会话，请重新登录" when the cookie is missing or empty.
    SessionOfCookie SessionUserID(std::string_view cookie_name, std::string_view cookie_value) const;

    /// GetSessionSuitID: the field `suit_id`; throws Error "redis: nil" when
    /// there is no session or no such field.
    std::string GetSessionSuitID(std::string_view cookie_name, std::string_view session_id) const;

    /// One field of the hash at `key`; nullopt when absent.
    std::optional<std::string> ReadSessionField(std::string_view key, std::string_view field) const;

    /// DelSession: deletes the session; returns the user id of the deleted
    /// session, empty when there was none (not an error).
    std::string DelSession(std::string_view cookie_name, std::string_view session_id) const;

    /// WriteCookie: the Set-Cookie value for the cookie (path
    /// `cookie_base_path` + "/", SameSite Strict); the caller replaces every
    /// Set-Cookie header of the reply with it.
    std::string WriteCookie(std::string_view cookie_name, std::string_view value, int64_t max_age) const;

    /// ContinueCookie: nullopt (and no Redis access) for an empty cookie value;
    /// otherwise renews a found session to the full lifetime, and gives the
    /// cookie to send again: max age the lifetime, or 1 when the session is gone.
    std::optional<CookieRenewal> ContinueCookie(std::string_view cookie_name,
                                                std::string_view cookie_value) const;

    /// The outcome of ContinueCookieAsync: the renewal, or the RedisError that stopped it.
    using RenewalDone = std::function<void(std::optional<CookieRenewal>, std::exception_ptr)>;

    /// ContinueCookie without holding a thread: the same look-up and renewal with the same
    /// commands, sent on the Redis connection of the network thread's event loop `loop`
    /// (AsyncRedis). `done` is called on that thread, never from inside this call. Throws,
    /// before anything is sent, when there is no Redis pool to take the server from.
    void ContinueCookieAsync(boost::asio::io_context& loop, std::string_view cookie_name,
                             std::string_view cookie_value, RenewalDone done) const;

    /// Gives a found session its full lifetime again, with its index key and the set of its
    /// SaaS user's sessions. Throws RedisError.
    void RenewSession(std::string_view cookie_name, const SessionLookup& session) const;

    /// SetSameSaasUserIDOtherSessionExitTimeout: every other session of the
    /// same SaaS user with more than `seconds` left gets `exit_timeout` =
    /// seconds and an expiry of 2 x seconds. With an empty SaaS user id only
    /// the sessions of the same user id (and empty SaaS user id) are touched.
    /// The sessions are those of the owner's set, never a search of the keys.
    void SetSameSaasUserIDOtherSessionExitTimeout(std::string_view cookie_name, std::string_view session_id,
                                                  int64_t seconds) const;

    /// Ends every session of `user_id` (compared as the ERP compares user numbers: case and
    /// trailing blanks ignored) of the cookie kind, whatever its SaaS user: the sessions of the
    /// user's set, never a search of the keys. Returns how many it ended. Throws RedisError.
    std::size_t EndUserSessions(std::string_view cookie_name, std::string_view user_id) const;

    /// Indexes the sessions of `cookie_name` that Redis holds without an index key (written
    /// before sessions had one): walks the keys once with SCAN, `batch` keys a step, and then
    /// sets a marker so that later starts skip the walk. Returns how many sessions it indexed.
    /// Throws RedisError.
    std::size_t IndexExistingSessions(std::string_view cookie_name, std::size_t batch = 1000) const;

    /// Each session also has an index key, written and expired with its hash:
    /// <appid>[:vantoqsrv]:<cookie name>_sid:<session id>, holding the session's
    /// key, so that a session is found by its id without searching the keys.
    /// An id without an index key is no session.
    static constexpr std::string_view kIndexSuffix = "_sid";
    /// Under the same kind, set once every session older than the index is indexed.
    static constexpr std::string_view kIndexComplete = "complete";
    /// The sessions of one SaaS user, a set of session keys written and expired with them:
    /// <appid>[:vantoqsrv]:<cookie name>_saas:<SaaS user id>, or, for sessions without a
    /// SaaS user id, <cookie name>_user:<user id>.
    static constexpr std::string_view kSaasSetSuffix = "_saas";
    static constexpr std::string_view kUserSetSuffix = "_user";
    /// Every session of one user, whatever its SaaS user, a set of session keys written and
    /// expired with them: <appid>[:vantoqsrv]:<cookie name>_uid:<user id folded>.
    static constexpr std::string_view kUserIdSetSuffix = "_uid";

private:
    std::string IndexKey(const common::dbutil::RedisSettings& redis, std::string_view cookie_name,
                         std::string_view session_id) const;
    std::string KeyBase(const common::dbutil::RedisSettings& redis, std::string_view cookie_name,
                        std::string_view session_id) const;
    // The set of the sessions of the owner of `key`; empty when the key names no SaaS user
    // id (not even an empty one).
    std::string OwnerSetKey(const common::dbutil::RedisSettings& redis, std::string_view cookie_name,
                            std::string_view key) const;
    // The set of every session of the user of `key`; empty when the key names no user id.
    std::string UserIdSetKey(const common::dbutil::RedisSettings& redis, std::string_view cookie_name,
                             std::string_view key) const;
    // The commands that give a session, its index and its owner's set the full lifetime.
    std::vector<std::vector<std::string>> RenewCommands(const common::dbutil::RedisSettings& redis,
                                                        std::string_view cookie_name,
                                                        const SessionLookup& session) const;
    // The record of a session id whose key (empty: none) was found.
    SessionLookup LookupOfKey(const common::dbutil::RedisSettings& redis, std::string_view cookie_name,
                              std::string_view session_id, std::string key) const;
    std::string FindKey(common::dbutil::RedisConn& conn, const common::dbutil::RedisSettings& redis,
                        std::string_view cookie_name, std::string_view session_id) const;

    std::function<common::dbutil::RedisPool()> pool_;
    SessionSettings settings_;
};

/// The store over the process-wide Redis pool and the configuration.
SessionStore DefaultSessionStore();

}  // namespace httpsrv::httputil

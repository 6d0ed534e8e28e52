#include "httpsrv/httputil/session.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "httpsrv/httputil/cookie.h"

namespace httpsrv::httputil {

using common::dbutil::RedisConn;
using common::dbutil::RedisError;
using common::dbutil::RedisPool;
using common::dbutil::RedisSettings;

namespace {

std::vector<std::string_view> SplitColons(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto colon = s.find(':');
        parts.push_back(s.substr(0, colon));
        if (colon == std::string_view::npos) return parts;
        s.remove_prefix(colon + 1);
    }
}

// Keys found by a pattern, or none when the search itself is refused: a
// failing key search counts as finding nothing. A connection failure, or a
// server that wants a password it did not get, is an error the caller must
// see rather than a missing session.
std::vector<std::string> Keys(RedisConn& conn, const std::string& pattern) {
    std::vector<std::string> keys;
    try {
        auto reply = conn.Command({"KEYS", pattern});
        for (auto& e : reply.elements)
            keys.push_back(std::move(e.str));
    } catch (const RedisError& e) {
        if (e.kind() == RedisError::Kind::kConnection) throw;
        if (std::string_view(e.what()).starts_with("NOAUTH")) throw;
    }
    return keys;
}

// A reply error of a look-up counts as finding nothing, as a failing key search does.
std::optional<common::dbutil::RedisReply> LookUp(RedisConn& conn, std::initializer_list<std::string_view> args) {
    try {
        return conn.Command(args);
    } catch (const RedisError& e) {
        if (e.kind() == RedisError::Kind::kConnection) throw;
        if (std::string_view(e.what()).starts_with("NOAUTH")) throw;
    }
    return std::nullopt;
}

}  // namespace

SessionSettings SessionSettingsFromConfig(const common::config::Config& config) {
    SessionSettings s;
    s.maxage = config.httpServer.maxage;
    s.cookie_base_path = config.httpServer.cookie_base_path;
    return s;
}

int64_t SessionLifetime(int64_t maxage) {
    return maxage > 7200 ? maxage : 86400;
}

SessionStore::SessionStore(RedisPool pool, SessionSettings settings)
    : pool_([pool = std::move(pool)] { return pool; }), settings_(std::move(settings)) {}

SessionStore::SessionStore(std::function<RedisPool()> pool, SessionSettings settings)
    : pool_(std::move(pool)), settings_(std::move(settings)) {}

std::string SessionStore::KeyBase(const RedisSettings& redis, std::string_view cookie_name,
                                  std::string_view session_id) const {
    return common::dbutil::BaseRedisKey(redis, cookie_name, session_id);
}

std::string SessionStore::IndexKey(const RedisSettings& redis, std::string_view cookie_name,
                                   std::string_view session_id) const {
    return common::dbutil::BaseRedisKey(redis, std::string(cookie_name) + std::string(kIndexSuffix), session_id);
}

std::string SessionStore::FindKey(RedisConn& conn, const RedisSettings& redis, std::string_view cookie_name,
                                  std::string_view session_id) const {
    // A colon in the id would let a cookie name a session by a longer key
    // base and have the SaaS user id read back as the user id.
    if (session_id.empty() || session_id.find(':') != std::string_view::npos) return {};
    const std::string base = KeyBase(redis, cookie_name, session_id);
    const std::string index = IndexKey(redis, cookie_name, session_id);
    const std::string since_key = IndexKey(redis, cookie_name, kIndexSince);
    // The index names the session's key: no search over the keys of Redis.
    const auto found = LookUp(conn, {"MGET", index, since_key});
    if (!found || found->elements.size() != 2) return {};
    const auto& named = found->elements[0];
    if (!named.IsNil()) {
        if (!named.str.starts_with(base + ":")) return {};
        const auto exists = LookUp(conn, {"EXISTS", named.str});
        return exists && exists->integer == 1 ? named.str : std::string();
    }
    // Sessions written before the index existed are searched for as long as one
    // of them can still live: one lifetime after the index began, since each one
    // found is indexed then.
    const long long now = static_cast<long long>(std::time(nullptr));
    long long since = now;
    const auto& since_text = found->elements[1];
    if (since_text.IsNil()) {
        LookUp(conn, {"SET", since_key, std::to_string(now), "NX"});
    } else {
        since = std::atoll(since_text.str.c_str());
    }
    if (now - since > Lifetime() + kIndexMargin) return {};
    const auto keys = Keys(conn, common::dbutil::EscapeRedisPattern(base) + ":*");
    if (keys.empty()) return {};
    const auto ttl = LookUp(conn, {"TTL", keys.front()});
    if (ttl && ttl->integer > 0) LookUp(conn, {"SET", index, keys.front(), "EX", std::to_string(ttl->integer)});
    return keys.front();
}

std::string SessionStore::SessionKey(std::string_view cookie_name, std::string_view session_id,
                                     std::string_view user_id, std::string_view saas_user_id) const {
    std::string key = KeyBase(pool_().settings(), cookie_name, session_id);
    key += ':';
    key += user_id;
    key += ':';
    key += saas_user_id;
    return key;
}

std::string SessionStore::SaveSession(std::string_view cookie_name, std::string_view login_user_id,
                                      const SessionRecord& record) const {
    const RedisPool pool = pool_();
    const std::string key = SessionKey(cookie_name, record.session_id, login_user_id, record.saas_user_id);
    const std::string lifetime = std::to_string(Lifetime());
    auto conn = pool.Get();
    // One transaction, so that a failure between the two never leaves a
    // session without expiry.
    conn.Command({"MULTI"});
    conn.Command({"HSET",         key,
                  "user_id",      record.user_id,
                  "user_code",    record.user_code,
                  "user_name",    record.user_name,
                  "ip",           record.ip,
                  "created_at",   record.created_at,
                  "from",         record.from,
                  "session_id",   record.session_id,
                  "saas_user_id", record.saas_user_id,
                  "suit_id",      record.suit_id});
    conn.Command({"EXPIRE", key, lifetime});
    conn.Command({"SET", IndexKey(pool.settings(), cookie_name, record.session_id), key, "EX", lifetime});
    const auto result = conn.Command({"EXEC"});
    if (result.IsNil()) throw RedisError(RedisError::Kind::kReply, "redis: transaction aborted");
    for (const auto& step : result.elements) {
        if (step.type == common::dbutil::RedisReply::Type::kError)
            throw RedisError(RedisError::Kind::kReply, step.str);
    }
    return key;
}

std::string SessionStore::GetSessionRedisKey(std::string_view cookie_name,
                                             std::string_view session_id) const {
    const RedisPool pool = pool_();
    auto conn = pool.Get();
    return FindKey(conn, pool.settings(), cookie_name, session_id);
}

SessionLookup SessionStore::GetSessionUserID(std::string_view cookie_name,
                                             std::string_view session_id) const {
    const RedisPool pool = pool_();
    auto conn = pool.Get();
    return LookupOfKey(pool.settings(), cookie_name, session_id, FindKey(conn, pool.settings(), cookie_name, session_id));
}

SessionLookup SessionStore::LookupOfKey(const RedisSettings& redis, std::string_view cookie_name,
                                        std::string_view session_id, std::string key) const {
    SessionLookup out;
    out.session_id = std::string(session_id);
    out.key = std::move(key);
    if (!out.key.empty()) {
        const std::string base = KeyBase(redis, cookie_name, session_id);
        out.user_id = std::string(SplitColons(std::string_view(out.key).substr(base.size() + 1)).front());
    }
    return out;
}

SessionOfCookie SessionStore::SessionUserID(std::string_view cookie_name,
                                            std::string_view cookie_value) const {
    if (cookie_value.empty()) throw zucommon::util::Error(std::string(kInvalidSessionText));
    return GetSessionUserID(cookie_name, cookie_value);
}

std::string SessionStore::GetSessionSuitID(std::string_view cookie_name, std::string_view session_id) const {
    const std::string key = GetSessionRedisKey(cookie_name, session_id);
    auto value = key.empty() ? std::nullopt : ReadSessionField(key, "suit_id");
    if (!value) throw zucommon::util::Error(std::string(common::dbutil::kRedisNil));
    return *value;
}

std::optional<std::string> SessionStore::ReadSessionField(std::string_view key,
                                                          std::string_view field) const {
    auto conn = pool_().Get();
    auto reply = conn.Command({"HGET", key, field});
    if (reply.IsNil()) return std::nullopt;
    return std::move(reply.str);
}

std::string SessionStore::DelSession(std::string_view cookie_name, std::string_view session_id) const {
    const SessionLookup found = GetSessionUserID(cookie_name, session_id);
    if (found.key.empty()) return {};
    auto conn = pool_().Get();
    conn.Command({"DEL", found.key, IndexKey(pool_().settings(), cookie_name, session_id)});
    return found.user_id;
}

std::string SessionStore::WriteCookie(std::string_view cookie_name, std::string_view value,
                                      int64_t max_age) const {
    return SetCookieHeader(cookie_name, value, max_age, settings_.cookie_base_path + "/");
}

std::optional<CookieRenewal> SessionStore::ContinueCookie(std::string_view cookie_name,
                                                          std::string_view cookie_value) const {
    if (cookie_value.empty()) return std::nullopt;
    const RedisPool pool = pool_();
    auto conn = pool.Get();
    const std::string key = FindKey(conn, pool.settings(), cookie_name, cookie_value);
    CookieRenewal out;
    if (key.empty()) {
        // Max age 1: the browser drops the stale cookie a second later.
        out.set_cookie = WriteCookie(cookie_name, cookie_value, 1);
        return out;
    }
    try {
        // Both in one round trip: a request pays for each one it waits on.
        const std::string lifetime = std::to_string(Lifetime());
        const std::string index = IndexKey(pool.settings(), cookie_name, cookie_value);
        conn.Pipeline({{"EXPIRE", key, lifetime}, {"EXPIRE", index, lifetime}});
    } catch (const RedisError&) {
        // The renewal is best effort: the cookie goes out either way and the
        // request gate finds the session as long as it lives.
    }
    out.found = true;
    out.set_cookie = WriteCookie(cookie_name, cookie_value, Lifetime());
    out.session = LookupOfKey(pool.settings(), cookie_name, cookie_value, key);
    return out;
}

void SessionStore::SetSameSaasUserIDOtherSessionExitTimeout(std::string_view cookie_name,
                                                            std::string_view session_id,
                                                            int64_t seconds) const {
    const RedisPool pool = pool_();
    const RedisSettings& redis = pool.settings();
    auto conn = pool.Get();
    const std::string own = FindKey(conn, redis, cookie_name, session_id);
    if (own.empty()) return;
    const std::string base = KeyBase(redis, cookie_name, session_id);
    const auto own_parts = SplitColons(std::string_view(own).substr(base.size() + 1));
    if (own_parts.size() < 2) return;
    const std::string_view user_id = own_parts[0];
    const std::string_view saas_user_id = own_parts[1];

    // Every key of this cookie kind: <prefix><session id>:<user id>:<SaaS user id>.
    const std::string prefix = KeyBase(redis, cookie_name, "");
    std::string pattern = common::dbutil::EscapeRedisPattern(prefix) + "*:";
    // An empty SaaS user id belongs to no SaaS user: only the same user's own
    // other sessions are pushed out, never those of every user without one.
    if (saas_user_id.empty()) {
        pattern += common::dbutil::EscapeRedisPattern(user_id) + ":";
    } else {
        pattern += common::dbutil::EscapeRedisPattern(saas_user_id);
    }

    const std::string timeout = std::to_string(seconds);
    const std::string expiry = std::to_string(2 * seconds);
    for (const auto& key : Keys(conn, pattern)) {
        if (key == own || !key.starts_with(prefix)) continue;
        const auto parts = SplitColons(std::string_view(key).substr(prefix.size()));
        if (parts.size() < 3 || parts[2] != saas_user_id) continue;
        if (saas_user_id.empty() && parts[1] != user_id) continue;
        const auto ttl = conn.Command({"TTL", key});
        if (ttl.integer <= seconds) continue;  // also -1 (no expiry) and -2 (gone)
        conn.Command({"HSET", key, "exit_timeout", timeout});
        conn.Command({"EXPIRE", key, expiry});
        // The index of that session ends with it.
        conn.Command({"EXPIRE", IndexKey(redis, cookie_name, parts[0]), expiry});
    }
}

SessionStore DefaultSessionStore() {
    return SessionStore(&common::dbutil::DefaultRedisPool,
                        SessionSettingsFromConfig(common::config::ReadConfig()));
}

}  // namespace httpsrv::httputil

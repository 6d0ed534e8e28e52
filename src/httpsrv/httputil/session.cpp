#include "httpsrv/httputil/session.h"

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "httpsrv/httputil/async_redis.h"
#include "httpsrv/httputil/cookie.h"
#include "zucommon/util/text.h"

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

// Sends owned commands in one round trip.
std::vector<common::dbutil::RedisReply> Pipeline(RedisConn& conn,
                                                 const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::vector<std::string_view>> views;
    views.reserve(commands.size());
    for (const auto& command : commands)
        views.emplace_back(command.begin(), command.end());
    return conn.Pipeline(views);
}

// Indexes one session found by the walk over the keys, atomically: the index key with the
// session's remaining lifetime (an index already there wins), and the owner's set, whose
// lifetime is raised to the session's when shorter. A session without expiry gets an index
// without expiry and no set: the exit time-out leaves such sessions alone anyway.
// KEYS: session, index, owner set, the user's set (each set may be empty text). Returns 1 when
// it wrote an index.
constexpr std::string_view kIndexOneScript = R"(
local ttl = redis.call('TTL', KEYS[1])
if ttl == -2 then return 0 end
local wrote
if ttl == -1 then
  wrote = redis.call('SET', KEYS[2], KEYS[1], 'NX')
else
  wrote = redis.call('SET', KEYS[2], KEYS[1], 'EX', ttl, 'NX')
  for i = 3, 4 do
    if KEYS[i] ~= '' then
      redis.call('SADD', KEYS[i], KEYS[1])
      if redis.call('TTL', KEYS[i]) < ttl then redis.call('EXPIRE', KEYS[i], ttl) end
    end
  end
end
if wrote then return 1 end
return 0
)";

// A reply error of a look-up counts as finding nothing, as a failing key search does.
std::optional<common::dbutil::RedisReply> LookUp(RedisConn& conn,
                                                 std::initializer_list<std::string_view> args) {
    try {
        return conn.Command(args);
    } catch (const RedisError& e) {
        if (e.kind() == RedisError::Kind::kConnection) throw;
        if (std::string_view(e.what()).starts_with("NOAUTH")) throw;
    }
    return std::nullopt;
}

// The same rule for a reply that came back through the event loop: a refusal of the
// password is an error; any other error reply is an answer of nothing found.
std::exception_ptr RefusedLookUp(const common::dbutil::RedisReply& reply) {
    if (reply.type != common::dbutil::RedisReply::Type::kError || !reply.str.starts_with("NOAUTH"))
        return nullptr;
    return std::make_exception_ptr(RedisError(RedisError::Kind::kReply, reply.str));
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
    return common::dbutil::BaseRedisKey(redis, std::string(cookie_name) + std::string(kIndexSuffix),
                                        session_id);
}

std::string SessionStore::FindKey(RedisConn& conn, const RedisSettings& redis, std::string_view cookie_name,
                                  std::string_view session_id) const {
    // A colon in the id would let a cookie name a session by a longer key
    // base and have the SaaS user id read back as the user id.
    if (session_id.empty() || session_id.find(':') != std::string_view::npos) return {};
    const std::string base = KeyBase(redis, cookie_name, session_id);
    // The index names the session's key: no search over the keys of Redis. Sessions older
    // than the index were indexed once at start, so an id without an index key is no session.
    const auto named = LookUp(conn, {"GET", IndexKey(redis, cookie_name, session_id)});
    if (!named || named->IsNil() || !named->str.starts_with(base + ":")) return {};
    const auto exists = LookUp(conn, {"EXISTS", named->str});
    return exists && exists->integer == 1 ? named->str : std::string();
}

std::string SessionStore::OwnerSetKey(const RedisSettings& redis, std::string_view cookie_name,
                                      std::string_view key) const {
    const std::string prefix = KeyBase(redis, cookie_name, "");
    if (!key.starts_with(prefix)) return {};
    const auto parts = SplitColons(key.substr(prefix.size()));
    if (parts.size() < 3) return {};
    const std::string_view user_id = parts[1];
    const std::string_view saas_user_id = parts[2];
    // The same owners the exit time-out pushes out together.
    if (saas_user_id.empty())
        return common::dbutil::BaseRedisKey(redis, std::string(cookie_name) + std::string(kUserSetSuffix),
                                            user_id);
    return common::dbutil::BaseRedisKey(redis, std::string(cookie_name) + std::string(kSaasSetSuffix),
                                        saas_user_id);
}

std::string SessionStore::UserIdSetKey(const RedisSettings& redis, std::string_view cookie_name,
                                       std::string_view key) const {
    const std::string prefix = KeyBase(redis, cookie_name, "");
    if (!key.starts_with(prefix)) return {};
    const auto parts = SplitColons(key.substr(prefix.size()));
    if (parts.size() < 2 || parts[1].empty()) return {};
    // A login may name its user in any case; the user's writes name it as stored.
    return common::dbutil::BaseRedisKey(redis, std::string(cookie_name) + std::string(kUserIdSetSuffix),
                                        zucommon::util::FoldId(parts[1]));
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
    // The owner's set lives as long as its newest session; each renewal extends it again.
    for (const std::string& set :
         {OwnerSetKey(pool.settings(), cookie_name, key), UserIdSetKey(pool.settings(), cookie_name, key)}) {
        if (set.empty()) continue;
        conn.Command({"SADD", set, key});
        conn.Command({"EXPIRE", set, lifetime});
    }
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
    return LookupOfKey(pool.settings(), cookie_name, session_id,
                       FindKey(conn, pool.settings(), cookie_name, session_id));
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
    const RedisPool pool = pool_();
    auto conn = pool.Get();
    conn.Command({"DEL", found.key, IndexKey(pool.settings(), cookie_name, session_id)});
    for (const std::string& set : {OwnerSetKey(pool.settings(), cookie_name, found.key),
                                   UserIdSetKey(pool.settings(), cookie_name, found.key)})
        if (!set.empty()) conn.Command({"SREM", set, found.key});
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
    out.found = true;
    out.set_cookie = WriteCookie(cookie_name, cookie_value, Lifetime());
    out.session = LookupOfKey(pool.settings(), cookie_name, cookie_value, key);
    try {
        // All in one round trip: a request pays for each one it waits on.
        Pipeline(conn, RenewCommands(pool.settings(), cookie_name, out.session));
    } catch (const RedisError&) {
        // The renewal is best effort: the cookie goes out either way and the
        // request gate finds the session as long as it lives.
    }
    return out;
}

void SessionStore::ContinueCookieAsync(boost::asio::io_context& loop, std::string_view cookie_name,
                                       std::string_view cookie_value, RenewalDone done) const {
    const RedisPool pool = pool_();
    // What the steps of one renewal share; each step runs when the reply before it came.
    struct Steps {
        SessionStore store;
        RedisSettings redis;
        std::string name;
        std::string value;
        RenewalDone done;
        AsyncRedis* conn;

        void NotFound() {
            CookieRenewal out;
            // Max age 1: the browser drops the stale cookie a second later.
            out.set_cookie = store.WriteCookie(name, value, 1);
            done(std::move(out), nullptr);
        }
        // True, with `done` told, when a step's one command got no answer or was refused
        // for want of the password.
        bool Failed(AsyncRedisResult& result) {
            std::exception_ptr error = result.error ? result.error : RefusedLookUp(result.replies.front());
            if (!error) return false;
            done(std::nullopt, std::move(error));
            return true;
        }
    };
    auto& conn = AsyncRedis::Of(loop, pool.settings());
    auto steps = std::make_shared<Steps>(Steps{*this, pool.settings(), std::string(cookie_name),
                                               std::string(cookie_value), std::move(done), &conn});
    if (cookie_value.empty()) {
        conn.Send({}, [steps](AsyncRedisResult&&) { steps->done(std::nullopt, nullptr); });
        return;
    }
    // The same checks and the same commands as FindKey, one reply at a time.
    if (cookie_value.find(':') != std::string_view::npos) {
        conn.Send({}, [steps](AsyncRedisResult&&) { steps->NotFound(); });
        return;
    }
    conn.Send({{"GET", IndexKey(steps->redis, cookie_name, cookie_value)}}, [steps](
                                                                                AsyncRedisResult&& named) {
        if (steps->Failed(named)) return;
        const auto& reply = named.replies.front();
        const std::string base = steps->store.KeyBase(steps->redis, steps->name, steps->value);
        if (reply.type != common::dbutil::RedisReply::Type::kString || !reply.str.starts_with(base + ":"))
            return steps->NotFound();
        std::string key = reply.str;
        steps->conn->Send({{"EXISTS", key}}, [steps, key](AsyncRedisResult&& exists) {
            if (steps->Failed(exists)) return;
            if (exists.replies.front().integer != 1) return steps->NotFound();
            CookieRenewal out;
            out.found = true;
            out.set_cookie = steps->store.WriteCookie(steps->name, steps->value, steps->store.Lifetime());
            out.session = steps->store.LookupOfKey(steps->redis, steps->name, steps->value, key);
            // Best effort, as the blocking renewal: the cookie goes out either way. The
            // commands are made before `out` moves into the callback.
            auto renew = steps->store.RenewCommands(steps->redis, steps->name, out.session);
            steps->conn->Send(std::move(renew), [steps, out = std::move(out)](AsyncRedisResult&&) mutable {
                steps->done(std::move(out), nullptr);
            });
        });
    });
}

std::vector<std::vector<std::string>> SessionStore::RenewCommands(const RedisSettings& redis,
                                                                  std::string_view cookie_name,
                                                                  const SessionLookup& session) const {
    const std::string lifetime = std::to_string(Lifetime());
    std::vector<std::vector<std::string>> commands{
        {"EXPIRE", session.key, lifetime},
        {"EXPIRE", IndexKey(redis, cookie_name, session.session_id), lifetime}};
    // The session is put into its owner's set again, so that a set lost for any reason
    // comes back with the next request of one of its sessions.
    // So is it into its user's set, which also takes in sessions made before that set was kept.
    for (const std::string& set :
         {OwnerSetKey(redis, cookie_name, session.key), UserIdSetKey(redis, cookie_name, session.key)}) {
        if (set.empty()) continue;
        commands.push_back({"SADD", set, session.key});
        commands.push_back({"EXPIRE", set, lifetime});
    }
    return commands;
}

void SessionStore::RenewSession(std::string_view cookie_name, const SessionLookup& session) const {
    if (session.key.empty()) return;
    const RedisPool pool = pool_();
    auto conn = pool.Get();
    Pipeline(conn, RenewCommands(pool.settings(), cookie_name, session));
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

    // Every key of this cookie kind: <prefix><session id>:<user id>:<SaaS user id>. The
    // owner's set holds the keys of the same SaaS user (or, without one, of the same user).
    const std::string prefix = KeyBase(redis, cookie_name, "");
    const std::string owner = OwnerSetKey(redis, cookie_name, own);
    std::vector<std::string> others;
    for (auto& member : conn.Command({"SMEMBERS", owner}).elements) {
        if (member.str == own || !member.str.starts_with(prefix)) continue;
        const auto parts = SplitColons(std::string_view(member.str).substr(prefix.size()));
        if (parts.size() < 3 || parts[2] != saas_user_id) continue;
        if (saas_user_id.empty() && parts[1] != user_id) continue;
        others.push_back(std::move(member.str));
    }
    if (others.empty()) return;

    std::vector<std::vector<std::string>> ttls;
    for (const auto& key : others)
        ttls.push_back({"TTL", key});
    const auto left = Pipeline(conn, ttls);
    const std::string timeout = std::to_string(seconds);
    const std::string expiry = std::to_string(2 * seconds);
    std::vector<std::vector<std::string>> writes;
    std::vector<std::string> gone{"SREM", owner};
    for (std::size_t i = 0; i < others.size(); ++i) {
        const std::string& key = others[i];
        const long long ttl = left[i].integer;
        if (ttl == -2) gone.push_back(key);
        if (ttl <= seconds) continue;  // also -1 (no expiry) and -2 (gone)
        const auto parts = SplitColons(std::string_view(key).substr(prefix.size()));
        writes.push_back({"HSET", key, "exit_timeout", timeout});
        writes.push_back({"EXPIRE", key, expiry});
        // The index of that session ends with it.
        writes.push_back({"EXPIRE", IndexKey(redis, cookie_name, parts[0]), expiry});
    }
    // Sessions that have ended leave the set, so that it holds only the living.
    if (gone.size() > 2) writes.push_back(std::move(gone));
    if (!writes.empty()) Pipeline(conn, writes);
}

std::size_t SessionStore::EndUserSessions(std::string_view cookie_name, std::string_view user_id) const {
    const std::string folded = zucommon::util::FoldId(user_id);
    if (folded.empty()) return 0;
    const RedisPool pool = pool_();
    const RedisSettings& redis = pool.settings();
    auto conn = pool.Get();
    const std::string prefix = KeyBase(redis, cookie_name, "");
    const std::string user_set =
        common::dbutil::BaseRedisKey(redis, std::string(cookie_name) + std::string(kUserIdSetSuffix), folded);
    std::vector<std::vector<std::string>> writes;
    for (const auto& member : conn.Command({"SMEMBERS", user_set}).elements) {
        const std::string& key = member.str;
        if (!key.starts_with(prefix)) continue;
        const auto parts = SplitColons(std::string_view(key).substr(prefix.size()));
        // Only what is this user's session, whatever else the set was given.
        if (parts.size() < 2 || parts[0].empty() || zucommon::util::FoldId(parts[1]) != folded) continue;
        writes.push_back({"DEL", key, IndexKey(redis, cookie_name, parts[0])});
        if (const std::string owner = OwnerSetKey(redis, cookie_name, key); !owner.empty())
            writes.push_back({"SREM", owner, key});
    }
    writes.push_back({"DEL", user_set});
    std::size_t ended = 0;
    const auto replies = Pipeline(conn, writes);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        if (replies[i].type == common::dbutil::RedisReply::Type::kError)
            throw RedisError(RedisError::Kind::kReply, replies[i].str);
        // The session and its index: a session that had already expired counts for none.
        if (writes[i][0] == "DEL" && replies[i].integer > 0) ++ended;
    }
    return ended;
}

std::size_t SessionStore::IndexExistingSessions(std::string_view cookie_name, std::size_t batch) const {
    const RedisPool pool = pool_();
    const RedisSettings& redis = pool.settings();
    auto conn = pool.Get();
    const std::string complete = IndexKey(redis, cookie_name, kIndexComplete);
    if (!conn.Command({"GET", complete}).IsNil()) return 0;

    const std::string prefix = KeyBase(redis, cookie_name, "");
    const std::string pattern = common::dbutil::EscapeRedisPattern(prefix) + "*";
    const std::string count = std::to_string(batch == 0 ? 1000 : batch);
    std::size_t indexed = 0;
    std::string cursor = "0";
    do {
        auto step = conn.Command({"SCAN", cursor, "MATCH", pattern, "COUNT", count});
        if (step.elements.size() != 2)
            throw RedisError(RedisError::Kind::kReply, "redis: unexpected SCAN reply");
        cursor = step.elements[0].str;
        std::vector<std::vector<std::string>> writes;
        for (const auto& found : step.elements[1].elements) {
            const std::string& key = found.str;
            const auto parts = SplitColons(std::string_view(key).substr(prefix.size()));
            // <session id>:<user id>[:<SaaS user id>], as the look-up by id reads it.
            if (parts.size() < 2 || parts[0].empty()) continue;
            writes.push_back({"EVAL", std::string(kIndexOneScript), "4", key,
                              IndexKey(redis, cookie_name, parts[0]), OwnerSetKey(redis, cookie_name, key),
                              UserIdSetKey(redis, cookie_name, key)});
        }
        if (writes.empty()) continue;
        for (const auto& wrote : Pipeline(conn, writes))
            indexed += static_cast<std::size_t>(wrote.integer);
    } while (cursor != "0");
    conn.Command({"SET", complete, std::to_string(static_cast<long long>(std::time(nullptr)))});
    return indexed;
}

SessionStore DefaultSessionStore() {
    return SessionStore(&common::dbutil::DefaultRedisPool,
                        SessionSettingsFromConfig(common::config::ReadConfig()));
}

}  // namespace httpsrv::httputil

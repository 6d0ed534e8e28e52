#include "httpsrv/vantoq/httpbase/gate.h"

#include <ctime>
#include <mutex>

#include "common/config/config.h"
#include "common/dbutil/conn_share.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/redis.h"
#include "common/utils/cipher.h"
#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/httputil/session_context.h"
#include "httpsrv/vantoq/httpbase/work_time_sql.h"
#include "zucommon/util/cipher.h"
#include "zucommon/util/error.h"
#include "zucommon/util/logger.h"

namespace httpsrv::vantoq::httpbase {
namespace {

using Clock = std::function<std::chrono::system_clock::time_point()>;

std::mutex g_clock_mu;
Clock g_clock;

// The one place the gate reads the session cookie.
httputil::SessionOfCookie SessionOfRequest(const Context& ctx) {
    return httputil::SessionUserID(ctx, httputil::kSessionCookie);
}

bool IsClockTime(std::string_view t) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (t.size() != 5 || !digit(t[0]) || !digit(t[1]) || t[2] != ':' || !digit(t[3]) || !digit(t[4]))
        return false;
    return (t[0] - '0') * 10 + (t[1] - '0') <= 23 && t[3] <= '5';
}

// 0: the window does not count; 1: it counts and admits; -1: it counts and refuses.
int Window(std::string_view begin, std::string_view end, std::string_view now) {
    if (!IsClockTime(begin) || !IsClockTime(end)) return 0;
    if (begin <= end) return (begin <= now && now <= end) ? 1 : -1;
    // A night shift (22:00-06:00) spans midnight.
    return (now >= begin || now <= end) ? 1 : -1;
}

std::string LocalClockTime(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%H:%M", &tm);
    return buf;
}

}  // namespace

bool IsSignedCaller(std::string_view from) {
    return from == "vozeriviz" || from == "zivedora" || from == "voridured";
}

std::chrono::system_clock::time_point GateNow() {
    std::lock_guard lock(g_clock_mu);
    return g_clock ? g_clock() : std::chrono::system_clock::now();
}

void SetGateClockForTest(Clock now) {
    std::lock_guard lock(g_clock_mu);
    g_clock = std::move(now);
}

bool WorkWindowsAdmit(const WorkWindows& w, std::string_view now) {
    const int first = Window(w.work1b, w.work1e, now);
    if (first == 1) return true;
    const int second = Window(w.work2b, w.work2e, now);
    if (second == 1) return true;
    return first == 0 && second == 0;
}

std::string WorkTimeSql() {
    // The working windows come with the user's ERP operator row in the same read, so that a user
    // shut out or removed outside the server is refused at its next request without a further
    // statement.
    return "select b.isadmin, b.work1b, b.work1e, b.work2b, b.work2e from dbo.[Right] a left join " +
           common::dbutil::FullTableName("ztuser") +
           " b on b.id = a.UserNo where a.UserNo = ? and isnull(a.ShutOut, 0) = 0";
}

bool isWorkTime(std::string_view user_id) {
    auto& db = common::dbutil::OpenOrmDBBase();
    const auto rows = db.Query(WorkTimeSql(), user_id);
    if (rows.empty()) throw zucommon::util::Error(std::string(kNoSessionText));
    // Without a ztuser row every column is NULL: no administrator and no window.
    const auto row = rows[0];
    if (row.Bool("isadmin")) return true;
    const WorkWindows windows{row.Text("work1b"), row.Text("work1e"), row.Text("work2b"), row.Text("work2e")};
    return WorkWindowsAdmit(windows, LocalClockTime(GateNow()));
}

SessionUser CheckSessionCookie(const Context& ctx) {
    httputil::SessionOfCookie session = SessionOfRequest(ctx);
    if (session.user_id.empty()) throw zucommon::util::Error(std::string(kNoSessionText));
    return session;
}

SessionUser DoCheckSession(const Context& ctx) {
    const httputil::SessionOfCookie session = CheckSessionCookie(ctx);
    // The working-hours read is the user's own, as the rest of the request: under the client's
    // address it would share one owner with every other user behind it.
    const common::dbutil::DbOwnerScope owner(common::dbutil::UserDbOwner(session.user_id));
    if (!isWorkTime(session.user_id)) throw zucommon::util::Error(std::string(kNotWorkTimeText));
    return session;
}

void EndSessionsOf(const std::vector<std::string>& user_ids) {
    if (user_ids.empty()) return;
    try {
        const auto store = httputil::DefaultSessionStore();
        for (const std::string& user_id : user_ids)
            store.EndUserSessions(httputil::kSessionCookie, user_id);
    } catch (const zucommon::util::Error& e) {
        zucommon::util::MainLog().Error("会话结束失败: " + std::string(e.what()));
    }
}

std::string GetSessionSuitID(const Context& ctx) {
    const std::string cookie = httputil::RequestCookie(ctx, httputil::kSessionCookie);
    if (cookie.empty()) throw zucommon::util::Error(std::string(httputil::kInvalidSessionText));
    return httputil::DefaultSessionStore().GetSessionSuitID(httputil::kSessionCookie, cookie);
}

bool AcceptSignedRequest(std::string_view appid, std::string_view token, int64_t timestamp,
                         std::string_view nonce, std::string_view signature) {
    // The signature formula needs a token of six characters; shorter ones are never signed.
    if (token.size() < 6 || nonce.empty()) return false;
    const std::string expected = common::utils::MakeCustomSignature(appid, token, timestamp, nonce);
    if (!zucommon::util::ConstantTimeEquals(expected, signature)) return false;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(GateNow().time_since_epoch()).count();
    if (timestamp < now - kSignatureWindowSeconds || timestamp > now + kSignatureWindowSeconds) return false;
    // A nonce is remembered for twice the window: as long as any timestamp signed with it is
    // still accepted.
    const common::dbutil::RedisPool pool = common::dbutil::DefaultRedisPool();
    const std::string key = common::dbutil::BaseRedisKey(pool.settings(), "nonce", nonce);
    auto conn = pool.Get();
    const auto reply =
        conn.Command({"SET", key, "1", "NX", "EX", std::to_string(2 * kSignatureWindowSeconds)});
    return !reply.IsNil();
}

void CheckFromRequest(std::string_view from, int64_t timestamp, std::string_view nonce,
                      std::string_view signature) {
    if (from.empty()) return;
    if (!IsSignedCaller(from)) throw zucommon::util::Error(std::string(kInvalidSignatureText));
    const auto& server = common::config::ReadConfig().httpServer;
    if (!AcceptSignedRequest(server.appid, server.token, timestamp, nonce, signature))
        throw zucommon::util::Error(std::string(kInvalidSignatureText));
}

}  // namespace httpsrv::vantoq::httpbase

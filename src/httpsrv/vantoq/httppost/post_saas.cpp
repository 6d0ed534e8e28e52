/*
 * Signs SaaS users in and out, looks users up and checks a browser's session. Each SaaS body is
 * read by a BindRecord overload, which gathers its failures through ReadSigned and FinishSigned
 * before the handler queries anything. SaasLogin stores a session record and sends its id as the
 * cookie; SaasLogout and CheckSession start from that cookie, not from a body. CheckSession also
 * settles rival logins: a session without an exit_timeout field has one set on the SaaS user's
 * other sessions, and a session with a positive one is no longer renewed.
 */
#include "httpsrv/vantoq/httppost/post_saas.h"

#include <cstdio>
#include <ctime>

#include "common/config/config.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "common/dbutil/redis.h"
#include "common/dbutil/text_util.h"
#include "dbmodel/users.h"
#include "httpsrv/httputil/session.h"
#include "httpsrv/httputil/session_context.h"
#include "httpsrv/vantoq/httpbase/erp_log.h"
#include "httpsrv/vantoq/httppost/sql/saas_logout_log.h"
#include "httpsrv/vantoq/httppost/sql/saas_user_by_code.h"
#include "httpsrv/vantoq/httppost/sql/saas_user_by_id.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {

// The signed bodies of the SaaS side.
struct SaasLoginRequest {
    // The default must stay 0, because ReadSigned takes 0 as the mark of a missing timestamp.
    int64_t Timestamp = 0;
    std::string Signature;
    std::string Nonce;
    std::string UserID;
    std::string SaasUserID;
    std::string SuitID;
};

struct SaasLogoutRequest {
    int64_t Timestamp = 0;
    std::string Signature;
    std::string Nonce;
    std::string SessionID;
};

struct SaasUserGetRequest {
    int64_t Timestamp = 0;
    std::string Signature;
    std::string Nonce;
    // Neither UserCode nor UserID is required; SaasUserGet goes by UserID when both are given.
    std::string UserCode;
    std::string UserID;
};

namespace {

using zucommon::model::Need;
using zucommon::model::RecordReader;
using zucommon::util::JsonObject;

// How long a superseded session has left once a newer login of its SaaS user is checked.
constexpr int64_t kSupersededExitTimeout = 5;

// The signed members every SaaS body carries; `timestamp` is required (not 0) as the other two.
template <class R>
void ReadSigned(RecordReader& r, std::string_view record, R& out, std::string& missing) {
    r.Int64("Timestamp", "timestamp", out.Timestamp);
    // Only noted here and not thrown, so that FinishSigned can report it together with the
    // failures of members read later. A timestamp sent as 0 counts as missing too.
    if (out.Timestamp == 0) {
        missing = "Key: '" + std::string(record) +
                  ".Timestamp' Error:Field validation for 'Timestamp' failed on the 'required' tag";
    }
    r.Text("Signature", "signature", out.Signature, Need::kRequired);
    r.Text("Nonce", "nonce", out.Nonce, Need::kRequired);
}

// Finish with a missing timestamp listed first, as the members are ordered.
void FinishSigned(RecordReader& r, const std::string& missing) {
    // The reader throws its collected failures from Finish(), so they are caught here to put the
    // timestamp's text before them. With both timestamp and nonce missing, the caller gets a
    // single BindError with the timestamp first and a line break between the two; with no failure
    // nothing is thrown.
    std::string failures = missing;
    try {
        r.Finish();
    } catch (const zucommon::util::BindError& e) {
        if (!failures.empty()) failures += "\n";
        failures += e.what();
    }
    if (!failures.empty()) throw zucommon::util::BindError(failures);
}

// Both callers take an empty result as a request without a session cookie.
std::string SessionCookie(const Request& r) {
    return httputil::RequestCookie(r.Http(), httputil::kSessionCookie);
}

void WriteSessionCookie(Request& r, const httputil::SessionStore& store, std::string_view value,
                        int64_t max_age) {
    httputil::WriteCookie(store, r.Http(), httputil::kSessionCookie, value, max_age);
}

// The first v_user row of a statement by id or by code.
std::optional<dbmodel::ZtUserEx> FindUser(Request& r, const common::dbutil::SqlText& sql,
                                          std::string_view value) {
    const auto rows = r.Db().Query(sql, value);
    // Finding no row is left to the caller to judge: login and the session check throw, while
    // SaasUserGet replies without data.
    if (rows.empty()) return std::nullopt;
    dbmodel::ZtUserEx user;
    common::dbutil::RecordReader(rows, user.Schema()).Read(0, user);
    return user;
}

// The session record's creation time: date, time with fractional seconds, offset and zone name.
std::string CreatedAtText(std::chrono::system_clock::time_point now) {
    // time_t holds whole seconds and strftime has no field for fractions, so the nanoseconds
    // within the second are worked out separately and put between the date and the zone.
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1000000000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char date[32], zone[64], frac[16];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
    std::strftime(zone, sizeof zone, "%z %Z", &tm);
    std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
    // Trailing zeros are dropped: 120000000 nanoseconds print as .120000000 and end as .12, giving
    // for example 2024-05-01 08:30:00.12 +0800 CST. With 0 nanoseconds only the point is left, and
    // it is removed as well.
    std::string f = frac;
    while (f.size() > 1 && f.back() == '0')
        f.pop_back();
    if (f == ".") f.clear();
    return std::string(date) + f + " " + zone;
}

}  // namespace

void BindRecord(const zucommon::util::Json& value, SaasLoginRequest& out) {
    RecordReader r(value, "SaasLoginRequest");
    std::string missing;
    ReadSigned(r, "SaasLoginRequest", out, missing);
    r.Text("UserID", "user_id", out.UserID, Need::kRequired);
    r.Text("SaasUserID", "saas_user_id", out.SaasUserID);
    r.Text("SuitID", "suit_id", out.SuitID);
    // Has to come last, since failures of the members read above are only thrown from here.
    FinishSigned(r, missing);
}

void BindRecord(const zucommon::util::Json& value, SaasLogoutRequest& out) {
    RecordReader r(value, "SaasLogoutRequest");
    std::string missing;
    ReadSigned(r, "SaasLogoutRequest", out, missing);
    r.Text("SessionID", "session_id", out.SessionID, Need::kRequired);
    FinishSigned(r, missing);
}

void BindRecord(const zucommon::util::Json& value, SaasUserGetRequest& out) {
    RecordReader r(value, "SaasUserGetRequest");
    std::string missing;
    ReadSigned(r, "SaasUserGetRequest", out, missing);
    r.Text("UserCode", "user_code", out.UserCode);
    r.Text("UserID", "user_id", out.UserID);
    FinishSigned(r, missing);
}

Reply SaasLogin(Request& r) {
    const auto req = r.Bind<SaasLoginRequest>();
    const auto user = FindUser(r, sql::kSaasUserById, req.UserID);
    // States 0 and 2 are refused and other values pass. These checks stand before the session is
    // saved, so a refused user leaves no session record and gets no cookie.
    if (!user) throw zucommon::util::Error(std::string(kUserNotFoundText));
    if (user->state == 0) throw zucommon::util::Error(std::string(kUserPendingText));
    if (user->state == 2) throw zucommon::util::Error(std::string(kUserBannedText));

    const auto store = httputil::DefaultSessionStore();
    httputil::SessionRecord record;
    record.user_id = user->id;
    record.user_code = user->code;
    record.user_name = user->name;
    record.ip = r.Http().ClientIP();
    record.created_at = CreatedAtText(r.Now());
    // The new id is both part of the stored record and the cookie's value, which is how later
    // requests find their session.
    record.session_id = zucommon::util::NewUUID(true);
    record.saas_user_id = req.SaasUserID;
    record.suit_id = req.SuitID;
    store.SaveSession(httputil::kSessionCookie, req.UserID, record);
    WriteSessionCookie(r, store, record.session_id, store.Lifetime());

    JsonObject data;
    data["session_id"] = record.session_id;
    data["session_name"] = httputil::kSessionCookie;
    data["user_id"] = user->id;
    data["user_code"] = user->code;
    data["user_name"] = user->name;
    data["saas_user_id"] = req.SaasUserID;
    return Reply::Ok(data);
}

Reply SaasLogout(Request& r) {
    // The session ended is the cookie's; the body's session_id only has to be present.
    (void)r.Bind<SaasLogoutRequest>();
    const std::string cookie = SessionCookie(r);
    if (!cookie.empty()) {
        const auto store = httputil::DefaultSessionStore();
        const std::string key = store.GetSessionRedisKey(httputil::kSessionCookie, cookie);
        // Read before DelSession ends the session, because the log entry below needs the user code
        // afterwards. An empty key or an absent field leaves the code empty and the logout still
        // goes on.
        const std::string user_code =
            key.empty() ? std::string() : store.ReadSessionField(key, "user_code").value_or(std::string());
        const std::string user_id = store.DelSession(httputil::kSessionCookie, cookie);
        WriteSessionCookie(r, store, cookie, 0);
        // Without a user id from DelSession there is nobody to record the logout for, yet the
        // reply is still Ok, so logging out twice does no harm to the client.
        if (!user_id.empty()) {
            // The logout is recorded for the user it ended; a failure of the record does not undo it.
            const httpbase::OpLogValues values{{"user_id", user_id}, {"user_code", user_code}};
            try {
                httpbase::OperationLogAddBase(r.Http(), &values, &r.Db(), sql::kSaasLogoutLog,
                                              {{"user_id", "user_id"},
                                               {"user_code", "user_code"},
                                               {"ip", "ip"},
                                               {"request_uri", "request_uri"}});
            } catch (const zucommon::util::Error&) {
                // Already in the main log.
            }
        }
    }
    return Reply::Ok();
}

Reply SaasUserGet(Request& r) {
    const auto req = r.Bind<SaasUserGetRequest>();
    std::optional<dbmodel::ZtUserEx> user;
    // The id wins over the code, and a code is not tried when the id matches nobody. With neither
    // given no query runs, and the reply is the same as for an unknown user.
    if (!req.UserID.empty()) {
        user = FindUser(r, sql::kSaasUserById, req.UserID);
    } else if (!req.UserCode.empty()) {
        user = FindUser(r, sql::kSaasUserByCode, req.UserCode);
    }
    if (!user) return Reply::Ok();
    return Reply::Ok(user->ToJson());
}

Reply CheckSession(Request& r) {
    const std::string cookie = SessionCookie(r);
    // A request without a cookie gets a null reply, whereas a cookie whose session no longer
    // exists raises an error asking for a new login.
    if (cookie.empty()) return Reply::Null();
    const auto store = httputil::DefaultSessionStore();
    const httputil::SessionLookup session = store.GetSessionUserID(httputil::kSessionCookie, cookie);
    if (session.user_id.empty()) throw zucommon::util::Error(std::string(kSessionGoneText));
    const auto user = FindUser(r, sql::kSaasUserById, session.user_id);
    if (!user) throw zucommon::util::Error(std::string(kUserNotFoundText));
    if (user->state == 0) throw zucommon::util::Error(std::string(kUserPendingText));
    if (user->state == 2) throw zucommon::util::Error(std::string(kUserSuspendedText));

    const auto& extra = common::config::ReadConfig().extra;
    int64_t exit_timeout = 0;
    // The demo user may be signed in from several places at once: its sessions neither push each
    // other out nor read an exit_timeout, so the value stays 0 and the session is renewed.
    if (!(extra.is_demo && session.user_id == extra.demo_user_id)) {
        const auto field = store.ReadSessionField(session.key, "exit_timeout");
        if (!field) {
            // The newest login of its SaaS user: older sessions are pushed out.
            store.SetSameSaasUserIDOtherSessionExitTimeout(httputil::kSessionCookie, cookie,
                                                           kSupersededExitTimeout);
        } else {
            // Besides failing to parse, a value with any character other than digits and the minus
            // sign is refused, such as one with a blank or a plus sign.
            const auto parsed = common::dbutil::ParseInt(*field);
            if (!parsed || field->find_first_not_of("-0123456789") != std::string::npos)
                throw zucommon::util::Error("会话的exit_timeout无效: " + *field);
            exit_timeout = *parsed;
        }
    }
    // A superseded session is not renewed, although its cookie is still written back below. Zero
    // and negative values count as not superseded.
    if (exit_timeout <= 0) store.RenewSession(httputil::kSessionCookie, session);
    WriteSessionCookie(r, store, cookie, store.Lifetime());

    JsonObject data;
    data["logined"] = true;
    data["user_id"] = user->id;
    data["user_code"] = user->code;
    data["user_name"] = user->name;
    // Sent only when positive, so a client can tell from the member's absence that its session was
    // not superseded.
    if (exit_timeout > 0) data["exit_timeout"] = exit_timeout;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost

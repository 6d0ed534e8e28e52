#pragma once

// The request gate every handler of the main API passes after binding its body: the session
// cookie gives the caller's user, who must be inside a working window; and the signed callers
// that may read bill details without a session.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/httputil/session.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv {
class Context;
}

namespace httpsrv::vantoq::httpbase {

inline constexpr std::string_view kNoSessionText = "登录信息不存在，请刷新重新登录";
inline constexpr std::string_view kNotWorkTimeText = "非工作时间不允许操作";
inline constexpr std::string_view kInvalidSignatureText = "无效的签名";

/// How far a signed request's timestamp may lie from the server's clock, in seconds.
inline constexpr int64_t kSignatureWindowSeconds = 300;

/// The caller that passed the gate: its session as the lookup found it (user id, session id,
/// Redis key). Converts to its user id for the permission checks.
using SessionUser = httputil::SessionLookup;

/// DoCheckSession: the user and session of the cookie `vantoqsession`. Throws Error
/// "无效的会话，请重新登录" without the cookie, "登录信息不存在，请刷新重新登录" when its session is
/// gone or its user is no longer an operator that may sign on (see isWorkTime), "非工作时间不允许操作"
/// outside the user's working windows, and Redis or database failures.
SessionUser DoCheckSession(const Context& ctx);

/// The session half of DoCheckSession, which needs no database: the user and session of the
/// cookie `vantoqsession`, with the same refusals for a missing cookie or a gone session.
SessionUser CheckSessionCookie(const Context& ctx);

/// Ends at once every session of each of these users (compared as the ERP compares user numbers),
/// after a committed write that left them unable to work: disabled, deleted, renamed or stripped
/// of their roles. A Redis failure is written to the main log, not thrown: the write stands, and
/// the gate refuses a disabled or deleted user by itself.
void EndSessionsOf(const std::vector<std::string>& user_ids);

/// GetSessionSuitID: the `suit_id` saved at login. Throws Error "无效的会话，请重新登录" without the
/// cookie, "redis: nil" when the session or field is missing.
std::string GetSessionSuitID(const Context& ctx);

/// Whether `from` names one of the signed callers ("vozeriviz", "zivedora", "voridured").
bool IsSignedCaller(std::string_view from);

/// CheckFromRequest: nothing for an empty `from`; for the signed callers ("vozeriviz",
/// "zivedora", "voridured") the signature over httpserver.appid and httpserver.token must match,
/// the timestamp lie within 300 s of the server's clock and the nonce be new. Throws Error
/// "无效的签名" otherwise (also for any other `from`), or the configuration's or Redis's failure.
void CheckFromRequest(std::string_view from, int64_t timestamp, std::string_view nonce,
                      std::string_view signature);

/// A signed request: the custom signature of (appid, token, timestamp, nonce) equals
/// `signature` (compared in constant time), the timestamp is within 300 s of the server's clock
/// and the nonce was not seen in that window; the nonce is then remembered in Redis. False
/// otherwise, and for a token shorter than six characters or an empty nonce. Throws Redis failures.
bool AcceptSignedRequest(std::string_view appid, std::string_view token, int64_t timestamp,
                         std::string_view nonce, std::string_view signature);

/// The two working windows of a user (HH:MM texts, possibly empty).
struct WorkWindows {
    std::string work1b, work1e, work2b, work2e;
};

/// Whether `now` (HH:MM) is allowed: a window counts when both its bounds are valid HH:MM
/// times; a counting window admits begin <= now <= end, or, when it crosses midnight
/// (begin > end), now >= begin or now <= end. With no counting window every time is allowed.
bool WorkWindowsAdmit(const WorkWindows& windows, std::string_view now);

/// isWorkTime: the working-hours rule for a user, read from ztuser on the shared handle: an
/// administrator, or a user without a ztuser row, is always allowed. The same read takes the
/// user's ERP operator row: without one, or with the operator shut out (`ShutOut` 1), throws Error
/// "登录信息不存在，请刷新重新登录", so that a user disabled or removed outside the server keeps no
/// session. Throws database failures.
bool isWorkTime(std::string_view user_id);

/// The clock of the gate (working hours, signature timestamps).
std::chrono::system_clock::time_point GateNow();
/// Tests only: replace the clock (an empty function restores the system clock).
void SetGateClockForTest(std::function<std::chrono::system_clock::time_point()> now);

}  // namespace httpsrv::vantoq::httpbase

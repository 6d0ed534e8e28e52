#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// Sign-on through the SaaS side and the session endpoints. The three SaaS routes are
// SaaS-signed, the session check is open (it reads the cookie itself).
namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kUserNotFoundText = "用户信息不存在";
inline constexpr std::string_view kUserPendingText = "用户还未通过审核";
inline constexpr std::string_view kUserBannedText = "用户处于封号状态";
inline constexpr std::string_view kUserSuspendedText = "用户处于暂停使用状态";
inline constexpr std::string_view kSessionGoneText = "会话不存在，请重新登录";

/// /vantoq/saas.login: creates the session of a user and sets its cookie.
Reply SaasLogin(Request& r);
/// /vantoq/saas.logout: ends the session of the request's cookie.
Reply SaasLogout(Request& r);
/// /vantoq/saas.user.get: a user by id, else by code; no `data` when none matches.
Reply SaasUserGet(Request& r);
/// /vantoq/session.check: whether the cookie's session is alive and not superseded.
Reply CheckSession(Request& r);

}  // namespace httpsrv::vantoq::httppost

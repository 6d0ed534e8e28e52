#pragma once

#include "httpsrv/context.h"

// The endpoints of the server frame; the route tables and the tests include this.
namespace httpsrv::vantoq::httppost {

/// /vantoq/saas.login: a signed sign-on from the SaaS side; creates the session and its cookie.
void SaasLogin(Context& ctx);
/// /vantoq/saas.logout: ends the session of the request's cookie (signed).
void SaasLogout(Context& ctx);
/// /vantoq/saas.user.get: looks a user up by id or code (signed).
void SaasUserGet(Context& ctx);
/// /vantoq/session.check: whether the cookie's session is alive and not superseded.
void CheckSession(Context& ctx);

}  // namespace httpsrv::vantoq::httppost

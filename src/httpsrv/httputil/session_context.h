#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "httpsrv/context.h"
#include "httpsrv/httputil/session.h"

// The session operations for a request: the cookie is read from the request
// (query-unescaped) and written to its reply. Without a store argument they
// use DefaultSessionStore().
namespace httpsrv::httputil {

/// The value of the request's cookie `name`, query-unescaped; empty when absent.
std::string RequestCookie(const Context& ctx, std::string_view name);

/// SessionUserID: the user id of the session the cookie names (empty when none)
/// and the session id. Throws Error "无效的会话，请重新登录" for a missing or empty
/// cookie, RedisError when Redis fails.
/// After a ContinueCookie of the same request that found the session, its finding is
/// given without asking Redis again.
SessionOfCookie SessionUserID(const Context& ctx, std::string_view name);
SessionOfCookie SessionUserID(const SessionStore& store, const Context& ctx, std::string_view name);

/// WriteCookie: replaces every `Set-Cookie` line of the reply with this cookie.
void WriteCookie(Context& ctx, std::string_view name, std::string_view value, int64_t max_age);
void WriteCookie(const SessionStore& store, Context& ctx, std::string_view name, std::string_view value,
                 int64_t max_age);

/// ContinueCookie: without the cookie does nothing and returns false. Otherwise
/// removes the reply's `Set-Cookie` lines, renews a found session to its full
/// lifetime and sends the cookie again (max age 1 when the session is gone);
/// true when it was found. Throws RedisError (nothing written) when Redis fails.
bool ContinueCookie(Context& ctx, std::string_view name);
bool ContinueCookie(const SessionStore& store, Context& ctx, std::string_view name);

/// ContinueCookie without holding a thread, for the network thread before the handler:
/// looks the session up and renews it on the Redis connection of the thread's event loop
/// `loop`, and keeps the outcome in the request. The ContinueCookie of the same request
/// then takes that outcome (a Redis failure is thrown there, as it would have been)
/// instead of asking Redis. `done` is called on the loop's thread once it is over, never
/// from inside this call. False, with nothing started and `done` dropped, without the
/// cookie or without a Redis pool.
bool ContinueCookieAsync(Context& ctx, std::string_view name, boost::asio::io_context& loop,
                         std::function<void()> done);
bool ContinueCookieAsync(const SessionStore& store, Context& ctx, std::string_view name,
                         boost::asio::io_context& loop, std::function<void()> done);

}  // namespace httpsrv::httputil

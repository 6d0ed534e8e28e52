#include "httpsrv/httputil/session_context.h"

#include "httpsrv/httputil/cookie.h"

namespace httpsrv::httputil {

std::string RequestCookie(const Context& ctx, std::string_view name) {
    return ctx.Cookie(name).value_or(std::string());
}

SessionOfCookie SessionUserID(const Context& ctx, std::string_view name) {
    return SessionUserID(DefaultSessionStore(), ctx, name);
}

SessionOfCookie SessionUserID(const SessionStore& store, const Context& ctx, std::string_view name) {
    return store.SessionUserID(name, RequestCookie(ctx, name));
}

void WriteCookie(Context& ctx, std::string_view name, std::string_view value, int64_t max_age) {
    WriteCookie(DefaultSessionStore(), ctx, name, value, max_age);
}

void WriteCookie(const SessionStore& store, Context& ctx, std::string_view name, std::string_view value,
                 int64_t max_age) {
    ctx.RemoveHeader("Set-Cookie");
    ctx.SetCookie(store.WriteCookie(name, value, max_age));
}

bool ContinueCookie(Context& ctx, std::string_view name) {
    return ContinueCookie(DefaultSessionStore(), ctx, name);
}

bool ContinueCookie(const SessionStore& store, Context& ctx, std::string_view name) {
    const std::string value = RequestCookie(ctx, name);
    if (value.empty()) return false;
    ctx.RemoveHeader("Set-Cookie");
    const auto renewal = store.ContinueCookie(name, value);
    if (!renewal) return false;
    ctx.SetCookie(renewal->set_cookie);
    return renewal->found;
}

}  // namespace httpsrv::httputil

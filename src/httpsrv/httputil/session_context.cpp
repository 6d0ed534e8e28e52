#include "httpsrv/httputil/session_context.h"

#include <any>

#include "httpsrv/httputil/cookie.h"

namespace httpsrv::httputil {

std::string RequestCookie(const Context& ctx, std::string_view name) {
    return ctx.Cookie(name).value_or(std::string());
}

SessionOfCookie SessionUserID(const Context& ctx, std::string_view name) {
    return SessionUserID(DefaultSessionStore(), ctx, name);
}

namespace {

// Where the renewal leaves the session it found, for the gate of the same request.
std::string RenewedKey(std::string_view name) {
    return "httputil.renewed_session." + std::string(name);
}

}  // namespace

SessionOfCookie SessionUserID(const SessionStore& store, const Context& ctx, std::string_view name) {
    const std::string value = RequestCookie(ctx, name);
    // The renewal of this request has just found the session: looking it up again
    // would cost the same Redis round trips for the same answer.
    if (const std::any* renewed = ctx.Value(RenewedKey(name)); renewed != nullptr && !value.empty()) {
        const auto* session = std::any_cast<SessionLookup>(renewed);
        if (session != nullptr && session->session_id == value) return *session;
    }
    return store.SessionUserID(name, value);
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
    auto renewal = store.ContinueCookie(name, value);
    if (!renewal) return false;
    ctx.SetCookie(renewal->set_cookie);
    if (renewal->found) ctx.SetValue(RenewedKey(name), std::move(renewal->session));
    return renewal->found;
}

}  // namespace httpsrv::httputil

#include "httpsrv/httputil/session_context.h"

#include <any>
#include <exception>
#include <optional>

#include "httpsrv/httputil/cookie.h"
#include "zucommon/util/error.h"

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

// What the renewal on the network thread came to, for the dispatch of the same request.
struct ParkedRenewal {
    std::string value;  // the cookie's value it was made for
    std::optional<CookieRenewal> renewal;
    std::exception_ptr error;
};

std::string ParkedKey(std::string_view name) {
    return "httputil.parked_renewal." + std::string(name);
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
    std::optional<CookieRenewal> renewal;
    const std::any* stored = ctx.Value(ParkedKey(name));
    const auto* parked = stored != nullptr ? std::any_cast<ParkedRenewal>(stored) : nullptr;
    if (parked != nullptr && parked->value == value) {
        if (parked->error) std::rethrow_exception(parked->error);
        renewal = parked->renewal;
    } else {
        renewal = store.ContinueCookie(name, value);
    }
    if (!renewal) return false;
    ctx.SetCookie(renewal->set_cookie);
    if (renewal->found) ctx.SetValue(RenewedKey(name), std::move(renewal->session));
    return renewal->found;
}

bool ContinueCookieAsync(Context& ctx, std::string_view name, boost::asio::io_context& loop,
                         std::function<void()> done) {
    return ContinueCookieAsync(DefaultSessionStore(), ctx, name, loop, std::move(done));
}

bool ContinueCookieAsync(const SessionStore& store, Context& ctx, std::string_view name,
                         boost::asio::io_context& loop, std::function<void()> done) {
    std::string value = RequestCookie(ctx, name);
    if (value.empty()) return false;
    try {
        store.ContinueCookieAsync(
            loop, name, value,
            [&ctx, key = ParkedKey(name), value, done = std::move(done)](std::optional<CookieRenewal> renewal,
                                                                         std::exception_ptr error) {
                ctx.SetValue(key, ParkedRenewal{value, std::move(renewal), std::move(error)});
                done();
            });
    } catch (const zucommon::util::Error&) {
        // No pool (no server configured): the dispatch meets the same failure itself.
        return false;
    }
    return true;
}

}  // namespace httpsrv::httputil

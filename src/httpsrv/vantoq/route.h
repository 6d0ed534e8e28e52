#pragma once

// Route entries of the handler shape. A route table names each handler together with its
// guard; the adapter behind the entry applies the guard, runs the handler and writes the
// reply it returns, or the envelope of what it throws:
//
//   static const RouteList routes = {
//       {"/goods_base_year.get", Gated<GoodsBaseYearGet>},   // session + working hours
//       {"/sale_outbound.get", GatedOrSigned<SaleOutboundGet>},
//       {"/saas.login", SaasSigned<SaasLogin>},
//       {"/session.check", Open<CheckSession>},
//   };
//
// Refusals of the guards: a session route without a session gets errcode 500 with the
// gate's text ("无效的会话，请重新登录", "登录信息不存在，请刷新重新登录", "非工作时间不允许操作");
// a signed route with a bad signature errcode 500 "无效的签名", a SaaS route errcode 400
// "无效的签名". The handler never runs and no statement reaches the database.

#include <string_view>

#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq {

/// The handler shape.
using ReplyFunc = Reply (*)(Request&);

/// The adapter: applies `guard`, runs `handler` and writes its reply once; a thrown
/// zucommon::util::Error becomes its envelope (see httputil::ReplyThrownError). `name` is the
/// handler's name.
void Serve(Context& ctx, Guard guard, std::string_view name, ReplyFunc handler);

namespace detail {

// The unqualified name of the function F (a handler of any table), read from the compiler's
// signature text of this function ("… [with auto F = httpsrv::…::SaasLogin; …]").
template <auto F>
consteval std::string_view HandlerName() {
    std::string_view s = __PRETTY_FUNCTION__;
    const auto with = s.find("[with ");
    const auto eq = with == std::string_view::npos ? with : s.find(" = ", with);
    if (eq == std::string_view::npos) return "?";
    s.remove_prefix(eq + 3);
    s = s.substr(0, s.find_first_of(";]"));
    const auto colons = s.rfind("::");
    return colons == std::string_view::npos ? s : s.substr(colons + 2);
}

template <ReplyFunc F, Guard G>
void Invoke(Context& ctx) {
    Serve(ctx, G, HandlerName<F>(), F);
}

template <ReplyFunc F, Guard G>
inline constexpr Handler kEntry{&Invoke<F, G>, G, HandlerName<F>()};

}  // namespace detail

/// No guard.
template <ReplyFunc F>
inline constexpr Handler Open = detail::kEntry<F, Guard::kOpen>;
/// DoCheckSession: the session cookie and the user's working hours.
template <ReplyFunc F>
inline constexpr Handler Gated = detail::kEntry<F, Guard::kSession>;
/// CheckFromRequest: one of the signed callers in `extra.from`, with its signature.
template <ReplyFunc F>
inline constexpr Handler Signed = detail::kEntry<F, Guard::kSigned>;
/// A signed caller when `extra.from` is given, else the session (the bill detail endpoints).
template <ReplyFunc F>
inline constexpr Handler GatedOrSigned = detail::kEntry<F, Guard::kSessionOrSigned>;
/// The SaaS side's signature over "vantoq", httpserver.token and the body's `timestamp` and
/// `nonce`, in the body's `signature`.
template <ReplyFunc F>
inline constexpr Handler SaasSigned = detail::kEntry<F, Guard::kSaasSigned>;

}  // namespace httpsrv::vantoq

#pragma once

// The open API's guard. A caller of the open API has no session: its body (OpenApiRequest)
// carries a ticket, the Base64 of AES-256-CBC over a JSON object, under the key
// md5hex(httpserver.appid + httpserver.token) with the key's first 16 characters as IV. The
// route table declares the keys a route needs in the ticket:
//
//   inline constexpr TicketKeys kBillTicket{.required = {"bill_id", "bill_type"}, .debug_log = true};
//   {"/mpbilldetail.get", Ticket<MpBillDetailGet, kBillTicket>},
//
// and the entry checks the ticket before the handler runs, which then gets the deciphered
// object. Refusals: a body that does not bind errcode 400; a timestamp that is no integer, or
// more than 120 s from the clock, errcode 500 with its text; every ticket that does not
// decipher into an object with the route's keys and the body's appkey and timestamp errcode
// 500 "无效的ticket参数", whatever step failed, so that the replies tell nothing of the key.
// One ticket serves any number of requests within its window: the mini-program reuses it.

#include <array>
#include <cstdint>
#include <string_view>

#include "httpsrv/route_table.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "httpsrv/vantoq/route.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::openapi {

inline constexpr std::string_view kTimeOutOfWindowText = "调用时间和当前时间误差太大";
inline constexpr std::string_view kInvalidTicketText = "无效的ticket参数";
/// How far (seconds, either way) a request's timestamp may be from the server's clock.
inline constexpr int64_t kTicketWindowSeconds = 120;

/// What a route needs of its ticket besides `appkey` and `timestamp`.
struct TicketKeys {
    std::array<std::string_view, 2> required{};  // each must be non-empty (empty slots unused)
    std::array<std::string_view, 2> one_of{};    // at least one non-empty, when any is named
    bool debug_log = false;                      // with httpserver.debug, log the ticket (other keys masked)
};

/// The deciphered ticket and the body it came with.
struct TicketData {
    const zucommon::util::JsonObject& plain;
    const zucommon::model::OpenApiRequest& body;

    /// A key read loosely: a number as its text, a missing or null key as "".
    std::string Text(std::string_view key) const;
};

/// An open-API handler: the request and its checked ticket.
using TicketFunc = vantoq::Reply (*)(vantoq::Request&, const TicketData&);

/// The ticket check, written once: binds the body, checks the time window, deciphers the ticket,
/// logs it when asked and checks its keys; then runs `handler`. Throws zucommon::util::Error.
vantoq::Reply ServeTicket(vantoq::Request& r, const TicketKeys& keys, TicketFunc handler);

/// The debug text of a ticket: the object with every key other than appkey, timestamp and the
/// route's own keys shown as "***".
std::string MaskedTicketText(const zucommon::util::JsonObject& plain, const TicketKeys& keys);

namespace detail {

template <TicketFunc F, const TicketKeys& K>
vantoq::Reply Checked(vantoq::Request& r) {
    return ServeTicket(r, K, F);
}

template <TicketFunc F, const TicketKeys& K>
void InvokeTicket(Context& ctx) {
    vantoq::Serve(ctx, Guard::kTicket, vantoq::detail::HandlerName<F>(), &Checked<F, K>);
}

}  // namespace detail

/// The route entry of an open-API handler guarded by its ticket keys.
template <TicketFunc F, const TicketKeys& K>
inline constexpr Handler Ticket{&detail::InvokeTicket<F, K>, Guard::kTicket,
                                vantoq::detail::HandlerName<F>()};

}  // namespace httpsrv::openapi

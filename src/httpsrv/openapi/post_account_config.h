#pragma once

#include "httpsrv/openapi/ticket.h"

namespace httpsrv::openapi {

/// /openapi/account_config.get: the mini-program's display settings,
/// {dorvelmp_hide_date_filter}.
vantoq::Reply AccountConfigGet(vantoq::Request& r, const TicketData& ticket);

inline constexpr TicketKeys kAccountConfigTicket{.debug_log = true};

}  // namespace httpsrv::openapi

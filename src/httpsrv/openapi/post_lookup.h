#pragma once

// The open API's small lookups for the bill-viewing mini-program: one customer or supplier by id
// or code, and a goods search of at most five. Each reads one query behind its ticket.

#include "httpsrv/openapi/ticket.h"

namespace httpsrv::openapi {

inline constexpr TicketKeys kPartyTicket{.one_of = {"id", "code"}};
inline constexpr TicketKeys kGoodsSomeTicket{};

/// /openapi/customer.get: {id, code, name} of the Customer whose Customer_ID is the ticket's `id`
/// (when given, else its `code`); name is the abbreviation under custom.customer_abbrev_as_name.
/// No match: errcode 0 without `data`.
vantoq::Reply CustomerGet(vantoq::Request& r, const TicketData& ticket);

/// /openapi/supplier.get: the same over Supply.
vantoq::Reply SupplierGet(vantoq::Request& r, const TicketData& ticket);

/// /openapi/goods.some: at most five goods {code, name, avatar_url} by code whose code or name
/// contains the ticket's `keywords`, through the pickers' query.
vantoq::Reply GoodsSome(vantoq::Request& r, const TicketData& ticket);

}  // namespace httpsrv::openapi

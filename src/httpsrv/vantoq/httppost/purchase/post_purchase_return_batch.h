#pragma once

// The batch purchase return: goods of one warehouse go back to their suppliers in one request. The
// lines are split by each goods' supplier and by sign: a supplier's positive lines become one
// unaudited purchase return, its negative lines one unaudited purchase receipt (stored positive),
// all in one transaction.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::purchase {

inline constexpr std::string_view kPurchaseReturnBatchModule = "purchase_return_batch";

Reply PurchaseReturnBatchAdd(Request& r);

}  // namespace httpsrv::vantoq::httppost::purchase

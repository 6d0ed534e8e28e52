#pragma once

// The shops' retail bills: the paged list (one row per audited bill with a goods preview) and one
// bill as a document with its goods lines, their colour x size cells and its payments.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

/// The payment line of the change given back.
inline constexpr std::string_view kGiveChangeText = "找零";

Reply RptShopBillSalesList(Request& r);
/// One bill for `id` (blanks trimmed): {} when no bill has that number, when its shop is outside
/// the user's shop rights or when none of its lines is of a brand the user may see; the head's
/// sums, the lines and their cells cover the lines of the user's brands only.
Reply RptShopBillSalesDetailGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The shop gain/loss bill (ERP Balance of Type 2): what one shop's stock goes down by; its audit
// books the lines negated into the shop ledger.
namespace httpsrv::vantoq::httppost::stock {

inline constexpr std::string_view kShopBalanceShopRequired = "损益店铺不能为空";

/// The paged, sortable list (a session is enough).
Reply ShopBalanceList(Request& r);
/// One bill with its lines (a session is enough).
Reply ShopBalanceGet(Request& r);
/// New bill; with state 1 audited at once.
Reply ShopBalanceAdd(Request& r);
/// Changes an unaudited bill.
Reply ShopBalanceSet(Request& r);
/// Deletes an unaudited bill with its lines.
Reply ShopBalanceDel(Request& r);
/// Audits a bill behind the shop's stock closing and books it.
Reply ShopBalanceState(Request& r);
/// The print data of one bill (a session is enough).
Reply ShopBalancePrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost::stock

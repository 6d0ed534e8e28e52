#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The warehouse gain/loss bill (ERP Balance of Type 1): what one warehouse's stock goes down by;
// its audit books the lines negated into the warehouse ledger.
namespace httpsrv::vantoq::httppost::stock {

inline constexpr std::string_view kWarehouseBalanceWarehouseRequired = "损益仓库不能为空";

/// The paged, sortable list (a session is enough).
Reply WarehouseBalanceList(Request& r);
/// One bill with its lines (a session is enough).
Reply WarehouseBalanceGet(Request& r);
/// New bill; with state 1 audited at once.
Reply WarehouseBalanceAdd(Request& r);
/// Changes an unaudited bill.
Reply WarehouseBalanceSet(Request& r);
/// Deletes an unaudited bill with its lines.
Reply WarehouseBalanceDel(Request& r);
/// Audits a bill behind the warehouse's stock closing and books it.
Reply WarehouseBalanceState(Request& r);
/// The print data of one bill (a session is enough).
Reply WarehouseBalancePrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost::stock

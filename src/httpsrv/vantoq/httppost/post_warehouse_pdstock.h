#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The warehouse stocktaking bill (ERP PdStock of Type 1): the counts of one warehouse; it moves
// no stock.
namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPdStockWarehouseRequired = "盘点仓库不能为空";

/// The paged, sortable list (a session is enough).
Reply WarehousePdStockList(Request& r);
/// One bill with its lines (a session is enough).
Reply WarehousePdStockGet(Request& r);
/// New bill; with state 1 audited at once.
Reply WarehousePdStockAdd(Request& r);
/// Changes an unaudited bill.
Reply WarehousePdStockSet(Request& r);
/// Deletes an unaudited bill with its lines.
Reply WarehousePdStockDel(Request& r);
/// Audits a bill: it is only marked posted.
Reply WarehousePdStockState(Request& r);
/// The print data of one bill rendered from its print template (a session is enough).
Reply WarehousePdStockPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

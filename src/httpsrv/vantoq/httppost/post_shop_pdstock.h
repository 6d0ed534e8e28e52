#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The shop stocktaking bill (ERP PdStock of Type 2): the counts of one shop; it moves no stock.
namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPdStockShopRequired = "盘点店铺不能为空";
inline constexpr std::string_view kPdStockLinesRequired = "盘点明细不能为空";

/// The paged, sortable list (a session is enough).
Reply ShopPdStockList(Request& r);
/// One bill with its lines (a session is enough).
Reply ShopPdStockGet(Request& r);
/// New bill; with state 1 audited at once.
Reply ShopPdStockAdd(Request& r);
/// Changes an unaudited bill.
Reply ShopPdStockSet(Request& r);
/// Deletes an unaudited bill with its lines.
Reply ShopPdStockDel(Request& r);
/// Audits a bill: it is only marked posted.
Reply ShopPdStockState(Request& r);
/// The print data of one bill rendered from its print template (a session is enough).
Reply ShopPdStockPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The shop purchase receipt (ERP ShopTin of Type 3): goods a supplier delivers straight to a
// shop, posted by its save with the money paid on it.
namespace httpsrv::vantoq::httppost {

/// Pages through the receipts; money only with the amount right.
Reply ShopPurchaseInboundList(Request& r);
/// One receipt with its lines, money settled and attachments (a session is enough).
Reply ShopPurchaseInboundGet(Request& r);
/// The print document of one bill: type 3 refused, types other than 1 and 2 as size cells.
Reply ShopPurchaseInboundPrintData(Request& r);
/// New receipt; with state 1 posted at once: shop stock in, and a supplier payment for its money.
Reply ShopPurchaseInboundAdd(Request& r);
/// Changes an open receipt; with state 1 posts it.
Reply ShopPurchaseInboundSet(Request& r);
/// Deletes an open receipt with its lines, own row and attachments.
Reply ShopPurchaseInboundDel(Request& r);

}  // namespace httpsrv::vantoq::httppost

#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The shop purchase return (ERP Dealereturn of Type 2): goods a shop sends back to a supplier,
// posted by its save with the money received back.
namespace httpsrv::vantoq::httppost {

/// Pages through the returns; money only with the amount right.
Reply ShopPurchaseOutboundReturnList(Request& r);
/// One return with its lines, money settled and attachments (a session is enough).
Reply ShopPurchaseOutboundReturnGet(Request& r);
/// The print document of one bill: type 3 refused, types other than 1 and 2 as size cells.
Reply ShopPurchaseOutboundReturnPrintData(Request& r);
/// New return; with state 1 posted at once: shop stock out, and the money received back as a
/// negative supplier payment.
Reply ShopPurchaseOutboundReturnAdd(Request& r);
/// Changes an open return; with state 1 posts it.
Reply ShopPurchaseOutboundReturnSet(Request& r);
/// Deletes an open return with its lines, own row and attachments.
Reply ShopPurchaseOutboundReturnDel(Request& r);

}  // namespace httpsrv::vantoq::httppost

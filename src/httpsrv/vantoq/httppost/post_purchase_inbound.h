#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The warehouse purchase receipt (ERP PuReceipt of Type 1): goods a supplier delivers into a
// warehouse, with the money paid on it when its save audits it.
namespace httpsrv::vantoq::httppost {

/// Pages through the receipts of the suppliers the user may see, with their totals.
Reply PurchaseInboundList(Request& r);
/// One receipt with its lines, money paid and attachments; signed sibling services too.
Reply PurchaseInboundGet(Request& r);
/// The print document of one receipt in its print setting's layout, rendered by its template.
Reply PurchaseInboundPrintData(Request& r);
/// New receipt; with state 1 audited at once: stock in, and a supplier payment for its money.
Reply PurchaseInboundAdd(Request& r);
/// Changes an unaudited receipt.
Reply PurchaseInboundSet(Request& r);
/// Deletes an unaudited receipt with its lines, own row and attachments.
Reply PurchaseInboundDel(Request& r);
/// Audits a receipt: stock in at its warehouse, no payment.
Reply PurchaseInboundState(Request& r);

}  // namespace httpsrv::vantoq::httppost

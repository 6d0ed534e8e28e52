#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The warehouse purchase return (ERP PuReturn): goods a warehouse sends back to a supplier. It
// has no audit of its own: a save with state 1 audits it.
namespace httpsrv::vantoq::httppost {

/// Pages through the returns of the suppliers the user may see.
Reply PurchaseOutboundReturnList(Request& r);
/// One return with its lines, money received and attachments (a session is enough).
Reply PurchaseOutboundReturnGet(Request& r);
/// The print document of one return in its print setting's layout, rendered by its template.
Reply PurchaseOutboundReturnPrintData(Request& r);
/// New return; with state 1 audited at once: stock out, and the money received back as a
/// negative supplier payment.
Reply PurchaseOutboundReturnAdd(Request& r);
/// Changes an unaudited return.
Reply PurchaseOutboundReturnSet(Request& r);
/// Deletes an unaudited return with its lines, own row and attachments.
Reply PurchaseOutboundReturnDel(Request& r);

}  // namespace httpsrv::vantoq::httppost

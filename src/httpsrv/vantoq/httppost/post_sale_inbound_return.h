#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The customer return receipt (ERP PuReceipt of Type 3): each handler serves its path under
// "sale_inbound_return" and under "company_sale_inbound_return"; the two differ only in the
// permission module the user may hold.
namespace httpsrv::vantoq::httppost {

/// The paged list; money columns, totals and values only with rule show_amount on either list module.
Reply SaleInboundReturnList(Request& r);
/// One return with its lines, payments, optional debts and attachments (session or signed caller).
Reply SaleInboundReturnGet(Request& r);
/// New return; after the return checks, in one transaction.
Reply SaleInboundReturnAdd(Request& r);
/// Changes an unaudited return.
Reply SaleInboundReturnSet(Request& r);
/// Deletes an unaudited return with its lines.
Reply SaleInboundReturnDel(Request& r);
/// Audits a saved return (state 1 only).
Reply SaleInboundReturnState(Request& r);
/// The print data of a return rendered from its print template.
Reply SaleInboundReturnPrintData(Request& r);
/// Counts one more print of the return.
Reply SaleInboundReturnPrint(Request& r);

}  // namespace httpsrv::vantoq::httppost

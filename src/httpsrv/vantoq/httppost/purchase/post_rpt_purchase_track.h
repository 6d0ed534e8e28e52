#pragma once

// Purchase order tracking: per order line what was ordered, received, returned and is still owed,
// grouped by the columns the user chooses; receipts and returns of no listed order count on rows
// without an order number. A report-kit entry whose amount columns the amount right cuts.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::purchase {

Reply RptPurchaseTrackList(Request& r);
Reply RptPurchaseTrackFilterGet(Request& r);
Reply RptPurchaseTrackUIGet(Request& r);
Reply RptPurchaseTrackOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::purchase

#pragma once

// The purchase receipt and return bill lists (paged reports with a goods preview per bill) and the
// colour x size detail of one listed bill.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPurchaseInboundBillList(Request& r);
Reply RptPurchaseReturnBillList(Request& r);
Reply RptPurchaseInboundBillDetailGet(Request& r);
Reply RptPurchaseReturnBillDetailGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

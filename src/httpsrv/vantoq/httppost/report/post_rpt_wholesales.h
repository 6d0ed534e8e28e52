#pragma once

// The wholesale customer analysis, the sale and return bill lists (paged reports with a goods
// preview per bill) and the colour x size detail of one listed bill.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptWholesalesAnalyseList(Request& r);
Reply RptWholesalesBillList(Request& r);
Reply RptWholesalesReturnBillList(Request& r);
Reply RptWholesalesBillDetailGet(Request& r);
Reply RptWholesalesReturnBillDetailGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

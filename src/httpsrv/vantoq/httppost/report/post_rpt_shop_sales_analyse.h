#pragma once

// The shop sales analysis (paged report) and the breakdown of one shop's takings and member
// top-ups by payment method.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptShopSalesAnalyseList(Request& r);
Reply RptShopSalesAnalysePayInfo(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

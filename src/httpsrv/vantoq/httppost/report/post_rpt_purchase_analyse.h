#pragma once

// The purchase analyses by supplier, brand and goods and the purchase details of one brand and of
// one goods by supplier and day (paged reports).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPurchaseAnalyseList(Request& r);
Reply RptPurchaseBrandAnalyseList(Request& r);
Reply RptPurchaseGoodsAnalyseList(Request& r);
Reply RptPurchaseBrandDetailList(Request& r);
Reply RptPurchaseGoodsDetailList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

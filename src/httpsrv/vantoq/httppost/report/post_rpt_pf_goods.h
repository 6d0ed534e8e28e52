#pragma once

// The wholesale goods reports: sales rank, best sellers, unsalable goods, purchase-sale-stock (paged
// reports).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptGoodsPfSalesRankList(Request& r);
Reply RptPfGoodsBestSellersList(Request& r);
Reply RptPfGoodsUnsalableList(Request& r);
Reply RptPfGoodsPsiList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

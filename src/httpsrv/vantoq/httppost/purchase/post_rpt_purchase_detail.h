#pragma once

// The purchase line reports (receipts, orders, returns): one bill x goods x colour x size row per
// line, each a report-kit entry of one family whose price and amount columns the rights cut; and
// one goods' purchase history, an entry of the same kit.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::purchase {

Reply RptPurchaseInboundList(Request& r);
Reply RptPurchaseInboundFilterGet(Request& r);
Reply RptPurchaseInboundUIGet(Request& r);
Reply RptPurchaseInboundOutput(Request& r);
Reply RptPurchaseOrderList(Request& r);
Reply RptPurchaseOrderFilterGet(Request& r);
Reply RptPurchaseOrderUIGet(Request& r);
Reply RptPurchaseOrderOutput(Request& r);
Reply RptPurchaseOutboundReturnList(Request& r);
Reply RptPurchaseOutboundReturnFilterGet(Request& r);
Reply RptPurchaseOutboundReturnUIGet(Request& r);
Reply RptPurchaseOutboundReturnOutput(Request& r);

/// One goods' purchase history (filter.goods_id required: 400 "缺少goods_id参数").
Reply RptOneGoodsPurchDetailList(Request& r);

}  // namespace httpsrv::vantoq::httppost::purchase

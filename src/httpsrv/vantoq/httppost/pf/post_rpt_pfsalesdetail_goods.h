#pragma once

// The goods sales detail: list, filter form, row UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfSalesDetailGoodsList(Request& r);
Reply RptPfSalesDetailGoodsFilterGet(Request& r);
Reply RptPfSalesDetailGoodsUIGet(Request& r);
Reply RptPfSalesDetailGoodsOutput(Request& r);

/// Forgets the report's configuration from uiconfig/rpt_pfsalesdetail_goods.json (tests).
void ResetRptPfSalesDetailGoodsUIConfigForTest();

}  // namespace httpsrv::vantoq::httppost::pf

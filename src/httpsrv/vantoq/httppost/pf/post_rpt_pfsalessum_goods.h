#pragma once

// The goods sales summary: list, filter form, row UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfSalesSumGoodsList(Request& r);
Reply RptPfSalesSumGoodsFilterGet(Request& r);
Reply RptPfSalesSumGoodsUIGet(Request& r);
Reply RptPfSalesSumGoodsOutput(Request& r);

/// Forgets the report's configuration from uiconfig/rpt_pfsalessum_goods.json (tests).
void ResetRptPfSalesSumGoodsUIConfigForTest();

}  // namespace httpsrv::vantoq::httppost::pf

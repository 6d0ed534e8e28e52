#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The goods retail-sales detail report; its bill-level table r<tag>_detail outlives the run.
const services::ReportDef& RptGoodsRetailsalesDetailsDef();

Reply RptGoodsRetailsalesDetailsList(Request& r);
Reply RptGoodsRetailsalesDetailsFilterGet(Request& r);
Reply RptGoodsRetailsalesDetailsUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The retail indicators over the chosen shops, goods and period.
const services::ReportDef& RptRetailZTXSZDDef();

Reply RptRetailZTXSZDList(Request& r);
Reply RptRetailZTXSZDFilterGet(Request& r);
Reply RptRetailZTXSZDUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// Daily retail sales, the newest day first.
const services::ReportDef& RptRetailsalesEverydayDef();

Reply RptRetailsalesEverydayList(Request& r);
Reply RptRetailsalesEverydayFilterGet(Request& r);
Reply RptRetailsalesEverydayUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

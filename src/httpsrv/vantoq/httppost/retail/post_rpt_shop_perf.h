/*
 * Declares a report's shared definition and the four request handlers that answer from it, for
 * list, filter, screen layout and output.
 */
#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The shop performance report.
const services::ReportDef& RptShopPerfDef();

Reply RptShopPerfList(Request& r);
Reply RptShopPerfFilterGet(Request& r);
Reply RptShopPerfUIGet(Request& r);
Reply RptShopPerfOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

// The report of customer return lines: list, filter form, row UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptSaleInboundReturnList(Request& r);
Reply RptSaleInboundReturnFilterGet(Request& r);
Reply RptSaleInboundReturnUIGet(Request& r);
Reply RptSaleInboundReturnOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

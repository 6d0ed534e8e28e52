#pragma once

// The report of sale outbound lines: list, filter form, row UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptSaleOutboundList(Request& r);
Reply RptSaleOutboundFilterGet(Request& r);
Reply RptSaleOutboundUIGet(Request& r);
Reply RptSaleOutboundOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

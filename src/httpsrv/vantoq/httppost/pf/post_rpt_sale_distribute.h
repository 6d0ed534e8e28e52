#pragma once

// The report of distribution lines: list, filter form, row UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptSaleDistributeList(Request& r);
Reply RptSaleDistributeFilterGet(Request& r);
Reply RptSaleDistributeUIGet(Request& r);
Reply RptSaleDistributeOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

#pragma once

// The receipt sum and receipt detail with one amount column per pay way (paged reports).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPfReceiptSumList(Request& r);
Reply RptPfReceiptDetailList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

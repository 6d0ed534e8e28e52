#pragma once

// The receipt report: the receipt grid's rows over a bill-date range, with its pay-way columns.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::finance {

Reply RptReceiptList(Request& r);
Reply RptReceiptFilterGet(Request& r);
Reply RptReceiptUIGet(Request& r);
Reply RptReceiptOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::finance

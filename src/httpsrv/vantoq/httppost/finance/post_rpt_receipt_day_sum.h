#pragma once

// The receipt day-sum report: audited customer receipts summed per day and pay way, with the
// period's sums per pay way in the footer.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::finance {

Reply RptReceiptDaySumList(Request& r);
Reply RptReceiptDaySumFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::finance

#pragma once

// The supplier payable and customer receivable balance summaries (paged grid reports).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPayableSumList(Request& r);
Reply RptReceivableSumList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

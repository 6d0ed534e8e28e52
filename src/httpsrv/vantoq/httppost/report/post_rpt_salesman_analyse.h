#pragma once

// The shop assistants' retail sales (paged report).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptSalesmanAnalyseList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

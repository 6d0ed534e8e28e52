#pragma once

// The wholesale customer analysis (paged report).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptWholesalesAnalyseList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

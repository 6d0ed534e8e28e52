#pragma once

// The goods retail sales ranking over the shops' retail bills (paged report).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptGoodsSalesRankList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

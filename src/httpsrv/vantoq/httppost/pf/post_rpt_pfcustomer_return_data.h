#pragma once

// The customer return rates: one customer's deliveries, returns and return rates by goods season
// over the year and the last 30, 60 and 90 days.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfCustomerReturnDataList(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

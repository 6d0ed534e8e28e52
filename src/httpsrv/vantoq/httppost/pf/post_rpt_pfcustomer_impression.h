#pragma once

// The customer impression: a customer's deliveries, returns and shares by goods category over the
// last year.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfCustomerImpressionList(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

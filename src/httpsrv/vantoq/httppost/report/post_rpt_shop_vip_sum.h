#pragma once

// The members of each shop and what they spent and topped up in a period (paged report).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptShopVipSumList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

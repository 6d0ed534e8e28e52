#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

/// /sale_distribute.get and /company_sale_distribute.get; signed bill viewers may read without a
/// session.
Reply SaleDistributeGet(Request& r);

}  // namespace httpsrv::vantoq::httppost

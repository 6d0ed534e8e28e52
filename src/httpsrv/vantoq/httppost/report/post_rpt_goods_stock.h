#pragma once

// The stock of the selected goods per warehouse and shop (paged report).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptGoodsStockList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

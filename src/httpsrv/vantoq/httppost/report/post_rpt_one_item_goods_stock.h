#pragma once

// The goods in stock at one warehouse or shop (paged report).

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptOneItemGoodsStockList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

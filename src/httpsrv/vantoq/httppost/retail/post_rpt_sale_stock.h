#pragma once

// Sales beside stock: the shops' retail sales of a period beside the current stock of shops and
// warehouses, per item, goods, colour and size, grouped by the chosen columns, with the last
// purchase price under its own right.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::retail {

Reply RptSaleStockList(Request& r);
Reply RptSaleStockFilterGet(Request& r);
Reply RptSaleStockUIGet(Request& r);
Reply RptSaleStockOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

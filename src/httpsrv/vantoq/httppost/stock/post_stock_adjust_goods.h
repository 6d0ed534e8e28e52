#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The quick stock adjustment: the current colour x size stock of one goods at one shop or
// warehouse, and the counted stock booked as one audited gain/loss bill of the difference.
namespace httpsrv::vantoq::httppost::stock {

/// The current stock of the goods at the place, every colour by every size of its class.
Reply StockAdjustGoodsGet(Request& r);
/// Books current minus counted as one posted gain/loss bill; {} when nothing differs.
Reply StockAdjustGoodsSave(Request& r);

}  // namespace httpsrv::vantoq::httppost::stock

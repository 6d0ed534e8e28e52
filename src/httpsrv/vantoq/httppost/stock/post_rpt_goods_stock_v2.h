#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The goods stock report: one row per goods with its warehouse and shop stock, unfolded into its
// colour x size stock from the run's detail table.
namespace httpsrv::vantoq::httppost::stock {

/// The paged report (a session is enough; cost with the report's own show_cost right).
Reply RptGoodsStockV2List(Request& r);
/// The colour x size stock of one goods of the caller's run.
Reply RptGoodsStockDetailV2Get(Request& r);
/// The filter menu (query contain_warehouse, contain_shop).
Reply RptGoodsStockFilterV2Get(Request& r);
/// The sort choices, footer and item widget (query contain_warehouse, contain_shop, app_id,
/// stock_type).
Reply RptGoodsStockUIV2Get(Request& r);

}  // namespace httpsrv::vantoq::httppost::stock

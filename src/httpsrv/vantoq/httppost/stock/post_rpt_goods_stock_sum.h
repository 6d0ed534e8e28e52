#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The stock summary: the current stock of the open goods in the open warehouses and shops the
// user may see, taken once into a run and regrouped by warehouse, shop, brand, category, second
// category, year and season or supplier.
namespace httpsrv::vantoq::httppost::stock {

/// The page: filter form and tab item layout from the uiconfig templates.
Reply RptGoodsStockSumTabListUI(Request& r);
/// One grouping (URL query `sum`) of a new run or of the caller's run `rpttag`.
Reply RptGoodsStockSumList(Request& r);

}  // namespace httpsrv::vantoq::httppost::stock

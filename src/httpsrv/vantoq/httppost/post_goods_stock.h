#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

/// Body of /goods_warehouse_stock.get.
struct GoodsWarehouseStockRequest {
    std::string WarehouseID;
    std::vector<std::string> GoodsIDs;
    int StockType = 0;  // 1: usable stock
    std::string AppID;
    std::string BillID;
    bool NonPerm = false;
};
void BindRecord(const zucommon::util::Json& value, GoodsWarehouseStockRequest& out);

/// /vantoq/goods_warehouse_stock.get: stock (or usable stock) of goods in a warehouse, one row
/// per goods, colour and size.
Reply GoodsWarehouseStockGet(Request& r);

}  // namespace httpsrv::vantoq::httppost

/*
 * Declares the request and the two handlers of the report on one goods' stock, in-transit stock
 * and sales. BindRecord fills the request that the list handler asks for through Bind; the filter
 * handler works from the report definition alone.
 */
#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::retail {

struct RptGoodsRetailsalesStockListRequest {
    std::string GoodsID;
    zucommon::util::JsonObject DateRange;
    // An empty list sets no limit on its field.
    std::vector<std::string> Warehouses;
    std::vector<std::string> Shops;
    std::vector<std::string> OpnModes;
    std::vector<std::string> ShopGroups;
    std::vector<std::string> Regions;
    std::vector<std::string> Provinces;
    std::vector<std::string> Cities;
};
void BindRecord(const zucommon::util::Json& value, RptGoodsRetailsalesStockListRequest& out);

/// The filter form of one goods' sales and stock (the list runs its own statements).
const services::ReportDef& RptGoodsRetailsalesStockDef();

Reply RptGoodsRetailsalesStockList(Request& r);
Reply RptGoodsRetailsalesStockFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/post_goods_overview.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

/// Body of /pfgoods.overview.sales.
struct PfGoodsOverviewSalesReq {
    std::string goods_id;  // required
    std::vector<std::string> warehouses;
    std::optional<zucommon::util::JsonObject> date_range;  // empty when absent
};
void BindRecord(const zucommon::util::Json& value, PfGoodsOverviewSalesReq& out);

/// /vantoq/pfgoods.overview.sales: net wholesale sales of the goods in a period and of all time,
/// their trend and colour x size, over the warehouses the user may see.
Reply PfGoodsOverviewSales(Request& r);

/// /vantoq/pfgoods.overview.sales.customer.detail: the wholesale customers that bought the goods,
/// paged on the report runner.
Reply PfGoodsOverviewSalesCustomerDetail(Request& r);

/// /vantoq/pfgoods.overview (body GoodsOverviewReq): the goods card with the stock of open warehouses and own
/// shops and the all-time wholesale figures.
Reply PfGoodsOverview(Request& r);

}  // namespace httpsrv::vantoq::httppost

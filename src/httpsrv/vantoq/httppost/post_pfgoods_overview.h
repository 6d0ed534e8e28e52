#pragma once

#include <string>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

/// Body of /pfgoods.overview.
struct PfGoodsOverviewReq {
    std::string id;  // required
    std::string perm_id;
};
void BindRecord(const zucommon::util::Json& value, PfGoodsOverviewReq& out);

/// /vantoq/pfgoods.overview.sales.customer.detail: the wholesale customers that bought the goods,
/// paged on the report runner.
Reply PfGoodsOverviewSalesCustomerDetail(Request& r);

/// /vantoq/pfgoods.overview: the goods card with the stock of open warehouses and own shops and
/// the all-time wholesale figures.
Reply PfGoodsOverview(Request& r);

}  // namespace httpsrv::vantoq::httppost

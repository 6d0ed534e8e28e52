#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

/// Body of /goods.prices.
struct GoodsPricesRequest {
    std::string From;  // the bill kind
    std::vector<zucommon::util::JsonObject> Detail;
    std::string Mode;
    std::string CustomerID;
};
void BindRecord(const zucommon::util::Json& value, GoodsPricesRequest& out);

/// /vantoq/goods.prices: the price that prefills each line of a bill being entered.
Reply GoodsPrices(Request& r);

}  // namespace httpsrv::vantoq::httppost

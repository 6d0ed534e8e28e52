#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::goods {

inline constexpr std::string_view kCheckPricesTitle = "价格不一致，可以点击刷新价格后重试";

/// Body of /check_customer_prices.list: the prices a client holds on the lines of a bill.
struct checkCustomerPricesListReq {
    std::string AppID;
    std::string BillID;
    std::string CustomerID;
    std::string PriceType;
    std::vector<zucommon::util::JsonObject> Prices;  // goods_id, price
};

void BindRecord(const zucommon::util::Json& value, checkCustomerPricesListReq& out);

/// The lines whose price differs from the one the server gives now, with the check's log line.
Reply CheckCustomerPricesList(Request& r);

}  // namespace httpsrv::vantoq::httppost::goods

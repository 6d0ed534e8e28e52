#pragma once

// The seven-day charts: the shops' retail takings and average discount and the wholesale outbound
// amount, one point per day or per day and shop (customer), a day without bills at 0.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

inline constexpr std::string_view kNotImplementedText = "暂未实现";

Reply RptSalesTrendGet(Request& r);
Reply RptSalesDiscountTrendGet(Request& r);
Reply RptSaleOutboundTrendGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

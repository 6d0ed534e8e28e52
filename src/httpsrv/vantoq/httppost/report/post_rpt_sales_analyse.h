#pragma once

// The retail sales of a period, in all or shop by shop, beside the previous period and the same
// period a year earlier.

#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

/// The client apps whose show_gross_profit right shows the cost; any other app shows none.
const std::vector<std::string_view>& SalesAnalyseCostApps();

Reply RptSalesAnalyseGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

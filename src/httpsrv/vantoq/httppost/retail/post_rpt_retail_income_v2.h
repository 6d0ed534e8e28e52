#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The retail income report: its columns follow the groupings of `extra.outitems`.
const services::ReportDef& RptRetailIncomeV2Def();
/// "-$-" + the grouping keys among `items` joined by "-$-" + "-$-"; empty without one.
std::string RetailIncomeGroupFields(const std::vector<std::string>& items);

Reply RptRetailIncomeV2List(Request& r);
Reply RptRetailIncomeFilterV2Get(Request& r);
Reply RptRetailIncomeUIV2Get(Request& r);
Reply RptRetailIncomeV2Output(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// Retail performance summed by shop, shop group or region (filter.sum_mode).
const services::ReportDef& RptShopRetailsalesPerfDef();

Reply RptShopRetailsalesPerfList(Request& r);
Reply RptShopRetailsalesPerfFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

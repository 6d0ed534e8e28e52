#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The retail bills, each row with the goods of its bill.
const services::ReportDef& RptRetailsalesBillDef();

Reply RptRetailsalesBillList(Request& r);
Reply RptRetailsalesBillFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

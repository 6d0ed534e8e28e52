#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The takings by bill type and payment method: the whole report as one page.
const services::ReportDef& RptRetailsalesReceiptDetailsDef();

Reply RptRetailsalesReceiptDetailsList(Request& r);
Reply RptRetailsalesReceiptDetailsFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

// The customer sales summary: list, filter form, row UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfSalesSumCustomerList(Request& r);
Reply RptPfSalesSumCustomerFilterGet(Request& r);
Reply RptPfSalesSumCustomerUIGet(Request& r);
Reply RptPfSalesSumCustomerOutput(Request& r);

/// Forgets the report's configuration from uiconfig/rpt_pfsalessum_customer.json (tests).
void ResetRptPfSalesSumCustomerUIConfigForTest();

}  // namespace httpsrv::vantoq::httppost::pf

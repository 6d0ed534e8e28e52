#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The customers without a delivery in the period.
const services::ReportDef& RptNonoutCustomerDef();
/// The row card (the same for every user).
std::string RptNonoutCustomerUI(const std::vector<std::string>& allowed);

Reply RptNonoutCustomerList(Request& r);
Reply RptNonoutCustomerFilterGet(Request& r);
Reply RptNonoutCustomerUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The SKC sell-through report.
const services::ReportDef& RptSkcShouqingDef();
/// The row card (the same for every user).
std::string RptSkcShouqingUI(const std::vector<std::string>& allowed);

Reply RptSkcShouqingList(Request& r);
Reply RptSkcShouqingFilterGet(Request& r);
Reply RptSkcShouqingUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

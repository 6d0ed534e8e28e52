#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// Sales-target achievement per shop.
const services::ReportDef& RptRetailZRXSZZDef();

/// A number column of the target and indicator reports; `styled` adds valueStyle "color":"primary".
services::RptFieldDef NumberColumn(std::string_view id, std::string_view title, int width, bool styled);
/// Their row UI: expanded, no audit texts, no footer, and the two detail-back keys false.
services::ReportUi DetailBackUi();

Reply RptRetailZRXSZZList(Request& r);
Reply RptRetailZRXSZZFilterGet(Request& r);
Reply RptRetailZRXSZZUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

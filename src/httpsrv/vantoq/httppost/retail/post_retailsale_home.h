#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The retail home page's filter form: the trend form with only the period.
const services::ReportDef& RetailsaleHomeFilterDef();

Reply RetailsaleHomeFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

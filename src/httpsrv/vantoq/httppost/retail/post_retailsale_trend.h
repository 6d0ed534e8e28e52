#pragma once

#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The shop and goods selectors of the trend and home forms, in their order.
std::vector<zucommon::model::FilterWidget> TrendSelectors();
/// The trend chart's filter form (period, days or months, shops and goods).
const services::ReportDef& RetailsaleTrendFilterDef();

Reply RetailsaleTrendFilterGet(Request& r);
/// Retail sales by day or month beside the same days a year earlier, over all sales and over VIP
/// sales, each with its two charts from uiconfig/retailsale_trend.json.
Reply RetailsaleTrendGet(Request& r);
/// Tests: forget the chart settings held, so the next request reads the file again.
void ForgetRetailsaleTrendChartsForTest();

}  // namespace httpsrv::vantoq::httppost::retail

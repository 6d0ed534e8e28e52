#pragma once

// The paged reports of the wholesale and purchase analyses, one entry each: the route's report
// definition for the paged protocol (services::ReportDef with `paged` on). A further report is one
// more entry of the table in paged_reports.cpp and a one-line handler.

#include <string_view>
#include <vector>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::report {

/// The receipt reports' refusal when the pay way dictionary is empty.
inline constexpr std::string_view kNoPaywayText = "没有设置付款方式";

/// Every entry of the table, in its order.
const std::vector<services::ReportDef>& PagedReports();
/// The entry whose list api name is `api_name` ("rpt_pf_profit_by_goods.list"); a name without an
/// entry is a programming error (std::out_of_range).
const services::ReportDef& PagedReport(std::string_view api_name);

}  // namespace httpsrv::vantoq::httppost::report

#pragma once

// The endpoints of a report declared as data (services::ReportDef), one line each:
//
//   Reply RptShopPerfList(Request& r) { return ReportList(r, kRptShopPerf()); }
//   Reply RptShopPerfFilterGet(Request& r) { return ReportFilter(r, kRptShopPerf()); }
//   Reply RptShopPerfUIGet(Request& r) { return ReportUI(r, kRptShopPerf()); }
//   Reply RptShopPerfOutput(Request& r) { return ReportOutput(r, kRptShopPerf()); }

#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq {

/// The URL query parameter `name` unescaped and split at commas (absent or empty: none); one that
/// does not unescape is errcode 400 ("无效的请求").
std::vector<std::string> QueryItems(Request& r, std::string_view name);

/// Binds RptQueryInput (errcode 400 with the decoder's text) and replies one page of the report
/// (services::RunReport) for the session's user.
Reply ReportList(Request& r, const services::ReportDef& def);
/// ReportList over a request the handler has bound (and checked) itself.
Reply ReportList(Request& r, const services::ReportDef& def, const zucommon::model::RptQueryInput& in);
/// The filter form less the widgets that the query parameter `extra` (a JSON object) holds; a value
/// that does not unescape counts as empty, one that is not a JSON object is errcode 400.
Reply ReportFilter(Request& r, const services::ReportDef& def);
/// ReportFilter for a form that needs no session (no selector under a right).
Reply ReportFilterOpen(Request& r, const services::ReportDef& def);
/// The row UI for the query parameter `outitems` (errcode 400 when it does not unescape).
Reply ReportUI(Request& r, const services::ReportDef& def);
/// The output-column chooser over the user's allowed ids.
Reply ReportOutput(Request& r, const services::ReportDef& def);

}  // namespace httpsrv::vantoq

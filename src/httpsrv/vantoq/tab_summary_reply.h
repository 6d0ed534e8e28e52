#pragma once

// The two endpoints of a summary tab report declared as data (services::TabSummaryDef):
//
//   Reply RptPurchaseSumList(Request& r) { return TabSummaryListReply(r, kRptPurchaseSum()); }
//   Reply RptPurchaseSumTabListUI(Request& r) { return TabSummaryUIReply(r, kRptPurchaseSum()); }
//
// The list's route is open: `sum` (and the report's tag rule) is checked before the session,
// which the list checks itself; the page's route is gated.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/tab_summary.h"

namespace httpsrv::vantoq {

/// Binds the body (errcode 400), checks `sum` (errcode 400 "无效参数<sum>"), then the session, and
/// replies the tab (services::TabSummaryList).
Reply TabSummaryListReply(Request& r, const services::TabSummaryDef& def);
/// The page rendered from the report's templates (services::TabSummaryPage).
Reply TabSummaryUIReply(Request& r, const services::TabSummaryDef& def);

}  // namespace httpsrv::vantoq

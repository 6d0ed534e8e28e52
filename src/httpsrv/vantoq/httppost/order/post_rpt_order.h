#pragma once

// The order-tracking report: ordered, picked, shipped and open quantities of sales orders, with
// its filter form, row UI and column chooser. A deployment may replace the column map, the
// default columns and the total columns with uiconfig/rpt_order.json, read once.

#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/httppost/order/server_list.h"
#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost::order {

inline constexpr std::string_view kRptOrderModule = "rpt_order";

/// The column map, output ids and sum fields in force.
struct RptOrderUIConfig {
    services::RptFieldMap columns;
    std::vector<std::string> outfields;
    SumFields sums;
};
/// rptOrderGetUIConfig: the built-in values or those of uiconfig/rpt_order.json, loaded on the
/// first call that succeeds and kept for the process. Throws Error while the file cannot be read.
const RptOrderUIConfig& rptOrderGetUIConfig();
/// Tests: forget the kept configuration.
void ResetRptOrderUIConfigForTest();

/// The output ids the user may choose: those in force, less the "_amount" columns without
/// rpt_order/show_amount.
std::vector<std::string> RptOrderGetRptOrderOutColumnIds(::common::dbutil::Session& db, std::string_view user_id);

Reply RptOrderList(Request& r);
Reply RptOrderFilterGet(Request& r);
Reply RptOrderUIGet(Request& r);
Reply RptOrderOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::order

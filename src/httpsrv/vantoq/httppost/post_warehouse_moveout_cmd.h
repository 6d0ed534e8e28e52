#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The transfer notice (ERP Applyout): one warehouse asked to send goods to another.
namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kNoticeLinesRequired = "单据明细不能为空";

/// The paged list of notices.
Reply WarehouseMoveOutCmdList(Request& r);
/// One notice with its lines (a session is enough).
Reply WarehouseMoveOutCmdGet(Request& r);
/// New notice; with state 1 audited at once.
Reply WarehouseMoveOutCmdAdd(Request& r);
/// Changes an unaudited notice.
Reply WarehouseMoveOutCmdSet(Request& r);
/// Deletes an unaudited notice with its lines.
Reply WarehouseMoveOutCmdDel(Request& r);
/// Audits a notice: it moves no stock.
Reply WarehouseMoveOutCmdState(Request& r);
/// The print data of one bill rendered from its print template (a session is enough).
Reply WarehouseMoveOutCmdPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

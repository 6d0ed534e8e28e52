#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The transfer-in (ERP PuReceipt of Type 2): the receiving warehouse books goods in.
namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kMoveOutTakenPrefix = "此调出单已经被调入单[";
inline constexpr std::string_view kMoveOutTakenSuffix = "]引用，不能被重复引用";

/// The paged list of transfer-ins.
Reply WarehouseMoveInList(Request& r);
/// One transfer-in with its lines (a session is enough).
Reply WarehouseMoveInGet(Request& r);
/// New transfer-in; with state 1 audited at once, its stock booked in.
Reply WarehouseMoveInAdd(Request& r);
/// Changes an unaudited transfer-in.
Reply WarehouseMoveInSet(Request& r);
/// Deletes an unaudited transfer-in with its lines.
Reply WarehouseMoveInDel(Request& r);
/// Audits a transfer-in: stock in at its warehouse, its goods labels there.
Reply WarehouseMoveInState(Request& r);
/// The print data of one bill rendered from its print template (a session is enough).
Reply WarehouseMoveInPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

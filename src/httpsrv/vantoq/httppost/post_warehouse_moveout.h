#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The transfer-out (ERP Delivery of Type 3): the sending warehouse books goods out to another.
namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kTransferOutRequired = "调出仓库不能为空";
inline constexpr std::string_view kTransferInRequired = "调入仓库不能为空";
inline constexpr std::string_view kTransferLinesRequired = "出货明细不能为空";
inline constexpr std::string_view kNoAutoMoveInWithLabels = "启用唯一码时仓库调出单不能自动生成调入单";

/// The paged list; amounts only with rule show_amount of warehouse_moveout_list.
Reply WarehouseMoveOutList(Request& r);
/// One transfer-out with its lines (a session is enough).
Reply WarehouseMoveOutGet(Request& r);
/// New transfer-out; with state 1 audited at once, its stock booked out.
Reply WarehouseMoveOutAdd(Request& r);
/// Changes an unaudited transfer-out.
Reply WarehouseMoveOutSet(Request& r);
/// Deletes an unaudited transfer-out with its lines.
Reply WarehouseMoveOutDel(Request& r);
/// Audits a transfer-out; with the option on, also receives it at the receiving warehouse.
Reply WarehouseMoveOutState(Request& r);
/// The print data of one bill rendered from its print template (a session is enough).
Reply WarehouseMoveOutPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

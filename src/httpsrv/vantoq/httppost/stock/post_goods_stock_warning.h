#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The stock warnings: the stock of the shops and warehouses the user may see against the limits
// of StockAlertSetting, built into a report run, summed by place and read back by place.
namespace httpsrv::vantoq::httppost::stock {

inline constexpr std::string_view kWarningRunGone = "报表数据已经不存在，请重新查询";

/// A new warning run of `item_type` (0/2 warehouses below/above, 1/3 shops below/above); one row
/// per place; the caller's previous run of `rpttag` goes.
Reply GoodsStockWarningList(Request& r);
/// The warnings of one place of the caller's run `rpttag`.
Reply GoodsStockWarningDetail(Request& r);

}  // namespace httpsrv::vantoq::httppost::stock

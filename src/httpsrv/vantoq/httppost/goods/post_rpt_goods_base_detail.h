#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::goods {

inline constexpr std::string_view kPermRptGoodsBaseDetail = "rpt_goods_base_detail";

/// /vantoq/rpt_goods_base_detail.get: one goods with its prices, attributes, shop receipt dates and
/// pictures; the cost price and the supplier only for users granted show_cost and show_supplier.
Reply RptGoodsBaseDetailGet(Request& r);
/// /vantoq/rpt_goods_base_detail_ui.get: the card's layout, its buttons and rows by the user's rules.
Reply RptGoodsBaseDetailUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::goods

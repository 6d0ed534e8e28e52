#pragma once

// Operations on an audited sales order: its open quantities, the posted bills that carry it out
// (distribution bill, return notice, shop move-out notice, transfer-out and transfer-in), the
// order prices pushed into those bills, the delivery dates and the delivery-address block.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::order {

inline constexpr std::string_view kOpOrderNotFoundText = "单据不存在";
inline constexpr std::string_view kOpOrderNotAuditedText = "单据未审核";
inline constexpr std::string_view kOpOrderModeChangedText = "订单订货方式已经修改";
/// The order mode whose follow-up bills carry no prices.
inline constexpr std::string_view kSampleOrderMode = "铺样单";
/// The remark of bills created from an order, and of the shop bills that follow a notice.
inline constexpr std::string_view kFromOrderRemark = "由销售订单生成";
inline constexpr std::string_view kFromNoticeRemark = "由销售订单调出通知生成";

Reply SaleorderOpGet(Request& r);
Reply SaleorderOpAdd(Request& r);
Reply SaleorderOpToSale(Request& r);
Reply SaleorderOpChrecycledate(Request& r);
Reply SaleorderOpUpdateaddress(Request& r);

}  // namespace httpsrv::vantoq::httppost::order

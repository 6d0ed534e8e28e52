#pragma once

// The sales order (ERP Orders, OrderGoods, OrderDetail): save, read, delete, audit, finish and
// the list. The bodies take the permission module: the `order` routes pass "order", the
// `saleorder` routes of this package pass "saleorder"; nothing else depends on it.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost::order {

inline constexpr std::string_view kOrderModule = "order";
/// The amount right of the order list.
inline constexpr std::string_view kOrderListPerm = "order_list";

inline constexpr std::string_view kOrderCustomerEmptyText = "客户不能为空";
inline constexpr std::string_view kOrderDetailEmptyText = "明细不能为空";
inline constexpr std::string_view kOrderNotAuditedText = "单据未审核";
/// The order type of an order saved without one.
inline constexpr std::string_view kOrderDefaultType = "补货";

// Bodies shared by both route families.
Reply OrderAddBase(Request& r, std::string_view module_id);
Reply OrderSetBase(Request& r, std::string_view module_id);
Reply OrderGetBase(Request& r, std::string_view module_id);
Reply OrderDelBase(Request& r, std::string_view module_id);
Reply OrderStateBase(Request& r, std::string_view module_id);
Reply OrderFinishBase(Request& r, std::string_view module_id);
/// The print data of an order; the module id changes nothing (setting and templates of "order").
Reply OrderPrintDataBase(Request& r, std::string_view module_id);

Reply OrderAdd(Request& r);
Reply OrderSet(Request& r);
Reply OrderGet(Request& r);
Reply OrderDel(Request& r);
Reply OrderState(Request& r);
Reply OrderFinish(Request& r);
Reply OrderList(Request& r);
Reply OrderPrintData(Request& r);

/// OrderUpdateDiscount: OrderGoods.Discount of the order = UnitPrice / the goods' tag price of
/// the customer's price type, decimal(18,4), 0 when either is 0 or NULL. Runs on the save's
/// transaction; Error "客户[<id>]不存在" for a customer the ERP lacks.
void OrderUpdateDiscount(::common::dbutil::Session& db, std::string_view order_id,
                         std::string_view customer_id);

}  // namespace httpsrv::vantoq::httppost::order

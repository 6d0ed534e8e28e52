#pragma once

// The sale distribution (picking) bill, ERP Sorting: list, add, set, delete, audit, finish,
// cancel, price change, print data and the print counter. Both path families
// (/sale_distribute.* and /company_sale_distribute.*) run these handlers.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kSaleDistributeModuleName = "配货单";
inline constexpr std::string_view kSaleDistributeAuditedSetText = "配货单已经审核过了，不能被修改";
inline constexpr std::string_view kSaleDistributeAuditedDelText = "配货单已经审核过了，不能被删除";
inline constexpr std::string_view kSaleDistributeAuditedStateText = "配货单已经审核过了，不能重复审核";
inline constexpr std::string_view kNoUnauditText = "未实现反审核功能";
inline constexpr std::string_view kBadStateText = "无效的state参数";
inline constexpr std::string_view kNoWarehouseText = "出货仓库不能为空";
inline constexpr std::string_view kNoCustomerText = "收货客户不能为空";
inline constexpr std::string_view kNoDetailText = "出货明细不能为空";

Reply SaleDistributeList(Request& r);
Reply SaleDistributeAdd(Request& r);
Reply SaleDistributeSet(Request& r);
Reply SaleDistributeDel(Request& r);
Reply SaleDistributeState(Request& r);
Reply SaleDistributeFinish(Request& r);
Reply SaleDistributeCancel(Request& r);
Reply SaleDistributeChangePrice(Request& r);
Reply SaleDistributePrintData(Request& r);
Reply SaleDistributePrint(Request& r);

/// SaleDistributeUpdateDiscount: the Discount of every goods line of the bill, the line's unit
/// price over the goods' price in the column the customer's BalancePriceType selects (DpPrice2 ..
/// DpPrice12, else UnitPrice), 0 when either is 0; lines of goods without a Goods row keep theirs.
/// Error "客户[id]不存在" for a customer the ERP lacks. Runs on the caller's transaction.
void SaleDistributeUpdateDiscount(::common::dbutil::Session& db, std::string_view bill_id,
                                  std::string_view customer_id);

}  // namespace httpsrv::vantoq::httppost

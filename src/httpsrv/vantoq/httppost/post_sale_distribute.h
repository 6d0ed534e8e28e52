#pragma once

// The sale distribution (picking) bill, ERP Sorting: list, add, set, delete, audit, finish,
// cancel, price change, print data and the print counter. Both path families
// (/sale_distribute.* and /company_sale_distribute.*) run these handlers.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kSaleDistributeModuleName = "配货单";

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

}  // namespace httpsrv::vantoq::httppost

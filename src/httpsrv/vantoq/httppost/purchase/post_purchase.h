#pragma once

// The purchase order (ERP Purchase, PurchaseGoods, PurchaseDetail) under the permission module
// "purchase": read, save, delete, audit, finish and print. An order moves no stock and no money.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::purchase {

inline constexpr std::string_view kPurchaseModule = "purchase";
/// The print setting and templates of the order.
inline constexpr std::string_view kPurchasePrintKind = "purchase";

/// The first-generation list of the orders (arguments on every page, amounts by purchase_list).
Reply PurchaseList(Request& r);
Reply PurchaseGet(Request& r);
Reply PurchaseAdd(Request& r);
Reply PurchaseSet(Request& r);
Reply PurchaseDel(Request& r);
Reply PurchaseState(Request& r);
Reply PurchaseFinish(Request& r);
Reply PurchasePrintData(Request& r);

// The second-generation list: a grid report whose columns the amount right cuts.
Reply PurchaseV2List(Request& r);
Reply PurchaseFilterV2Get(Request& r);
Reply PurchaseUIV2Get(Request& r);
Reply PurchaseV2Output(Request& r);
/// The detail descriptor of a row: none (null).
Reply PurchaseDetailUIV2Get(Request& r);

}  // namespace httpsrv::vantoq::httppost::purchase

#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The purchase summary: audited purchase receipts and returns of warehouses and shops summed by
// supplier and goods into a run, regrouped by supplier, goods, brand, category or year and season.
namespace httpsrv::vantoq::httppost::purchase {

/// The page: filter form and tab item layout from the uiconfig templates.
Reply RptPurchaseSumTabListUI(Request& r);
/// One tab (URL query `sum`) of a new run or of the caller's run `rpttag`.
Reply RptPurchaseSumList(Request& r);

}  // namespace httpsrv::vantoq::httppost::purchase

#pragma once

// The receipt summary: audited customer receipts of a period summed into a run by customer and pay
// way, regrouped by pay way, customer or the customer's salesman.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::finance {

/// The page: filter form and tab item layout from the uiconfig templates.
Reply RptReceiptSumTabListUI(Request& r);
/// One tab (URL query `sum`) of a new run or of the caller's run `rpttag`.
Reply RptReceiptSumList(Request& r);

}  // namespace httpsrv::vantoq::httppost::finance

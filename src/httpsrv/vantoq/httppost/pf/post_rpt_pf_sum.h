#pragma once

// The wholesale summary: audited deliveries to and returns from franchise, wholesale and agency
// customers summed into a run by customer and goods, regrouped by customer, the customer's
// salesman, supplier, goods, brand, category, second category or year and season.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

/// The page: filter form and tab item layout from the uiconfig templates.
Reply RptPfSumTabListUI(Request& r);
/// One tab (URL query `sum`) of a new run or of the caller's run `rpttag`.
Reply RptPfSumList(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

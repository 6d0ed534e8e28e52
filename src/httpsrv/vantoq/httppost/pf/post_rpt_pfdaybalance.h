#pragma once

// The wholesale day balance: over a period, what went out to and came back from the wholesale
// and the walk-in customers, what was received by payment method, and how many bills of each
// kind the warehouses posted; three small tables the client draws cell by cell.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfDayBalanceList(Request& r);
Reply RptPfDayBalanceFilterGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

#pragma once

// The combined lists over the wholesale bill kinds: the bills themselves (sale outbound,
// distribution, customer return, receipt, receivable fee) and their goods lines by size.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kWholesaleBillModule = "wholesale_bill";

Reply WholesaleBillList(Request& r);
Reply WholesaleBillByGoodsList(Request& r);

}  // namespace httpsrv::vantoq::httppost

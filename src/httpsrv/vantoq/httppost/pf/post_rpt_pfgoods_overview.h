#pragma once

// The goods overview: active goods of the user's brands with their stock and net wholesale sales.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptPfGoodsOverviewList(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

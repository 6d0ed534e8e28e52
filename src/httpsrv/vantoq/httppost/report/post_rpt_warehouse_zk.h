#pragma once

// The warehouse stock card of one goods (paged grid report) and its card layout.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptWarehouseZkList(Request& r);
Reply RptWarehouseZkUIGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

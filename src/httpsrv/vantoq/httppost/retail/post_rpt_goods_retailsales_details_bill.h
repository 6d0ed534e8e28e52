#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::retail {

/// The retail bill lines of one goods of a detail run, by bill, colour and size.
Reply RptGoodsRetailsalesDetailsBillGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

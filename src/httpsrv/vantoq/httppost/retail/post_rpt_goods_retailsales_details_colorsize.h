#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::retail {

/// Sold and returned quantities of one goods of a detail run, by colour and size.
Reply RptGoodsRetailsalesDetailsColorSizeGet(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

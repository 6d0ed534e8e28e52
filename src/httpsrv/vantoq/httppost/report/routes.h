#pragma once

#include "httpsrv/route_table.h"

namespace httpsrv::vantoq::httppost::report {

/// The route map of this package: path (without "/vantoq") → handler.
const RouteList& Routes();

}  // namespace httpsrv::vantoq::httppost::report

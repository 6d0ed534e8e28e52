#pragma once

#include "httpsrv/route_table.h"

namespace httpsrv::openapi {

/// The open-API table: path (without "/openapi") → handler.
const RouteList& Routes();

}  // namespace httpsrv::openapi

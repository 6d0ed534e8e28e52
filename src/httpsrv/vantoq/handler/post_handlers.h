#pragma once

#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/route_table.h"

namespace httpsrv::vantoq::handler {

/// The main table as declared: path (without "/vantoq") → handler.
const RouteList& MainRoutes();

/// The admin table (without "/admin"); it holds no path.
const RouteList& AdminRoutes();

/// PostHandlers: the main table joined with the package maps, map by map in the
/// order common, basic, retail, stock, purchase, finance, pf, order, goods,
/// report, custom; a path already present takes the handler of the later map.
RouteMap PostHandlers();

/// Every POST table that serving joins under its prefix: the joined main table,
/// the open-API table and the admin table.
PostTables AllPostTables();

/// What a new database connection runs before it serves: the first statements of the requests
/// that come most often (the session check's user read, the working-hours read of every gated
/// request), each for a user id no user has, so that their plans and the catalog rows they
/// touch are in place when a request first needs them.
std::vector<common::dbutil::Statement> ConnectionWarmUp();

}  // namespace httpsrv::vantoq::handler

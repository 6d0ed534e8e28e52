#pragma once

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

}  // namespace httpsrv::vantoq::handler

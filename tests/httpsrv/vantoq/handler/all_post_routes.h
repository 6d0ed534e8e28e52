#pragma once

// The joined route table of the main API, built once per test program: the handler tests post
// to its paths as the router would.

#include "httpsrv/vantoq/handler/post_handlers.h"

namespace testsupport {

inline const httpsrv::RouteMap& AllPostRoutes() {
    static const httpsrv::RouteMap routes = httpsrv::vantoq::handler::PostHandlers();
    return routes;
}

}  // namespace testsupport

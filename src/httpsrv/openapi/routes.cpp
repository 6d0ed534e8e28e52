#include "httpsrv/openapi/routes.h"

namespace httpsrv::openapi {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::openapi

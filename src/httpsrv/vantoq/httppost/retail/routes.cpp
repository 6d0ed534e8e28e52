#include "httpsrv/vantoq/httppost/retail/routes.h"

namespace httpsrv::vantoq::httppost::retail {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::retail

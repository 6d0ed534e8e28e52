#include "httpsrv/vantoq/httppost/custom/routes.h"

namespace httpsrv::vantoq::httppost::custom {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::custom

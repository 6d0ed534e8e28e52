#include "httpsrv/vantoq/httppost/pf/routes.h"

namespace httpsrv::vantoq::httppost::pf {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::pf

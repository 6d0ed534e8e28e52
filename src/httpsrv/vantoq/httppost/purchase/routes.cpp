#include "httpsrv/vantoq/httppost/purchase/routes.h"

namespace httpsrv::vantoq::httppost::purchase {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::purchase

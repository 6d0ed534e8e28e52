#include "httpsrv/vantoq/httppost/order/routes.h"

namespace httpsrv::vantoq::httppost::order {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::order

#include "httpsrv/vantoq/httppost/stock/routes.h"

namespace httpsrv::vantoq::httppost::stock {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::stock

#include "httpsrv/vantoq/httppost/goods/routes.h"

namespace httpsrv::vantoq::httppost::goods {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::goods

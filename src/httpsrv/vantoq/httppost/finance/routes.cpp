#include "httpsrv/vantoq/httppost/finance/routes.h"

namespace httpsrv::vantoq::httppost::finance {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::finance

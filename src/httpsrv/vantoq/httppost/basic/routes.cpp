#include "httpsrv/vantoq/httppost/basic/routes.h"

namespace httpsrv::vantoq::httppost::basic {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::basic

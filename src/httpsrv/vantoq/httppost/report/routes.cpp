#include "httpsrv/vantoq/httppost/report/routes.h"

namespace httpsrv::vantoq::httppost::report {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::report

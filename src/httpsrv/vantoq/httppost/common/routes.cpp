#include "httpsrv/vantoq/httppost/common/routes.h"

namespace httpsrv::vantoq::httppost::common {

const RouteList& Routes() {
    static const RouteList routes = {};
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::common

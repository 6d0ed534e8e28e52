#include "httpsrv/vantoq/httppost/common/routes.h"

#include "httpsrv/vantoq/httppost/common/post_rpt_table.h"

namespace httpsrv::vantoq::httppost::common {

const RouteList& Routes() {
    static const RouteList routes = {
        {"/rpt_table.dispose", RptTableDispose},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::common

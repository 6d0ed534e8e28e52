#include "httpsrv/vantoq/httppost/retail/routes.h"

#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_perf.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::retail {

const RouteList& Routes() {
    static const RouteList routes = {
        // the retail reports
        {"/rpt_shop_perf.list", Gated<RptShopPerfList>},
        {"/rpt_shop_perf_filter.get", Gated<RptShopPerfFilterGet>},
        {"/rpt_shop_perf_ui.get", Gated<RptShopPerfUIGet>},
        {"/rpt_shop_perf.output", Gated<RptShopPerfOutput>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::retail

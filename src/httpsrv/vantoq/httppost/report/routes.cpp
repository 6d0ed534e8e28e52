/*
 * Maps the stock card's two paths to their handlers, each wrapped in Gated, in a table built once
 * on first use.
 */
#include "httpsrv/vantoq/httppost/report/routes.h"

#include "httpsrv/vantoq/httppost/report/post_rpt_warehouse_zk.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::report {

const RouteList& Routes() {
    static const RouteList routes = {
        {"/rpt_warehouse_zk.list", Gated<RptWarehouseZkList>},
        {"/rpt_warehouse_zk_ui.get", Gated<RptWarehouseZkUIGet>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::report

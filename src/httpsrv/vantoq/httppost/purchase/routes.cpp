#include "httpsrv/vantoq/httppost/purchase/routes.h"

#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_sum.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::purchase {

const RouteList& Routes() {
    static const RouteList routes = {
        // The summary list checks `sum` before the session, then the session itself.
        {"/rpt_purchase_sum.tab.list.ui", Gated<RptPurchaseSumTabListUI>},
        {"/rpt_purchase_sum.list", Open<RptPurchaseSumList>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::purchase

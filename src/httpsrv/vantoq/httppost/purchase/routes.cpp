#include "httpsrv/vantoq/httppost/purchase/routes.h"

#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::purchase {

const RouteList& Routes() {
    static const RouteList routes = {
        // the purchase order, its lists and reports
        {"/purchase.list", Gated<PurchaseList>},     {"/purchase.get", GatedOrSigned<PurchaseGet>},
        {"/purchase.add", Gated<PurchaseAdd>},       {"/purchase.set", Gated<PurchaseSet>},
        {"/purchase.del", Gated<PurchaseDel>},       {"/purchase.state", Gated<PurchaseState>},
        {"/purchase.finish", Gated<PurchaseFinish>}, {"/purchase.print_data", Gated<PurchasePrintData>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::purchase

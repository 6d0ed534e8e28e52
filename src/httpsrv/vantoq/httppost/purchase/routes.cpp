#include "httpsrv/vantoq/httppost/purchase/routes.h"

#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::purchase {

const RouteList& Routes() {
    // clang-format off
    static const RouteList routes = {
        // the purchase order, its lists and reports
        {"/purchase.list", Gated<PurchaseList>},
        {"/purchase.get", GatedOrSigned<PurchaseGet>},
        {"/purchase.add", Gated<PurchaseAdd>},
        {"/purchase.set", Gated<PurchaseSet>},
        {"/purchase.del", Gated<PurchaseDel>},
        {"/purchase.state", Gated<PurchaseState>},
        {"/purchase.finish", Gated<PurchaseFinish>},
        {"/purchase.print_data", Gated<PurchasePrintData>},
        {"/purchase_v2.list", Gated<PurchaseV2List>},
        {"/purchase_filter_v2.get", Gated<PurchaseFilterV2Get>},
        {"/purchase_ui_v2.get", Gated<PurchaseUIV2Get>},
        {"/purchase_v2.output", Gated<PurchaseV2Output>},
        {"/purchase_detail_ui_v2.get", Gated<PurchaseDetailUIV2Get>},
    };
    // clang-format on
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::purchase

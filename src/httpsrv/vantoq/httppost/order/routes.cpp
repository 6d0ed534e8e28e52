#include "httpsrv/vantoq/httppost/order/routes.h"

#include "httpsrv/vantoq/httppost/order/post_saleorder_op.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::order {

const RouteList& Routes() {
    static const RouteList routes = {
        // operations on an audited sales order
        {"/saleorder.op.get", Gated<SaleorderOpGet>},
        {"/saleorder.op.add", Gated<SaleorderOpAdd>},
        {"/saleorder.op.tosale", Gated<SaleorderOpToSale>},
        {"/saleorder.op.chrecycledate", Gated<SaleorderOpChrecycledate>},
        {"/saleorder.op.updateaddress", Gated<SaleorderOpUpdateaddress>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::order

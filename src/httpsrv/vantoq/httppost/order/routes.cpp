/*
 * Binds the request paths of the order-tracking report, the sales order list and the operations on
 * an audited order to their handlers. A request path leads through an access wrapper, Gated or
 * GatedOrSigned, into a handler from one of the three included post_ headers. The table holds no
 * state beyond itself and is built on first use.
 */
#include "httpsrv/vantoq/httppost/order/routes.h"

#include "httpsrv/vantoq/httppost/order/post_rpt_order.h"
#include "httpsrv/vantoq/httppost/order/post_saleorder.h"
#include "httpsrv/vantoq/httppost/order/post_saleorder_op.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::order {

// The list is a function-local static, so it is filled once on the first call and the returned
// reference stays valid for later callers.
const RouteList& Routes() {
    // /saleorder.get alone goes through GatedOrSigned; a new path should take Gated unless it
    // needs that second way in.
    static const RouteList routes = {
        // the order-tracking report
        {"/rpt_order.list", Gated<RptOrderList>},
        {"/rpt_order_filter.get", Gated<RptOrderFilterGet>},
        {"/rpt_order_ui.get", Gated<RptOrderUIGet>},
        {"/rpt_order.output", Gated<RptOrderOutput>},
        // the saleorder list, its filter form, row UI and column chooser, and the bill operations
        {"/saleorder.list", Gated<SaleorderList>},
        {"/saleorder_filter.get", Gated<SaleorderFilterGet>},
        {"/saleorder_ui.get", Gated<SaleorderUIGet>},
        {"/saleorder.output", Gated<SaleorderOutput>},
        {"/saleorder.get", GatedOrSigned<SaleorderGet>},
        {"/saleorder.add", Gated<SaleorderAdd>},
        {"/saleorder.set", Gated<SaleorderSet>},
        {"/saleorder.del", Gated<SaleorderDel>},
        {"/saleorder.state", Gated<SaleorderState>},
        {"/saleorder.finish", Gated<SaleorderFinish>},
        {"/saleorder.print_data", Gated<SaleorderPrintData>},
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

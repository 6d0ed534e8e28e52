/*
 * Maps the request paths of the purchase module to their handlers. Each entry pairs a path with a
 * handler wrapped in a template that stands for the way access is checked, so one line settles
 * both where a request goes and how it is admitted. Report paths come in groups of list, filter,
 * UI and output that lead to handlers sharing one report definition.
 */
#include "httpsrv/vantoq/httppost/purchase/routes.h"

#include "httpsrv/vantoq/httppost/purchase/post_purchase.h"
#include "httpsrv/vantoq/httppost/purchase/post_purchase_return_batch.h"
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_detail.h"
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_sum.h"
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_track.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::purchase {

// The table is built on the first call and returned by reference from then on. Nearly all entries
// use Gated; /purchase.get uses GatedOrSigned, and /rpt_purchase_sum.list uses Open because its
// handler does the session check itself, after looking at `sum`. Moving another path to Open would
// require its handler to do the same. The handler is a template argument, so it has to be a
// function declared in one of the headers included above, and a new one is not served from this
// table until it has a line here.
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
        {"/purchase_return_batch.add", Gated<PurchaseReturnBatchAdd>},
        {"/rpt_purchase_inbound.list", Gated<RptPurchaseInboundList>},
        {"/rpt_purchase_inbound_filter.get", Gated<RptPurchaseInboundFilterGet>},
        {"/rpt_purchase_inbound_ui.get", Gated<RptPurchaseInboundUIGet>},
        {"/rpt_purchase_inbound.output", Gated<RptPurchaseInboundOutput>},
        {"/rpt_purchase_order.list", Gated<RptPurchaseOrderList>},
        {"/rpt_purchase_order_filter.get", Gated<RptPurchaseOrderFilterGet>},
        {"/rpt_purchase_order_ui.get", Gated<RptPurchaseOrderUIGet>},
        {"/rpt_purchase_order.output", Gated<RptPurchaseOrderOutput>},
        {"/rpt_purchase_outbound_return.list", Gated<RptPurchaseOutboundReturnList>},
        {"/rpt_purchase_outbound_return_filter.get", Gated<RptPurchaseOutboundReturnFilterGet>},
        {"/rpt_purchase_outbound_return_ui.get", Gated<RptPurchaseOutboundReturnUIGet>},
        {"/rpt_purchase_outbound_return.output", Gated<RptPurchaseOutboundReturnOutput>},
        {"/rpt_purchase_track.list", Gated<RptPurchaseTrackList>},
        {"/rpt_purchase_track_filter.get", Gated<RptPurchaseTrackFilterGet>},
        {"/rpt_purchase_track_ui.get", Gated<RptPurchaseTrackUIGet>},
        {"/rpt_purchase_track.output", Gated<RptPurchaseTrackOutput>},
        {"/rpt_one_goods_purch_detail.list", Gated<RptOneGoodsPurchDetailList>},
        // The summary list checks `sum` before the session, then the session itself.
        {"/rpt_purchase_sum.tab.list.ui", Gated<RptPurchaseSumTabListUI>},
        {"/rpt_purchase_sum.list", Open<RptPurchaseSumList>},
    };
    // clang-format on
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::purchase

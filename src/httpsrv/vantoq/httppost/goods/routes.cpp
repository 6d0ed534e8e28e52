/*
 * Maps the goods paths to their handlers, each wrapped in Gated; the table is a function-local
 * static, built on the first call and returned by reference from then on.
 */
#include "httpsrv/vantoq/httppost/goods/routes.h"

#include "httpsrv/vantoq/httppost/goods/post_bill_goods_detail.h"
#include "httpsrv/vantoq/httppost/goods/post_rpt_goods_base_detail.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::goods {

const RouteList& Routes() {
    static const RouteList routes = {
        // goods of a receipt or return bill, goods detail card
        {"/bill_goods_detail.get", Gated<BillGoodsDetailGet>},
        {"/rpt_goods_base_detail.get", Gated<RptGoodsBaseDetailGet>},
        {"/rpt_goods_base_detail_ui.get", Gated<RptGoodsBaseDetailUIGet>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::goods

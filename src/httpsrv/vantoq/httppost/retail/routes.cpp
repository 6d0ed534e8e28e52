#include "httpsrv/vantoq/httppost/retail/routes.h"

#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_bill.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_colorsize.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_rank.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_retailsales_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_skc_shouqing.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::retail {

const RouteList& Routes() {
    static const RouteList routes = {
        // the retail reports
        {"/rpt_shop_perf.list", Gated<RptShopPerfList>},
        {"/rpt_shop_perf_filter.get", Gated<RptShopPerfFilterGet>},
        {"/rpt_shop_perf_ui.get", Gated<RptShopPerfUIGet>},
        {"/rpt_shop_perf.output", Gated<RptShopPerfOutput>},
        {"/rpt_shop_retailsales_perf.list", Gated<RptShopRetailsalesPerfList>},
        {"/rpt_shop_retailsales_perf_filter.get", Gated<RptShopRetailsalesPerfFilterGet>},
        {"/rpt_goods_retailsales_details.list", Gated<RptGoodsRetailsalesDetailsList>},
        {"/rpt_goods_retailsales_details_filter.get", Gated<RptGoodsRetailsalesDetailsFilterGet>},
        {"/rpt_goods_retailsales_details_ui.get", Gated<RptGoodsRetailsalesDetailsUIGet>},
        {"/rpt_goods_retailsales_details_bill.get", Gated<RptGoodsRetailsalesDetailsBillGet>},
        {"/rpt_goods_retailsales_details_colorsize.get", Gated<RptGoodsRetailsalesDetailsColorSizeGet>},
        {"/rpt_goods_retailsales_rank.list", Gated<RptGoodsRetailsalesRankList>},
        {"/rpt_goods_retailsales_rank_filter.get", Gated<RptGoodsRetailsalesRankFilterGet>},
        {"/rpt_goods_retailsales_rank_ui.get", Gated<RptGoodsRetailsalesRankUIGet>},
        {"/rpt_goods_retailsales_rank.output", Gated<RptGoodsRetailsalesRankOutput>},
        {"/rpt_skc_shouqing.list", Gated<RptSkcShouqingList>},
        {"/rpt_skc_shouqing_filter.get", Gated<RptSkcShouqingFilterGet>},
        {"/rpt_skc_shouqing_ui.get", Gated<RptSkcShouqingUIGet>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::retail

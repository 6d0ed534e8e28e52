/*
 * Maps the request paths of the wholesale reports to their handler functions. Each entry pairs a
 * path with a handler wrapped in Gated or Open, and the handler is a template argument, so a
 * renamed or missing one fails the build rather than a request. Gated is the rule here; the two
 * Open entries are handlers that make checks of their own first and then check the session
 * themselves. A full report takes four paths, ending in .list, _filter.get, _ui.get and .output;
 * some offer fewer, such as rpt_pfgoods_overview with its list alone.
 */
#include "httpsrv/vantoq/httppost/pf/routes.h"

#include "httpsrv/vantoq/httppost/pf/post_rpt_goods_pf_rank.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pf_sum.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_impression.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfcustomer_return_data.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfdaybalance.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfgoods_overview.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalesdetail_goods.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_customer.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfsalessum_goods.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute_track.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_outbound.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::pf {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. A new report needs its header included above and one entry per path; a handler that
// is declared but not entered is not reached through this table. The wrapper decides the order of
// refusals: rpt_pf_sum.list under Open can refuse a bad `sum` before it looks at the session, and
// moving it to Gated would let the session refusal come first. A handler without a session check
// of its own must therefore not be entered with Open.
const RouteList& Routes() {
    // clang-format off
    static const RouteList routes = {
        // the wholesale line reports
        {"/rpt_sale_outbound.list", Gated<RptSaleOutboundList>},
        {"/rpt_sale_outbound_filter.get", Gated<RptSaleOutboundFilterGet>},
        {"/rpt_sale_outbound_ui.get", Gated<RptSaleOutboundUIGet>},
        {"/rpt_sale_outbound.output", Gated<RptSaleOutboundOutput>},
        {"/rpt_sale_inbound_return.list", Gated<RptSaleInboundReturnList>},
        {"/rpt_sale_inbound_return_filter.get", Gated<RptSaleInboundReturnFilterGet>},
        {"/rpt_sale_inbound_return_ui.get", Gated<RptSaleInboundReturnUIGet>},
        {"/rpt_sale_inbound_return.output", Gated<RptSaleInboundReturnOutput>},
        {"/rpt_sale_distribute.list", Gated<RptSaleDistributeList>},
        {"/rpt_sale_distribute_filter.get", Gated<RptSaleDistributeFilterGet>},
        {"/rpt_sale_distribute_ui.get", Gated<RptSaleDistributeUIGet>},
        {"/rpt_sale_distribute.output", Gated<RptSaleDistributeOutput>},
        {"/rpt_sale_distribute_track.list", Gated<RptSaleDistributeTrackList>},
        {"/rpt_sale_distribute_track_filter.get", Gated<RptSaleDistributeTrackFilterGet>},
        {"/rpt_sale_distribute_track_ui.get", Gated<RptSaleDistributeTrackUIGet>},
        {"/rpt_sale_distribute_track.output", Gated<RptSaleDistributeTrackOutput>},
        // the wholesale sales grids
        {"/rpt_pfsalesdetail_goods.list", Gated<RptPfSalesDetailGoodsList>},
        {"/rpt_pfsalesdetail_goods_filter.get", Gated<RptPfSalesDetailGoodsFilterGet>},
        {"/rpt_pfsalesdetail_goods_ui.get", Gated<RptPfSalesDetailGoodsUIGet>},
        {"/rpt_pfsalesdetail_goods.output", Gated<RptPfSalesDetailGoodsOutput>},
        {"/rpt_pfsalessum_customer.list", Gated<RptPfSalesSumCustomerList>},
        {"/rpt_pfsalessum_customer_filter.get", Gated<RptPfSalesSumCustomerFilterGet>},
        {"/rpt_pfsalessum_customer_ui.get", Gated<RptPfSalesSumCustomerUIGet>},
        {"/rpt_pfsalessum_customer.output", Gated<RptPfSalesSumCustomerOutput>},
        {"/rpt_pfsalessum_goods.list", Gated<RptPfSalesSumGoodsList>},
        {"/rpt_pfsalessum_goods_filter.get", Gated<RptPfSalesSumGoodsFilterGet>},
        {"/rpt_pfsalessum_goods_ui.get", Gated<RptPfSalesSumGoodsUIGet>},
        {"/rpt_pfsalessum_goods.output", Gated<RptPfSalesSumGoodsOutput>},
        {"/rpt_pfgoods_overview.list", Gated<RptPfGoodsOverviewList>},
        {"/rpt_goods_pf_rank.list", Gated<RptGoodsPfRankList>},
        {"/rpt_goods_pf_rank_filter.get", Gated<RptGoodsPfRankFilterGet>},
        {"/rpt_goods_pf_rank_ui.get", Gated<RptGoodsPfRankUIGet>},
        {"/rpt_goods_pf_rank.output", Gated<RptGoodsPfRankOutput>},
        {"/rpt_pfcustomer_impression.list", Gated<RptPfCustomerImpressionList>},
        // Checks its filter and customer before the session, then the session itself.
        {"/rpt_pfcustomer_return_data.list", Open<RptPfCustomerReturnDataList>},
        // the summary tabs: the list checks `sum` before the session, then the session itself
        {"/rpt_pf_sum.tab.list.ui", Gated<RptPfSumTabListUI>},
        {"/rpt_pf_sum.list", Open<RptPfSumList>},
        // the wholesale day balance
        {"/rpt_pfdaybalance.list", Gated<RptPfDayBalanceList>},
        {"/rpt_pfdaybalance_filter.get", Gated<RptPfDayBalanceFilterGet>},
    };
    // clang-format on
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Maps the request paths of the retail package to their handlers: goods bills of a shop, the
 * retail sale, day-end and payment methods, the fee bill, and the reports. Each entry pairs a path
 * with a handler wrapped in Gated, GatedOrSigned or Open, and that wrapper is where the way of
 * admitting a caller is chosen. The handlers come from the headers included above and are passed
 * as template arguments, so a wrong name stops the build instead of failing at run time. The table
 * holds no logic of its own; a request reaches a handler through whoever reads the list.
 */
#include "httpsrv/vantoq/httppost/retail/routes.h"

#include "httpsrv/vantoq/httppost/retail/post_retailsale_home.h"
#include "httpsrv/vantoq/httppost/retail/post_retailsale_trend.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_bill.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_colorsize.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_rank.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_stock.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_nonout_customer.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_income_v2.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_zrxszz.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_ztxszd.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_bill.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_everyday.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_receipt_details.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_sale_stock.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_retailsales_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_skc_shouqing.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_daybalance.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_fee.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_retailsale.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::retail {

// The wrapper is the part of an entry to choose with care. GatedOrSigned stands on five entries,
// the .get of receive, movein, moveout, return and retailsale, whose handler may then meet a
// signed caller with no session; ShopRetailSaleGet, for one, hides costs from such a caller. The
// fee bill's .get is plain Gated. Open stands on two entries, the filter forms of retailsale_trend
// and retailsale_home, while the trend data itself is Gated. Changing a wrapper changes who can
// reach the handler without touching the handler, so the two have to be looked at together.
const RouteList& Routes() {
    // Paths follow a pattern, with exceptions to keep in mind when adding or searching. The four
    // goods bills and the retail sale each have the same seven operations: list, get, add, set,
    // del, state and print_data. The fee bill has these plus filter, ui, detail_ui and output.
    // Reports usually pair .list with _filter.get, and some add _ui.get or .output;
    // rpt_shop_retailsales_perf has neither of these two. The income report places its version
    // differently: rpt_retail_income_v2.list goes with rpt_retail_income_filter_v2.get and
    // rpt_retail_income_ui_v2.get. Callers send these strings, so tidying one up would break them.
    static const RouteList routes = {
        // shop goods bills
        {"/shop_receive.list", Gated<ShopReceiveList>},
        {"/shop_receive.get", GatedOrSigned<ShopReceiveGet>},
        {"/shop_receive.add", Gated<ShopReceiveAdd>},
        {"/shop_receive.set", Gated<ShopReceiveSet>},
        {"/shop_receive.del", Gated<ShopReceiveDel>},
        {"/shop_receive.state", Gated<ShopReceiveState>},
        {"/shop_receive.print_data", Gated<ShopReceivePrintData>},
        {"/shop_movein.list", Gated<ShopMoveinList>},
        {"/shop_movein.get", GatedOrSigned<ShopMoveinGet>},
        {"/shop_movein.add", Gated<ShopMoveinAdd>},
        {"/shop_movein.set", Gated<ShopMoveinSet>},
        {"/shop_movein.del", Gated<ShopMoveinDel>},
        {"/shop_movein.state", Gated<ShopMoveinState>},
        {"/shop_movein.print_data", Gated<ShopMoveinPrintData>},
        {"/shop_moveout.list", Gated<ShopMoveoutList>},
        {"/shop_moveout.get", GatedOrSigned<ShopMoveoutGet>},
        {"/shop_moveout.add", Gated<ShopMoveoutAdd>},
        {"/shop_moveout.set", Gated<ShopMoveoutSet>},
        {"/shop_moveout.del", Gated<ShopMoveoutDel>},
        {"/shop_moveout.state", Gated<ShopMoveoutState>},
        {"/shop_moveout.print_data", Gated<ShopMoveoutPrintData>},
        {"/shop_return.list", Gated<ShopReturnList>},
        {"/shop_return.get", GatedOrSigned<ShopReturnGet>},
        {"/shop_return.add", Gated<ShopReturnAdd>},
        {"/shop_return.set", Gated<ShopReturnSet>},
        {"/shop_return.del", Gated<ShopReturnDel>},
        {"/shop_return.state", Gated<ShopReturnState>},
        {"/shop_return.print_data", Gated<ShopReturnPrintData>},
        // retail sale
        {"/shop_retailsale.list", Gated<ShopRetailSaleList>},
        {"/shop_retailsale.get", GatedOrSigned<ShopRetailSaleGet>},
        {"/shop_retailsale.add", Gated<ShopRetailSaleAdd>},
        {"/shop_retailsale.set", Gated<ShopRetailSaleSet>},
        {"/shop_retailsale.del", Gated<ShopRetailSaleDel>},
        {"/shop_retailsale.state", Gated<ShopRetailSaleState>},
        {"/shop_retailsale.print_data", Gated<ShopRetailSalePrintData>},
        // day-end, daily overview, payment methods
        {"/retailpayment.list", Gated<RetailPaymentList>},
        {"/shop_daybalance.overview", Gated<ShopDaybalanceOverview>},
        {"/shop_daybalance.set", Gated<ShopDaybalanceSet>},
        {"/shop_retailsale_daily.overview", Gated<ShopRetailsaleDailyOverview>},
        // shop fee bill
        {"/shop_fee.get", Gated<ShopFeeGet>},
        {"/shop_fee.add", Gated<ShopFeeAdd>},
        {"/shop_fee.set", Gated<ShopFeeSet>},
        {"/shop_fee.del", Gated<ShopFeeDel>},
        {"/shop_fee.state", Gated<ShopFeeState>},
        {"/shop_fee.print_data", Gated<ShopFeePrintData>},
        {"/shop_fee.list", Gated<ShopFeeList>},
        {"/shop_fee_filter.get", Gated<ShopFeeFilterGet>},
        {"/shop_fee_ui.get", Gated<ShopFeeUIGet>},
        {"/shop_fee_detail_ui.get", Gated<ShopFeeDetailUIGet>},
        {"/shop_fee.output", Gated<ShopFeeOutput>},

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
        {"/rpt_goods_retailsales_stock.list", Gated<RptGoodsRetailsalesStockList>},
        {"/rpt_goods_retailsales_stock_filter.get", Gated<RptGoodsRetailsalesStockFilterGet>},
        {"/rpt_goods_retailsales_rank.list", Gated<RptGoodsRetailsalesRankList>},
        {"/rpt_goods_retailsales_rank_filter.get", Gated<RptGoodsRetailsalesRankFilterGet>},
        {"/rpt_goods_retailsales_rank_ui.get", Gated<RptGoodsRetailsalesRankUIGet>},
        {"/rpt_goods_retailsales_rank.output", Gated<RptGoodsRetailsalesRankOutput>},
        {"/rpt_skc_shouqing.list", Gated<RptSkcShouqingList>},
        {"/rpt_skc_shouqing_filter.get", Gated<RptSkcShouqingFilterGet>},
        {"/rpt_skc_shouqing_ui.get", Gated<RptSkcShouqingUIGet>},
        {"/rpt_retail_income_v2.list", Gated<RptRetailIncomeV2List>},
        {"/rpt_retail_income_filter_v2.get", Gated<RptRetailIncomeFilterV2Get>},
        {"/rpt_retail_income_ui_v2.get", Gated<RptRetailIncomeUIV2Get>},
        {"/rpt_retail_income_v2.output", Gated<RptRetailIncomeV2Output>},
        {"/rpt_retailsales_receipt_details.list", Gated<RptRetailsalesReceiptDetailsList>},
        {"/rpt_retailsales_receipt_details_filter.get", Gated<RptRetailsalesReceiptDetailsFilterGet>},
        {"/rpt_retailsales_bill.list", Gated<RptRetailsalesBillList>},
        {"/rpt_retailsales_bill_filter.get", Gated<RptRetailsalesBillFilterGet>},
        {"/rpt_retailsales_everyday.list", Gated<RptRetailsalesEverydayList>},
        {"/rpt_retailsales_everyday_filter.get", Gated<RptRetailsalesEverydayFilterGet>},
        {"/rpt_retailsales_everyday_ui.get", Gated<RptRetailsalesEverydayUIGet>},
        {"/rpt_nonout_customer.list", Gated<RptNonoutCustomerList>},
        {"/rpt_nonout_customer_filter.get", Gated<RptNonoutCustomerFilterGet>},
        {"/rpt_nonout_customer_ui.get", Gated<RptNonoutCustomerUIGet>},
        {"/rpt_sale_stock.list", Gated<RptSaleStockList>},
        {"/rpt_sale_stock_filter.get", Gated<RptSaleStockFilterGet>},
        {"/rpt_sale_stock_ui.get", Gated<RptSaleStockUIGet>},
        {"/rpt_sale_stock.output", Gated<RptSaleStockOutput>},
        {"/rpt_retail_zrxszz.list", Gated<RptRetailZRXSZZList>},
        {"/rpt_retail_zrxszz_filter.get", Gated<RptRetailZRXSZZFilterGet>},
        {"/rpt_retail_zrxszz_ui.get", Gated<RptRetailZRXSZZUIGet>},
        {"/rpt_retail_ztxszd.list", Gated<RptRetailZTXSZDList>},
        {"/rpt_retail_ztxszd_filter.get", Gated<RptRetailZTXSZDFilterGet>},
        {"/rpt_retail_ztxszd_ui.get", Gated<RptRetailZTXSZDUIGet>},
        {"/retailsale_trend.get", Gated<RetailsaleTrendGet>},
        {"/retailsale_trend_filter.get", Open<RetailsaleTrendFilterGet>},
        {"/retailsale_home_filter.get", Open<RetailsaleHomeFilterGet>},
    };
    // The list is a const function-local static: the language builds it once, on the first call,
    // even when several threads arrive together, and the reference stays valid until the program
    // ends. Nothing can add or replace an entry at run time, so a new route means a new line above
    // and, if its header is not yet included, an include. Keep each path unique, as it is now; two
    // entries with one path would leave the choice between them to the code that reads the list.
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::retail

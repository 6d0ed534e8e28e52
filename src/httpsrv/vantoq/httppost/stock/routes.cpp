/*
 * Ties each stock request path to the handler that answers it, covering the stock reports, the
 * warning list, the quick adjustment and the gain/loss bills of warehouses and shops. The handler
 * is a template argument of its wrapper, so a route is complete once its path and handler stand in
 * the table. Each entry goes through Gated except the summary list, which goes through Open.
 */
#include "httpsrv/vantoq/httppost/stock/routes.h"

#include "httpsrv/vantoq/httppost/stock/post_goods_stock_warning.h"
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_sum.h"
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_v2.h"
#include "httpsrv/vantoq/httppost/stock/post_shop_balance.h"
#include "httpsrv/vantoq/httppost/stock/post_stock_adjust_goods.h"
#include "httpsrv/vantoq/httppost/stock/post_warehouse_balance.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::stock {

// The table is a function-local static: it is built on the first call, and each caller gets a
// reference to the same list. A new handler needs its header included above and an entry here;
// choose Open only for a handler that checks the session itself.
const RouteList& Routes() {
    static const RouteList routes = {
        {"/rpt_goods_stock_filter_v2.get", Gated<RptGoodsStockFilterV2Get>},
        {"/rpt_goods_stock_ui_v2.get", Gated<RptGoodsStockUIV2Get>},
        {"/rpt_goods_stock_v2.list", Gated<RptGoodsStockV2List>},
        {"/rpt_goods_stock_detail_v2.get", Gated<RptGoodsStockDetailV2Get>},
        {"/goods_stock_warning.list", Gated<GoodsStockWarningList>},
        {"/goods_stock_warning.detail", Gated<GoodsStockWarningDetail>},
        {"/stock_adjust_goods.get", Gated<StockAdjustGoodsGet>},
        {"/stock_adjust_goods.save", Gated<StockAdjustGoodsSave>},
        {"/warehouse_balance.list", Gated<WarehouseBalanceList>},
        {"/warehouse_balance.get", Gated<WarehouseBalanceGet>},
        {"/warehouse_balance.add", Gated<WarehouseBalanceAdd>},
        {"/warehouse_balance.set", Gated<WarehouseBalanceSet>},
        {"/warehouse_balance.del", Gated<WarehouseBalanceDel>},
        {"/warehouse_balance.state", Gated<WarehouseBalanceState>},
        {"/warehouse_balance.print_data", Gated<WarehouseBalancePrintData>},
        {"/shop_balance.list", Gated<ShopBalanceList>},
        {"/shop_balance.get", Gated<ShopBalanceGet>},
        {"/shop_balance.add", Gated<ShopBalanceAdd>},
        {"/shop_balance.set", Gated<ShopBalanceSet>},
        {"/shop_balance.del", Gated<ShopBalanceDel>},
        {"/shop_balance.state", Gated<ShopBalanceState>},
        {"/shop_balance.print_data", Gated<ShopBalancePrintData>},
        // The summary list checks `sum` before the session, then the session itself.
        {"/rpt_goods_stock_sum.tab.list.ui", Gated<RptGoodsStockSumTabListUI>},
        {"/rpt_goods_stock_sum.list", Open<RptGoodsStockSumList>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::stock

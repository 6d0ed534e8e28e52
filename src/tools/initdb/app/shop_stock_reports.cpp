/*
 * Enters the shop and stock report procedures in the installer's registry after the SQL blocks
 * registered for them. Each procedure is chained to its own filter set from services, so the
 * registry holds the name and the filters together.
 */
#include "tools/initdb/app/shop_stock_reports.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterShopStockReportObjects(Registry& registry) {
    registry.AddFragments("shop_stock_report_blocks");
    // The name and the filter function on a line must belong to the same report. Both are chosen
    // by hand, and nothing here checks that they match.
    registry.AddProcedure("p_rpt_goods_sales_rank_list").FilteredBy(services::RptGoodsSalesRankListFilters());
    registry.AddProcedure("p_rpt_salesman_analyse_list").FilteredBy(services::RptSalesmanAnalyseListFilters());
    registry.AddProcedure("p_rpt_goods_stock_list").FilteredBy(services::RptGoodsStockListFilters());
    registry.AddProcedure("p_rpt_one_item_goods_stock_list").FilteredBy(services::RptOneItemGoodsStockListFilters());
    registry.AddProcedure("p_rpt_shop_bill_sales_list").FilteredBy(services::RptShopBillSalesListFilters());
    registry.AddProcedure("p_rpt_shop_sales_analyse_list").FilteredBy(services::RptShopSalesAnalyseListFilters());
    registry.AddProcedure("p_rpt_shop_vip_sum_list").FilteredBy(services::RptShopVipSumListFilters());
    registry.AddProcedure("p_rpt_warehouse_zk_list").FilteredBy(services::RptWarehouseZkListFilters());
    registry.AddProcedure("p_rpt_goods_structure_analyse_list")
        .FilteredBy(services::RptGoodsStructureAnalyseListFilters());
}

}  // namespace tools::initdb::app

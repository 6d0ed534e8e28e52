/*
 * Registers the retail report procedures and the blocks they share, pairing nearly each procedure
 * with the filter set its list accepts. Nothing is run against a database here; the registry
 * receives the definitions. A procedure and its filters have to be changed together.
 */
#include "tools/initdb/app/retail_reports.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterRetailReportObjects(Registry& registry) {
    registry.AddFragments("retail_report_blocks");
    registry.AddProcedure("p_rpt_shop_perf_list").FilteredBy(services::RptShopPerfListFilters());
    registry.AddProcedure("p_rpt_goods_retailsales_details_list").FilteredBy(services::RptGoodsRetailsalesDetailsListFilters());
    registry.AddProcedure("p_rpt_goods_retailsales_rank_list").FilteredBy(services::RptGoodsRetailsalesRankListFilters());
    registry.AddProcedure("p_rpt_skc_shouqing_list").FilteredBy(services::RptSkcShouqingListFilters());
    // RptRetailShopListFilters serves six procedures: the shop, region and group summaries, the
    // receipt details, the everyday list and p_rpt_retail_zrxszz_list. A filter changed there
    // reaches all six, so check each procedure's text.
    registry.AddProcedure("p_rpt_shop_retailsales_perf_sum_shop_list").FilteredBy(services::RptRetailShopListFilters());
    registry.AddProcedure("p_rpt_shop_retailsales_perf_sum_region_list").FilteredBy(services::RptRetailShopListFilters());
    registry.AddProcedure("p_rpt_shop_retailsales_perf_sum_group_list").FilteredBy(services::RptRetailShopListFilters());
    // The one procedure here that is registered without a filter set.
    registry.AddProcedure("p_shop_saletarget");
    registry.AddProcedure("p_rpt_retail_income_v2_list").FilteredBy(services::RptRetailIncomeV2ListFilters());
    registry.AddProcedure("p_rpt_retailsales_receipt_details_list").FilteredBy(services::RptRetailShopListFilters());
    registry.AddProcedure("p_rpt_retailsales_bill_list").FilteredBy(services::RptRetailsalesBillListFilters());
    registry.AddProcedure("p_rpt_retailsales_everyday_list").FilteredBy(services::RptRetailShopListFilters());
    registry.AddProcedure("p_rpt_nonout_customer_list").FilteredBy(services::RptNonoutCustomerListFilters());
    registry.AddProcedure("p_rpt_sale_stock_list").FilteredBy(services::RptSaleStockListFilters());
    registry.AddProcedure("p_rpt_retail_zrxszz_list").FilteredBy(services::RptRetailShopListFilters());
    // Takes its own filter set, unlike p_rpt_retail_zrxszz_list just above, despite the similar
    // name.
    registry.AddProcedure("p_rpt_retail_ztxszd_list").FilteredBy(services::RptRetailZtxszdListFilters());
}

}  // namespace tools::initdb::app

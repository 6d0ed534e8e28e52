#include "tools/initdb/app/retail_reports.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterRetailReportObjects(Registry& registry) {
    registry.AddFragments("retail_report_blocks");
    registry.AddProcedure("p_rpt_shop_perf_list");
    registry.AddProcedure("p_rpt_goods_retailsales_details_list");
    registry.AddProcedure("p_rpt_goods_retailsales_rank_list");
    registry.AddProcedure("p_rpt_skc_shouqing_list");
    registry.AddProcedure("p_rpt_shop_retailsales_perf_sum_shop_list");
    registry.AddProcedure("p_rpt_shop_retailsales_perf_sum_region_list");
    registry.AddProcedure("p_rpt_shop_retailsales_perf_sum_group_list");
    registry.AddProcedure("p_shop_saletarget");
    registry.AddProcedure("p_rpt_retail_income_v2_list");
    registry.AddProcedure("p_rpt_retailsales_receipt_details_list");
    registry.AddProcedure("p_rpt_retailsales_bill_list");
    registry.AddProcedure("p_rpt_retailsales_everyday_list");
    registry.AddProcedure("p_rpt_nonout_customer_list");
    registry.AddProcedure("p_rpt_sale_stock_list");
    registry.AddProcedure("p_rpt_retail_zrxszz_list");
    registry.AddProcedure("p_rpt_retail_ztxszd_list");
}

}  // namespace tools::initdb::app

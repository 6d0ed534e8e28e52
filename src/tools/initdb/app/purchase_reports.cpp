#include "tools/initdb/app/purchase_reports.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterPurchaseReportObjects(Registry& registry) {
    registry.AddFragments("purchase_report_blocks");
    for (const char* name :
         {"p_rpt_purchase_analyse_list", "p_rpt_purchase_brand_analyse_list",
          "p_rpt_purchase_goods_analyse_list", "p_rpt_purchase_brand_detail_list",
          "p_rpt_purchase_goods_detail_list", "p_rpt_payable_sum_list", "p_rpt_receivable_sum_list"})
        registry.AddProcedure(name);
}

}  // namespace tools::initdb::app

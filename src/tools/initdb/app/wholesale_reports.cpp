/*
 * Registers the paged wholesale reports from one list of names, after the SQL blocks registered
 * for them. The loop gives every report the same treatment, so a report that needs a completion
 * callback or other extra setting has to be registered outside it.
 */
#include "tools/initdb/app/wholesale_reports.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterWholesaleReportObjects(Registry& registry) {
    registry.AddFragments("paged_report_blocks");
    // Each name is used twice: as the procedure's name and as the key passed to
    // WholesaleReportFilters. A new report therefore needs filters under exactly the same
    // spelling, including letter case as in p_rpt_wholeSales_analyse_list.
    for (const char* name : {"p_rpt_pf_profit_by_goods_list",
                             "p_rpt_pf_profit_by_customer_list",
                             "p_rpt_pf_profit_by_supplier_list",
                             "p_rpt_pf_profit_by_salesman_list",
                             "p_rpt_pf_profit_by_brand_list",
                             "p_rpt_pf_sales_analyse_by_goods_list",
                             "p_rpt_pf_sales_analyse_by_customer_list",
                             "p_rpt_pf_sales_analyse_by_supplier_list",
                             "p_rpt_pf_sales_analyse_by_salesman_list",
                             "p_rpt_pf_sales_analyse_by_brand_list",
                             "p_rpt_pf_sales_detail_by_brand_list",
                             "p_rpt_pf_sales_detail_by_goods_list",
                             "p_rpt_goods_pf_sales_rank_list",
                             "p_rpt_pf_goods_psi_list",
                             "p_rpt_wholeSales_analyse_list",
                             "p_rpt_wholesales_bill_list",
                             "p_rpt_wholesales_return_bill_list",
                             "p_rpt_pf_receipt_sum_list",
                             "p_rpt_pf_receipt_detail_list",
                             "p_rpt_pf_goods_best_sellers_list",
                             "p_rpt_pf_goods_unsalable_list",
                             "p_rpt_wholesales_bill_goods_track_list"})
        registry.AddProcedure(name).FilteredBy(services::WholesaleReportFilters(name));
}

}  // namespace tools::initdb::app

/*
 * Registers the shared receipt blocks and four list procedures; the two receipt grids take the
 * same filter set, while the day summary and the account list are registered without filters.
 */
#include "tools/initdb/app/receipt_reports.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterReceiptReportObjects(Registry& registry) {
    registry.AddFragments("receipt_list_blocks");
    registry.AddProcedure("p_receipt_v2_list").FilteredBy(services::ReceiptGridListFilters());
    registry.AddProcedure("p_rpt_receipt_list").FilteredBy(services::ReceiptGridListFilters());
    registry.AddProcedure("p_rpt_receipt_day_sum_list");
    registry.AddProcedure("p_accounts_list");
}

}  // namespace tools::initdb::app

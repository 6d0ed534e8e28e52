#include "tools/initdb/app/receipt_reports.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterReceiptReportObjects(Registry& registry) {
    registry.AddFragments("receipt_list_blocks");
    registry.AddProcedure("p_receipt_v2_list");
    registry.AddProcedure("p_rpt_receipt_list");
    registry.AddProcedure("p_rpt_receipt_day_sum_list");
    registry.AddProcedure("p_accounts_list");
}

}  // namespace tools::initdb::app

#include "tools/initdb/app/purchase_reports.h"

#include <string>

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterPurchaseReportObjects(Registry& registry) {
    registry.AddFragments("purchase_report_blocks");
    for (const char* name :
         {"p_rpt_purchase_analyse_list", "p_rpt_payable_sum_list", "p_rpt_receivable_sum_list",
          "p_rpt_purchase_inbound_bill_list", "p_rpt_purchase_return_bill_list"})
        registry.AddProcedure(name);
    // The brand and goods twins share their text; the item tells them apart.
    for (const char* item : {"brand", "goods"}) {
        const std::string stem = std::string("p_rpt_purchase_") + item;
        for (const char* kind : {"_analyse_list", "_detail_list"})
            registry.AddProcedure(stem + kind).CompletedBy([item](const InstallSettings&, TplVars& vars) {
                vars["Item"] = item;
            });
    }
}

}  // namespace tools::initdb::app

/*
 * Registers the purchase analysis, detail, bill list and summary procedures with their shared
 * blocks. Procedures that share a text are registered by a helper or a loop, and a callback fills
 * in the variables that tell them apart.
 */
#include "tools/initdb/app/purchase_reports.h"

#include <string>

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterPurchaseReportObjects(Registry& registry) {
    registry.AddFragments("purchase_report_blocks");
    registry.AddProcedure("p_rpt_purchase_analyse_list")
        .FilteredBy(services::PurchaseReportFilters("p_rpt_purchase_analyse_list"));
    registry.AddProcedure("p_rpt_payable_sum_list").FilteredBy(services::RptPayableSumListFilters());
    registry.AddProcedure("p_rpt_receivable_sum_list").FilteredBy(services::RptReceivableSumListFilters());
    // The receipt and return bill lists are one text over the kind's tables.
    const auto bills = [&](const char* name, const char* head, const char* lines, const char* id,
                           const char* type) {
        // The callback captures by value because the helper's parameters are gone once it returns.
        // It copies only pointers, so the arguments must be string literals or live as long.
        registry.AddProcedure(name)
            .FilteredBy(services::PurchaseBillListFilters())
            .CompletedBy([=](const InstallSettings&, TplVars& vars) {
                vars.insert({{"BillHead", head}, {"BillLines", lines}, {"BillId", id}, {"BillType", type}});
            });
    };
    // Here BillHead becomes PuReceipt, BillLines PuReceiptGoods, BillId PuReceiptID and BillType
    // 1.
    bills("p_rpt_purchase_inbound_bill_list", "PuReceipt", "PuReceiptGoods", "PuReceiptID", "1");
    bills("p_rpt_purchase_return_bill_list", "PuReturn", "PuReturnGoods", "PuReturnID", "0");
    // The brand and goods twins share their text; the item tells them apart.
    for (const char* item : {"brand", "goods"}) {
        // The two loops register four procedures, from p_rpt_purchase_brand_analyse_list to
        // p_rpt_purchase_goods_detail_list. The same joined name selects the filters, so
        // PurchaseReportFilters must know each of them.
        const std::string stem = std::string("p_rpt_purchase_") + item;
        for (const char* kind : {"_analyse_list", "_detail_list"})
            registry.AddProcedure(stem + kind)
                .FilteredBy(services::PurchaseReportFilters(stem + kind))
                .CompletedBy([item](const InstallSettings&, TplVars& vars) { vars["Item"] = item; });
    }
}

}  // namespace tools::initdb::app

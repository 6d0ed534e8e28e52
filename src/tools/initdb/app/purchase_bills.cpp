#include "tools/initdb/app/purchase_bills.h"

#include "services/list_filters.h"

#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterPurchaseBillObjects(Registry& registry) {
    registry.AddFunction("f_get_purchase_inbound_paid_money");
    registry.AddFunction("f_get_purchase_outbound_return_received_money");
    registry.AddStep("CreatePaymentPatch", CreatePaymentPatch);
    registry.AddProcedure("p_purchase_list").FilteredBy(services::PurchaseListFilters());
    registry.AddProcedure("p_purchase_v2_list");

    registry.AddProcedure("p_rpt_one_goods_purch_detail_list");

    // The three purchase line reports are one body over the kind's tables.
    registry.AddFragments("purchase_line_report_blocks");
    registry.AddProcedure("p_rpt_purchase_inbound_list")
        .CompletedBy([](const InstallSettings&, TplVars& vars) {
            vars.insert({{"LineHeader", "Pureceipt"},
                         {"LineBillId", "PureceiptID"},
                         {"LineGoods", "PureceiptGoods"},
                         {"LineDetail", "PureceiptDetail"},
                         {"LineGoodsKey", "PureceiptGoodsID"},
                         {"LineDate", "Receipt_Date"},
                         {"LinePrice", "UnitPrice"},
                         {"LineFixed", "and a.[Type] = 1"},
                         {"LineWarehouse", "1"},
                         {"LineOrder", "1"}});
        });
    registry.AddProcedure("p_rpt_purchase_order_list").CompletedBy([](const InstallSettings&, TplVars& vars) {
        vars.insert({{"LineHeader", "Purchase"},
                     {"LineBillId", "Purchase_ID"},
                     {"LineGoods", "PurchaseGoods"},
                     {"LineDetail", "PurchaseDetail"},
                     {"LineGoodsKey", "PurchaseGoodsID"},
                     {"LineDate", "Purch_Date"},
                     {"LinePrice", "Price"},
                     {"LineFinished", "1"}});
    });
    registry.AddProcedure("p_rpt_purchase_outbound_return_list")
        .CompletedBy([](const InstallSettings&, TplVars& vars) {
            vars.insert({{"LineHeader", "PuReturn"},
                         {"LineBillId", "PuReturnID"},
                         {"LineGoods", "PuReturnGoods"},
                         {"LineDetail", "PuReturnDetail"},
                         {"LineGoodsKey", "PuReturnGoodsID"},
                         {"LineDate", "Receipt_Date"},
                         {"LinePrice", "UnitPrice"},
                         {"LineWarehouse", "1"},
                         {"LineOrder", "1"}});
        });
}

void CreatePaymentPatch(Installer& installer) {
    for (const char* column : {"PureceiptID", "PureturnID", "ShopTinID", "DealereturnID"})
        base::TableAddField(installer.db, "Payments", column, "varchar(20)");
}

}  // namespace tools::initdb::app

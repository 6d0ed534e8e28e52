#include "tools/initdb/app/purchase_bills.h"

#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterPurchaseBillObjects(Registry& registry) {
    registry.AddFunction("f_get_purchase_inbound_paid_money");
    registry.AddFunction("f_get_purchase_outbound_return_received_money");
    registry.AddFragments("purchase_list_blocks");
    registry.AddProcedure("p_purchase_inbound_list");
    registry.AddProcedure("p_purchase_outbound_return_list");
    registry.AddStep("CreatePaymentPatch", CreatePaymentPatch);
}

void CreatePaymentPatch(Installer& installer) {
    for (const char* column : {"PureceiptID", "PureturnID", "ShopTinID", "DealereturnID"})
        base::TableAddField(installer.db, "Payments", column, "varchar(20)");
}

}  // namespace tools::initdb::app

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
}

void CreatePaymentPatch(Installer& installer) {
    for (const char* column : {"PureceiptID", "PureturnID", "ShopTinID", "DealereturnID"})
        base::TableAddField(installer.db, "Payments", column, "varchar(20)");
}

}  // namespace tools::initdb::app

#include "tools/initdb/app/customer_returns.h"

#include <string>
#include <utility>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterCustomerReturnObjects(Registry& registry) {
    registry.AddFunction("f_get_sale_inbound_return_paid_money");
    registry.AddFunction("f_get_sale_inbound_return_change_money");
    registry.AddFunction("f_get_sale_inbound_return_express_money");
    registry.AddProcedure("p_sale_inbound_return_list");
    registry.AddStep("CreateSaleInboundReturnPatch", CreateSaleInboundReturnPatch);
    registry.AddStep("CreateReceiptPatch", CreateReceiptPatch);
}

void CreateSaleInboundReturnPatch(Installer& installer) {
    base::TableAddField(installer.db, "PuReceipt", "Saleman", "varchar(100)");
    base::TableAddField(installer.db, common::dbutil::FullTableName("sale_inbound_return"), "pay_datas",
                        "varchar(max)");
}

void CreateReceiptPatch(Installer& installer) {
    base::TableAddField(installer.db, "Payment", "PureceiptID", "varchar(20)");
    base::TableAddField(installer.db, "Payment", "SortingID", "varchar(20)");
    base::TableAddField(installer.db, "Payment", "Saleman", "varchar(100)");
    // The base patch indexes these columns but runs before they exist on an older ERP: a column
    // added here gets its index here, so that a second run finds nothing left to add.
    for (const auto& [index, column] : {std::pair{"idx_payment_pureceiptid", "pureceiptid"},
                                        std::pair{"idx_payment_sortingid", "sortingid"},
                                        std::pair{"idx_payment_saleman", "saleman"}}) {
        if (!common::dbutil::ExistIndex(installer.db, index, "dbo.Payment"))
            installer.db.Exec(std::string("create index ") + index + " on dbo.[Payment] (" + column + ")");
    }
}

}  // namespace tools::initdb::app

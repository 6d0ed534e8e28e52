/*
 * Registers the procedure and money functions of customer returns together with two patches that
 * widen existing tables. The patches run before the application step creates procedures and
 * functions, so these can rely on the added columns.
 */
#include "tools/initdb/app/customer_returns.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/list_filters.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterCustomerReturnObjects(Registry& registry) {
    registry.AddFunction("f_get_sale_inbound_return_paid_money");
    registry.AddFunction("f_get_sale_inbound_return_change_money");
    registry.AddFunction("f_get_sale_inbound_return_express_money");
    registry.AddProcedure("p_sale_inbound_return_list").FilteredBy(services::SaleInboundReturnListFilters());
    registry.AddStep("CreateSaleInboundReturnPatch", CreateSaleInboundReturnPatch);
    registry.AddStep("CreateReceiptPatch", CreateReceiptPatch);
}

void CreateSaleInboundReturnPatch(Installer& installer) {
    base::TableAddField(installer.db, "PuReceipt", "Saleman", "varchar(100)");
    // The installer's own table gets its full name from FullTableName, whereas the ERP table above
    // is named directly.
    base::TableAddField(installer.db, common::dbutil::FullTableName("sale_inbound_return"), "pay_datas",
                        "varchar(max)");
}

void CreateReceiptPatch(Installer& installer) {
    // All three columns go in before the index call at the end, since an index cannot be made on a
    // column that is not there yet.
    base::TableAddField(installer.db, "Payment", "PureceiptID", "varchar(20)");
    base::TableAddField(installer.db, "Payment", "SortingID", "varchar(20)");
    base::TableAddField(installer.db, "Payment", "Saleman", "varchar(100)");
    // The base patch indexes these columns but ran before an older ERP had them.
    CreateMissingErpIndexes(installer, "Payment");
}

}  // namespace tools::initdb::app

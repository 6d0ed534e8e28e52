/*
 * Registers the sale outbound list, its money functions and two patch steps, and defines those
 * steps. The patches widen ERP tables through TableAddField and the application's own table
 * through AddAppTableColumns, which looks in the application schema.
 */
#include "tools/initdb/app/sale_bills.h"

#include <string>

#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

namespace tools::initdb::app {

namespace {

constexpr ColumnPatch kSaleOutboundColumns[] = {{"pay_datas", "varchar(max)"}};

// The list counts prints under the same BillPrint type that the print counter writes.
void CompleteSaleOutboundPrintType(const InstallSettings&, TplVars& vars) {
    // Read from the bill kind instead of written out, so a changed print type reaches the list
    // when the procedure is installed again.
    vars["PrintBillType"] = std::string(services::GetBillKind("sale_outbound").print_type);
}

}  // namespace

void RegisterSaleOutboundObjects(Registry& registry) {
    registry.AddFunction("f_get_sale_outbound_received_money");
    registry.AddFunction("f_get_sale_outbound_change_money");
    registry.AddFunction("f_get_sale_outbound_express_money");
    registry.AddProcedure("p_sale_outbound_list")
        .CompletedBy(CompleteSaleOutboundPrintType)
        .FilteredBy(services::SaleOutboundListFilters());
    registry.AddStep("CreateSaleOutboundPatch", CreateSaleOutboundPatch);
    registry.AddStep("CreateReceivableFeePatch", CreateReceivableFeePatch);
}

void CreateSaleOutboundPatch(Installer& installer) {
    // Goes first, so if it throws, pay_datas is not added either.
    base::TableAddField(installer.db, "Delivery", "Saleman", "varchar(100)");
    AddAppTableColumns(installer, "sale_outbound", kSaleOutboundColumns);
}

void CreateReceivableFeePatch(Installer& installer) {
    base::TableAddField(installer.db, "Charges", "DeliveryID", "varchar(20)");
    base::TableAddField(installer.db, "Charges", "SortingID", "varchar(20)");
    base::TableAddField(installer.db, "Charges", "PuReceiptID", "varchar(20)");
    base::TableAddField(installer.db, "Charges", "Saleman", "varchar(50)");
    // Must come after the four columns: an index on a column that is still lacking fails, and that
    // error is dropped, so the index would be missing without any notice.
    CreateMissingErpIndexes(installer, "Charges");
}

}  // namespace tools::initdb::app

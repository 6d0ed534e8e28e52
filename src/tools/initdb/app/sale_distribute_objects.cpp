/*
 * Registers the distribution bill list with its money functions and patch step, and defines the
 * step, which adds one column to the ERP table Sorting and one to the application's
 * sale_distribute table.
 */
#include "tools/initdb/app/sale_distribute_objects.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/list_filters.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"
#include "tools/initdb/settings.h"

namespace tools::initdb::app {

namespace {

constexpr ColumnPatch kSaleDistributeColumns[] = {{"pay_datas", "varchar(max)"}};

// The list counts prints under the same BillPrint type that the print counter writes.
void CompleteSaleDistributePrintType(const InstallSettings&, TplVars& vars) {
    // The key sale_distribute must be one that GetBillKind knows; its print type is copied into a
    // string for the template.
    vars["PrintBillType"] = std::string(services::GetBillKind("sale_distribute").print_type);
}

}  // namespace

void RegisterSaleDistributeObjects(Registry& registry) {
    registry.AddFunction("f_get_sale_distribute_received_money");
    registry.AddFunction("f_get_sale_distribute_change_money");
    registry.AddFunction("f_get_sale_distribute_express_money");
    registry.AddProcedure("p_sale_distribute_list")
        .CompletedBy(CompleteSaleDistributePrintType)
        .FilteredBy(services::SaleDistributeListFilters());
    registry.AddStep("CreateSaleDistributePatch", CreateSaleDistributePatch);
}

void CreateSaleDistributePatch(Installer& installer) {
    // The check makes the step repeatable: adding a column that exists is an error, which nothing
    // here catches, and pay_datas below would then not be added.
    if (!common::dbutil::ExistColumn(installer.db, "dbo", "Sorting", "Saleman"))
        installer.db.Exec("alter table Sorting add Saleman varchar(100)");
    AddAppTableColumns(installer, "sale_distribute", kSaleDistributeColumns);
}

}  // namespace tools::initdb::app

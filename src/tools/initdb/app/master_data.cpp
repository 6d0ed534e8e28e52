/*
 * Brings the ERP's goods, customer, supplier and operator tables up to what the application needs,
 * and registers the matching views, lists and patch steps. One table of ERP columns feeds both the
 * goods and the customer patch, and is also handed out whole through MasterDataErpColumns. Delete
 * triggers on the ERP tables then keep the application's own rows from outliving their customer or
 * supplier.
 */
#include "tools/initdb/app/master_data.h"

#include <span>
#include <string>
#include <string_view>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace dbutil = common::dbutil;

namespace {

constexpr ColumnPatch kZtUserColumns[] = {
    {"mobile_ui_id", "nvarchar(256)"},
    {"custom_ui_id", "nvarchar(256)"},
    {"mobile_ui_list", "varchar(1000) default('[]')"},
    {"bind_pf_salesman_id", "varchar(100)"},
    {"position", "int not null default(0)"},
    {"superior_id", "varchar(100)"},
};

// The patches pick rows by position: 0 and 1 for goods, 2 for every customer table, 3 to 5 for
// customer tables of the newer generations. A row added or moved here means adjusting the subspan
// calls below.
constexpr ErpColumnPatch kErpColumns[] = {
    {"Goods", "SafeCategory", "varchar(50)"},
    {"Goods", "DpPart", "varchar(600)"},
    {"Customer", "District", "varchar(50)"},
    // Not on the generations 635 and 820, whose programs do not know them.
    {"Customer", "Input_Date", "datetime default getdate()"},
    {"Customer", "Modi_Operator", "varchar(50)"},
    {"Customer", "Modi_OperatorTime", "datetime"},
};

void AddErpColumns(Installer& installer, std::span<const ErpColumnPatch> columns) {
    for (const ErpColumnPatch& c : columns)
        base::TableAddField(installer.db, c.table, c.column, c.type);
}

}  // namespace

std::span<const ErpColumnPatch> MasterDataErpColumns() {
    return kErpColumns;
}

void CreateGoodsPatch(Installer& installer) {
    AddErpColumns(installer, std::span(kErpColumns).subspan(0, 2));
}

void CreateCustomerPatch(Installer& installer) {
    dbutil::Session& db = installer.db;
    AddErpColumns(installer, std::span(kErpColumns).subspan(2, 1));
    // MobileInTel1 stands for the generations 635 and 820, so the last three columns are left out
    // there.
    if (!installer.settings.MobileInTel1()) AddErpColumns(installer, std::span(kErpColumns).subspan(3, 3));
    // Dropping and creating anew renews the trigger's text on each run. They are separate calls
    // because SQL Server wants create trigger to open its batch.
    dbutil::DropTrigger(db, "vantoq_customer_delete_trigger");
    // The deleted table holds every row of the statement, so one delete of many customers clears
    // the own rows of all. nocount keeps the inner row counts from reaching the program that
    // deleted.
    db.Exec(
        "create trigger vantoq_customer_delete_trigger on dbo.Customer for delete as\nbegin\n"
        "    set nocount on\n"
        "    delete from " +
        dbutil::FullTableName("customer") +
        " where id in (select Customer_ID from deleted)\n"
        "    delete from " +
        dbutil::FullTableName("customer_tag") +
        " where customer_id in (select Customer_ID from deleted)\nend");
}

void CreateSupplyPatch(Installer& installer) {
    dbutil::DropTrigger(installer.db, "vantoq_supply_delete_trigger");
    installer.db.Exec(
        "CREATE TRIGGER vantoq_supply_delete_trigger ON dbo.Supply FOR DELETE AS  DELETE FROM " +
        dbutil::FullTableName("supplier") + " WHERE id IN (SELECT Supply_No FROM DELETED)");
}

void CreateUserPatch(Installer& installer) {
    dbutil::Session& db = installer.db;
    if (!dbutil::ExistColumn(db, "dbo", "Right", "FindBillDays")) {
        // Right is a reserved word in SQL Server and needs the brackets. The default fills the
        // rows already there, which not null requires.
        db.Exec("alter table dbo.[Right] add FindBillDays int not null default(0)");
    }
    AddAppTableColumns(installer, "ztuser", kZtUserColumns);
    dbutil::DropTrigger(db, "vantoq_ztuser_delete_trigger");
}

void RegisterMasterDataObjects(Registry& registry) {
    registry.AddView("v_supplier");
    registry.AddProcedure("p_supplier_list");
    registry.AddProcedure("p_supplier_group_list");
    registry.AddView("v_user");
    registry.AddStep("CreateGoodsPatch", CreateGoodsPatch);
    registry.AddStep("CreateCustomerPatch", CreateCustomerPatch);
    registry.AddStep("CreateSupplyPatch", CreateSupplyPatch);
    registry.AddStep("CreateUserPatch", CreateUserPatch);
}

}  // namespace tools::initdb::app

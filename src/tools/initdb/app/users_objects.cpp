/*
 * Registers the database objects for users, roles, brands, shops, salesmen and several small
 * dictionaries. Most list procedures take a filter set from services, while the dictionary lists
 * at the end take none. One upgrade step adds a missing column to the salesman table.
 */
#include "tools/initdb/app/users_objects.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/list_filters.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// Pay ways, fee items and regions list their names without trailing blanks.
void TrimNames(const InstallSettings&, TplVars& vars) {
    // Shared completion callback that reads nothing from the settings. It is attached to three
    // dictionary lists; the freight mode and return mode lists are registered without it.
    vars["DictTrimName"] = "1";
}

// Shop assistants are enabled or disabled by a column older ERPs lack.
void CreateSalesmanPatch(Installer& installer) {
    // Makes the step repeatable, since a second ALTER TABLE for the same column would fail.
    if (common::dbutil::ExistColumn(installer.db, "dbo", "BuisnessMan", "ShutOut")) return;
    // The default is what allows a NOT NULL column on a table that already has rows: each existing
    // row gets 0.
    installer.db.Exec("alter table BuisnessMan add ShutOut bit not null default(0)");
}

}  // namespace

void RegisterUserObjects(Registry& registry) {
    registry.AddProcedure("p_user_list").FilteredBy(services::UserListFilters());
    registry.AddProcedure("p_perm_role_list").FilteredBy(services::PermRoleListFilters());
    registry.AddFunction("f_user_roles_json");
    registry.AddView("v_user_roles");
    registry.AddFunction("f_user_shops_json");
    registry.AddView("v_user_shops");

    registry.AddProcedure("p_brand_list").FilteredBy(services::BrandListFilters());
    registry.AddView("v_brand");

    registry.AddFunction("f_shop_staffs_json");
    registry.AddView("v_shop_managers");
    registry.AddView("v_shop_clerks");
    registry.AddView("v_shop");
    registry.AddProcedure("p_shop_list").FilteredBy(services::ShopListFilters());
    // Keep this step registered ahead of the salesman view and list, so that a run in registration
    // order has ShutOut in place before they are created.
    registry.AddStep("CreateSalesmanPatch", CreateSalesmanPatch);
    registry.AddView("v_salesman");
    registry.AddProcedure("p_salesman_list").FilteredBy(services::SalesmanListFilters());

    registry.AddProcedure("p_balance_account_list").CompletedBy(TrimNames);
    registry.AddProcedure("p_fee_item_list").CompletedBy(TrimNames);
    registry.AddProcedure("p_freight_mode_list");
    registry.AddProcedure("p_region_list").CompletedBy(TrimNames);
    registry.AddProcedure("p_return_mode_list");
}

}  // namespace tools::initdb::app

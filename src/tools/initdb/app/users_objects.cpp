#include "tools/initdb/app/users_objects.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// Pay ways, fee items and regions list their names without trailing blanks.
void TrimNames(const InstallSettings&, TplVars& vars) {
    vars["DictTrimName"] = "1";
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

    registry.AddProcedure("p_balance_account_list").CompletedBy(TrimNames);
    registry.AddProcedure("p_fee_item_list").CompletedBy(TrimNames);
    registry.AddProcedure("p_freight_mode_list");
    registry.AddProcedure("p_region_list").CompletedBy(TrimNames);
    registry.AddProcedure("p_return_mode_list");
}

}  // namespace tools::initdb::app

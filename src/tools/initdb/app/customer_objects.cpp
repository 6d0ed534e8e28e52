/*
 * Registers the list procedures, views and shared text blocks for customers, warehouses, companies
 * and salesmen, and supplies the patch that makes a missing salesman table. Registration only
 * records objects under their names and runs no SQL here; the patch does its work when the
 * application step reaches it.
 */
#include "tools/initdb/app/customer_objects.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/list_filters.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void CreatePfSalesmanPatch(Installer& installer) {
    // An existing table is left as it stands, with its rows, so the step can run again on the same
    // database.
    if (common::dbutil::HasTable(installer.db, "dbo.DictSaleman")) return;
    installer.db.Exec("create table dbo.DictSaleMan (SaleMan varchar(100) not null primary key)");
}

void RegisterCustomerObjects(Registry& registry) {
    registry.AddFragments("warehouse_list_blocks");
    registry.AddFragments("customer_list_blocks");
    registry.AddFragments("customer_base_dict_blocks");
    registry.AddProcedure("p_customer_base_category_list");
    registry.AddProcedure("p_customer_base_tag_list");
    registry.AddProcedure("p_customer_address_list");
    registry.AddProcedure("p_customer_list").FilteredBy(services::CustomerListFilters());
    registry.AddProcedure("p_customer_v2_list").FilteredBy(services::CustomerV2ListFilters());
    registry.AddView("v_customer_tags");
    registry.AddView("v_customer_tag_names");
    registry.AddProcedure("p_warehouse_list");
    registry.AddProcedure("p_warehouse_v2_list");
    registry.AddProcedure("p_company_list");
    registry.AddProcedure("p_company_v2_list");
    registry.AddProcedure("p_customer_group_list");
    registry.AddProcedure("p_customer_sort_list");
    registry.AddProcedure("p_mode_list");
    registry.AddProcedure("p_pf_salesman_list");
    registry.AddProcedure("p_pf_salesman_v2_list");
    registry.AddProcedure("p_customer_receivable_detail_list")
        .FilteredBy(services::CustomerReceivableDetailListFilters(),
                    services::CustomerReceivableDetailFilterSets());
    // The patch order looks the step up by this text; a name it cannot find is passed over with a
    // notice, so the two spellings must agree.
    registry.AddStep("CreatePfSalesmanPatch", CreatePfSalesmanPatch);
}

}  // namespace tools::initdb::app

/*
 * Registers the return notice list and two wholesale bill lists, together with two steps that add
 * columns to Renotice. Both steps go through TableAddField, which leaves an existing column alone,
 * so running them again changes nothing.
 */
#include "tools/initdb/app/wholesale_lists.h"

#include "services/list_filters.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

// The table name carries no schema, so the existence check looks in dbo.
void CreateRenoticePatch(Installer& installer) {
    base::TableAddField(installer.db, "Renotice", "OrderID", "varchar(20)");
}

void CreateCustomerReturnNoticePatch(Installer& installer) {
    base::TableAddField(installer.db, "Renotice", "Saleman", "varchar(50)");
}

void RegisterWholesaleListObjects(Registry& registry) {
    registry.AddProcedure("p_customer_return_notice_list")
        .FilteredBy(services::CustomerReturnNoticeListFilters());
    registry.AddProcedure("p_wholesale_bill_list").FilteredBy(services::WholesaleBillListFilters());
    registry.AddProcedure("p_wholesale_bill_by_goods_list")
        .FilteredBy(services::WholesaleBillByGoodsListFilters());
    registry.AddStep("CreateRenoticePatch", CreateRenoticePatch);
    registry.AddStep("CreateCustomerReturnNoticePatch", CreateCustomerReturnNoticePatch);
}

}  // namespace tools::initdb::app

/*
 * Registers the list procedures of un-audit applications and of un-audit bill types, each with its
 * filter set from services.
 */
#include "tools/initdb/app/unaudit_objects.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterUnauditObjects(Registry& registry) {
    registry.AddProcedure("p_unaudit_apply_list").FilteredBy(services::UnauditApplyListFilters());
    registry.AddProcedure("p_unaudit_bill_type_list").FilteredBy(services::UnauditBillTypeListFilters());
}

}  // namespace tools::initdb::app

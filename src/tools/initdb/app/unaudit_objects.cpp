#include "tools/initdb/app/unaudit_objects.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterUnauditObjects(Registry& registry) {
    registry.AddProcedure("p_unaudit_apply_list");
    registry.AddProcedure("p_unaudit_bill_type_list");
}

}  // namespace tools::initdb::app

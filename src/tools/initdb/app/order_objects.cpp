#include "tools/initdb/app/order_objects.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterOrderObjects(Registry& registry) {
    // The order list, run by its handler into the report cache.
    registry.AddProcedure("p_order_list");
}

}  // namespace tools::initdb::app

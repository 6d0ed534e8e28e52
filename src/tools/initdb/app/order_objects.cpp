#include "tools/initdb/app/order_objects.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterOrderObjects(Registry& registry) {
    // The order list, run by its handler into the report cache.
    registry.AddProcedure("p_order_list").FilteredBy(services::OrderListFilters());
    // The server-driven sale order list and the order-tracking report.
    registry.AddProcedure("p_saleorder_list").FilteredBy(services::SaleorderListFilters());
    registry.AddProcedure("p_rpt_order_list").FilteredBy(services::RptOrderListFilters());
}

}  // namespace tools::initdb::app

/*
 * Registers three goods overview procedures by name alone, with no filters or completion attached
 * to any of them.
 */
#include "tools/initdb/app/goods_overview.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterGoodsOverviewObjects(Registry& registry) {
    registry.AddProcedure("p_goods_overview_retail_vip_detail_list");
    registry.AddProcedure("p_goods_overview_pfsum_list");
    registry.AddProcedure("p_pfgoods_overview_sales_customer_detail_list");
}

}  // namespace tools::initdb::app

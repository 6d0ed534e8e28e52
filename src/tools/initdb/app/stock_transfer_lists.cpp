#include "tools/initdb/app/stock_transfer_lists.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterStockTransferObjects(Registry& registry) {
    registry.AddFragments("stock_bill_list_blocks");
    for (const char* name : {"p_warehouse_moveout_cmd_list", "p_warehouse_moveout_list",
                             "p_warehouse_movein_list", "p_warehouse_pdstock_list", "p_shop_pdstock_list"})
        registry.AddProcedure(name);
}

}  // namespace tools::initdb::app

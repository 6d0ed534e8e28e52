#include "tools/initdb/app/shop_bill_lists.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

// The procedures use the transfer lists' blocks (stock_bill_list_blocks) beside their own.
void RegisterShopBillObjects(Registry& registry) {
    registry.AddFragments("shop_bill_list_blocks");
    for (const char* name :
         {"p_shop_movein_list", "p_shop_receive_list", "p_shop_moveout_list", "p_shop_return_list",
          "p_shop_retailsale_list", "p_shop_fee_list"})
        registry.AddProcedure(name);
}

}  // namespace tools::initdb::app

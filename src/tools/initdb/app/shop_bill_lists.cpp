/*
 * Puts the list procedures of five kinds of shop goods bill and of the shop fees into the
 * installer's registry, pairing each with the filter set that services defines for the same list.
 * The function keeps no state of its own and only fills the registry passed in.
 */
#include "tools/initdb/app/shop_bill_lists.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

// The procedures use the transfer lists' blocks (stock_bill_list_blocks) beside their own.
void RegisterShopBillObjects(Registry& registry) {
    registry.AddFragments("shop_bill_list_blocks");
    registry.AddProcedure("p_shop_movein_list").FilteredBy(services::ShopMoveinListFilters());
    registry.AddProcedure("p_shop_receive_list").FilteredBy(services::ShopReceiveListFilters());
    registry.AddProcedure("p_shop_moveout_list").FilteredBy(services::ShopMoveoutListFilters());
    registry.AddProcedure("p_shop_return_list").FilteredBy(services::ShopReturnListFilters());
    registry.AddProcedure("p_shop_retailsale_list").FilteredBy(services::ShopRetailSaleListFilters());
    registry.AddProcedure("p_shop_fee_list").FilteredBy(services::ShopFeeListFilters());
}

}  // namespace tools::initdb::app

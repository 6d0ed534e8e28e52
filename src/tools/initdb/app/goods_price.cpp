#include "tools/initdb/app/goods_price.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterGoodsPriceObjects(Registry& registry) {
    registry.AddFunction("f_get_first_sale_outbound_goods_price");
    registry.AddFunction("f_get_goods_unitprice_field_by_batch");
    // Called by the bill-line report procedures on their detail work tables.
    registry.AddProcedure("p_update_goods_unitprice_by_batch");
    registry.AddProcedure("p_custom_dpprice_setting_list")
        .FilteredBy(services::CustomDppriceSettingListFilters());
}

}  // namespace tools::initdb::app

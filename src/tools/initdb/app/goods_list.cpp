/*
 * Registers the goods list and picture list procedures, each with the filter declarations that
 * services keeps for it.
 */
#include "tools/initdb/app/goods_list.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterGoodsListObjects(Registry& registry) {
    registry.AddProcedure("p_goods_list").FilteredBy(services::GoodsListFilters());
    registry.AddProcedure("p_goods_picture_list").FilteredBy(services::GoodsPictureListFilters());
}

}  // namespace tools::initdb::app

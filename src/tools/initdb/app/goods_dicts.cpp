/*
 * Registers the list procedures of the goods dictionaries, the text block they draw on and one
 * view. Nothing is created here: the application step later works through its own order lists,
 * procedures and functions before views, so the sequence of names below does not decide the
 * sequence of creation.
 */
#include "tools/initdb/app/goods_dicts.h"

#include "tools/initdb/registry.h"

namespace tools::initdb::app {

void RegisterGoodsDictObjects(Registry& registry) {
    registry.AddFragments("goods_dict_list_blocks");
    // The loop drops what AddProcedure returns, so these procedures get neither filters nor a
    // completion. One that needs either has to be registered on its own, outside this list.
    for (const char* name : {"p_goods_base_category_list",
                             "p_goods_base_category2_list",
                             "p_goods_base_material_list",
                             "p_goods_base_series_list",
                             "p_goods_base_season_list",
                             "p_goods_base_sex_list",
                             "p_goods_base_style_list",
                             "p_goods_base_made_in_list",
                             "p_goods_base_inside_material_list",
                             "p_goods_base_fill_material_list",
                             "p_goods_base_unit_list",
                             "p_goods_base_year_list",
                             "p_goods_base_item_list",
                             "p_goods_base_execute_standard_list",
                             "p_goods_base_safe_category_list",
                             "p_goods_base_reserve1_list",
                             "p_goods_base_authorisation_list",
                             "p_goods_base_manufacturer_list",
                             "p_goods_base_newold_list",
                             "p_goods_base_property_list",
                             "p_goods_base_xingzhi_list",
                             "p_goods_size_type_list",
                             "p_goods_base_color_list",
                             "p_goods_base_size_group_list"})
        registry.AddProcedure(name);
    registry.AddView("v_goods_base_size_group");
}

}  // namespace tools::initdb::app

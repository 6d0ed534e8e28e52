#include "tools/initdb/app/goods_dicts.h"

#include <string>
#include <string_view>

#include "tools/initdb/registry.h"

namespace tools::initdb::app {
namespace {

struct DictListProcedure {
    std::string_view name;
    std::string_view table;
    std::string_view key;
    std::string_view order;
};

// Years list the newest first; every other dictionary in key order.
constexpr DictListProcedure kProcedures[] = {
    {"p_goods_base_category_list", "DictCategory", "Category", "asc"},
    {"p_goods_base_category2_list", "DictCategoryTwo", "Category", "asc"},
    {"p_goods_base_material_list", "DictMaterial", "Material", "asc"},
    {"p_goods_base_series_list", "DictRange", "Range", "asc"},
    {"p_goods_base_season_list", "DictSeason", "Season", "asc"},
    {"p_goods_base_sex_list", "DictSex", "Sex", "asc"},
    {"p_goods_base_style_list", "DictPattern", "Pattern", "asc"},
    {"p_goods_base_made_in_list", "DictProducingArea", "ProducingArea", "asc"},
    {"p_goods_base_inside_material_list", "DictInsideMaterial", "InsideMaterial", "asc"},
    {"p_goods_base_fill_material_list", "DictFillMaterial", "FillMaterial", "asc"},
    {"p_goods_base_unit_list", "DictUnit", "Unit", "asc"},
    {"p_goods_base_year_list", "DictYear", "Year", "desc"},
    {"p_goods_base_item_list", "DictItem", "Item", "asc"},
    {"p_goods_base_execute_standard_list", "DictExecuteStandard", "ExecuteStandard", "asc"},
    {"p_goods_base_safe_category_list", "DictSafeCategory", "SafeCategory", "asc"},
};

}  // namespace

void RegisterGoodsDictObjects(Registry& registry) {
    registry.AddFragments("goods_dict_list_blocks");
    for (const DictListProcedure& p : kProcedures) {
        registry.AddProcedure(std::string(p.name)).CompletedBy([p](const InstallSettings&, TplVars& vars) {
            vars["DictProcedure"] = p.name;
            vars["DictTable"] = p.table;
            vars["DictKey"] = p.key;
            vars["DictOrder"] = p.order;
        });
    }
}

}  // namespace tools::initdb::app

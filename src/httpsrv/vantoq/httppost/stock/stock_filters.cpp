/*
 * Builds the filter menu shared by the stock reports as a list of picker widgets in a fixed order.
 * Picker fills the settings common to them, and StockFilterPickers adds the optional groups
 * according to the parts the report asks for.
 */
#include "httpsrv/vantoq/httppost/stock/stock_filters.h"

#include <string>
#include <string_view>
#include <utility>

#include "services/customer_account.h"

namespace httpsrv::vantoq::httppost::stock {
namespace {

// An empty api means the widget has nothing to query, so the caller must fill its Items.
zucommon::model::FilterWidget Picker(std::string_view id, std::string_view name, std::string_view api,
                                     bool auto_query, std::vector<std::string> display = {}) {
    zucommon::model::FilterWidget w;
    w.ID = id;
    w.Name = name;
    w.KeywordsFilter = true;
    w.QueryCount = 50;
    w.QueryApi = api;
    w.AutoQuery = auto_query;
    w.DisplayFields = std::move(display);
    return w;
}

}  // namespace

// The warehouse and shop flags each act twice, on the place picker and on its region picker near
// the end. With warehouses false, both warehouses and ware_regions are absent.
std::vector<zucommon::model::FilterWidget> StockFilterPickers(const StockFilterParts& parts) {
    std::vector<zucommon::model::FilterWidget> out;
    out.push_back(Picker("goodses", "货品", "goods.some", false, {"id", "name"}));
    if (parts.warehouses) out.push_back(Picker("warehouses", "仓库", "warehouse.some", true, {"id", "name"}));
    if (parts.shops) {
        out.push_back(Picker("shops", "店铺", "shop.some", false, {"id", "abbrev"}));
        auto modes = Picker("opn_modes", "经营方式", "", true);
        // The operating modes come with the menu itself, which is why this picker has no query
        // api.
        modes.Items = services::CustomerOpnModes(0);
        out.push_back(std::move(modes));
    }
    out.push_back(Picker("brands", "品牌", "brand.some", true));
    out.push_back(Picker("categories", "类别", "goods_base_category.some", true));
    out.push_back(Picker("categories2", "二级类别", "goods_base_category2.some", true));
    out.push_back(Picker("years", "年份", "goods_base_year.some", true));
    out.push_back(Picker("seasons", "季节", "goods_base_season.some", true));
    out.push_back(Picker("sexes", "性别", "goods_base_sex.some", true));
    if (parts.suppliers) out.push_back(Picker("suppliers", "供应商", "supplier.some", true, {"id", "name"}));
    // Both region pickers query the same api; only their ids tell a warehouse region from a shop
    // region.
    if (parts.warehouses) out.push_back(Picker("ware_regions", "仓库区域", "region.some", true));
    if (parts.shops) out.push_back(Picker("shop_regions", "店铺区域", "region.some", true));
    return out;
}

}  // namespace httpsrv::vantoq::httppost::stock

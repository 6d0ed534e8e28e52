#pragma once

// The filter menu records the stock reports share (goods, places and goods attributes).

#include <vector>

#include "zucommon/model/ui.h"

namespace httpsrv::vantoq::httppost::stock {

/// Which records a stock report's menu holds besides the goods and their attributes.
struct StockFilterParts {
    bool warehouses = true;  // warehouses and warehouse regions
    bool shops = true;       // shops, operating modes and shop regions
    bool suppliers = true;
};

/// goodses, warehouses, shops, opn_modes, brands, categories, categories2, years, seasons, sexes,
/// suppliers, ware_regions, shop_regions, less the parts left out.
std::vector<zucommon::model::FilterWidget> StockFilterPickers(const StockFilterParts& parts);

}  // namespace httpsrv::vantoq::httppost::stock

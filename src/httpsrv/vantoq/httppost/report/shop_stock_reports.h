#pragma once

// The paged reports of the shops and the stock (goods retail rank, salesman and shop analyses, the
// retail bills, the member summary, the goods stock by place and at one place, the warehouse stock
// card): entries of the paged protocol, each with the flags and keys it adds.

#include <string_view>
#include <vector>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::report {

/// The entries, in their order (PagedReports() holds them after the wholesale ones).
std::vector<services::ReportDef> ShopStockReports();

/// The modules on which a stock report's filter.perm_id may ask for show_cost; any other module
/// shows no cost.
const std::vector<std::string_view>& StockCostModules();

/// The drill-down pages of the stock card by bill kind.
zucommon::util::JsonObject WarehouseZkNavmap();

}  // namespace httpsrv::vantoq::httppost::report

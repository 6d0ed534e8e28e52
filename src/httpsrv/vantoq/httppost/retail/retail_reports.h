#pragma once

// What the shop reports of this package share: the columns of shop performance and the family's
// definition (dates, price arguments, the cost trim, the sum fields).

#include <string>
#include <vector>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The 42 columns of shop performance, in the report's order; the two shop columns with their widths.
std::vector<services::RptFieldDef> ShopPerfColumns(int shop_code_width, int shop_abbrev_width);
/// The 21 ids whose sums a shop performance run carries.
const std::vector<std::string>& ShopPerfSumFields();

/// The goods selectors of the retail filter forms: goods, brands, categories, years, seasons.
std::vector<zucommon::model::FilterWidget> GoodsSelectors();
/// The shop selectors: operating modes, shop groups, shops, regions, provinces, cities.
std::vector<zucommon::model::FilterWidget> ShopSelectors();

/// A shop performance report: the six date bounds, @PriceFieldSql and @exclude_retail_order_id, the
/// cost columns under show_cost on `module`, the procedure's `filters`, sums of the sum fields.
services::ReportDef ShopPerfFamily(std::string api_name, std::string procedure, std::string module,
                                   const std::vector<services::RptFieldDef>& columns,
                                   const std::vector<services::FilterDecl>& filters);

}  // namespace httpsrv::vantoq::httppost::retail

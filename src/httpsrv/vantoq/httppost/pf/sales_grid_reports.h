#pragma once

// The wholesale sales grids (goods sales detail, customer and goods sales summaries): outbound
// bills and customer returns of the franchise, wholesale and agency customers, one row per the
// report's grain whatever columns show, each a configured report-kit entry of one family.

#include <string>
#include <string_view>
#include <vector>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::pf {

/// A figure column: `numeric`, `lt0` (lt0TextColor "error") and `primary` (valueStyle
/// "color":"primary") each as the report's table gives them.
struct FigureOpts {
    bool numeric = true;
    bool lt0 = true;
    bool primary = true;
};
services::RptFieldDef FigureColumn(std::string_view id, std::string_view title, int width,
                                   FigureOpts opts = {});

/// A column the client cannot leave out of the chooser.
services::RptFieldDef Required(services::RptFieldDef c);

/// The shared part of a sales grid `id`: its list, procedure and module, the columns in their
/// default order, the period from filter.date_range, the first-page layout, the totals (with
/// rptcount, only with rows), the footer with the record count, and the base group of the date
/// range alone. The bare columns, rights, sums and selectors are the report's own.
services::ReportDef SalesGridReport(const std::string& id, const std::vector<services::RptFieldDef>& columns);

/// A selector of the sales grid forms: goodses, customers (franchise, wholesale and agency
/// customers), opn_modes (their three modes), regions ("客户区域"), brands, categories, years,
/// seasons, suppliers, warehouses ("仓库(用于库存)"), customer_groups, provinces, cities.
zucommon::model::FilterWidget SalesGridSelector(std::string_view id);

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Supplies the building blocks of the wholesale sales grids: figure columns, required columns, a
 * definition with the common settings, and the selectors. SalesGridReport fills in only what the
 * grids share, so a report takes its result and adds its own sums, rights and selectors.
 */
#include "httpsrv/vantoq/httppost/pf/sales_grid_reports.h"

#include <utility>

#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"
#include "services/customer_account.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::pf {

services::RptFieldDef FigureColumn(std::string_view id, std::string_view title, int width, FigureOpts opts) {
    services::RptFieldDef c = services::ReportColumn(id, title, width);
    if (opts.numeric) c["numeric"] = true;
    if (opts.lt0) c["lt0TextColor"] = "error";
    // The value is a fragment without braces, not a JSON object by itself.
    if (opts.primary) c["valueStyle"] = R"("color":"primary")";
    return c;
}

services::RptFieldDef Required(services::RptFieldDef c) {
    c["required"] = true;
    return c;
}

services::ReportDef SalesGridReport(const std::string& id,
                                    const std::vector<services::RptFieldDef>& columns) {
    services::ReportDef d;
    d.list.api_name = id + ".list";
    d.list.procedure = "p_" + id + "_list";
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = services::ColumnIds(columns);
    d.module = id;
    d.dates = services::ReportDates::kSingle;
    d.totals = {.rptcount = true, .with_rows_only = true};
    d.ui.footer = services::ReportFooter::kFooterWidget;
    d.ui.item_nontap = false;
    d.base_items = {services::DateRangeItem()};
    return d;
}

// The ids handled here must be tested before the fallback: customers, opn_modes and warehouses
// also exist in WholesaleSelector, with other options. An id known to neither throws there.
// Customers and opn_modes both pass 4 and have to stay in step.
zucommon::model::FilterWidget SalesGridSelector(std::string_view id) {
    if (id == "customers")
        return services::Selector(id, "客户", "customer.some?opnmodetype=4",
                                  {.auto_query = false, .display_fields = {"id", "abbrev"}});
    if (id == "opn_modes")
        return services::Selector(id, "经营方式", "", {.items = services::CustomerOpnModes(4)});
    if (id == "suppliers")
        return services::Selector(id, "供应商", "supplier.some", {.auto_query = false, .empty_option = true});
    if (id == "warehouses")
        return services::Selector(id, "仓库(用于库存)", "warehouse.some", {.display_fields = {"id", "name"}});
    if (id == "customer_groups") return services::Selector(id, "客户组", "customer_group.some");
    return WholesaleSelector(id);
}

}  // namespace httpsrv::vantoq::httppost::pf

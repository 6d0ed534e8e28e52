#pragma once

// The wholesale line reports (sale outbound, customer return, distribution): one bill x goods x
// colour x size row per line, summed over the columns the user shows, each a report-kit entry of
// one family; and the filter widgets the wholesale grid reports share.

#include <string>
#include <vector>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::pf {

/// What sets one line report of the family apart.
struct SaleLineKind {
    std::string id;          // report id: the list's api name, procedure and permission module
    std::string bill_title;  // the bill number's column title and filter label
    std::string date_label;  // the date range's filter label
    std::string mode_title;  // outbound_mode's column title and its selector's name
    // Columns after `state` (the bills the line came from or led to), with their filters: the
    // plain ones as text filters after manual_code and base items after bill_code, the check
    // ones as int filters after state and state menus after the state menu.
    std::vector<services::RptFieldDef> links;
    std::vector<zucommon::model::WidgetItem> link_items;
    services::ReportDetailLink detail;
    // The procedure's filters (services/list_filters.h), of which the report binds those its form
    // offers.
    std::vector<services::FilterDecl> filters;
};

/// The entry of a line report of the family.
services::ReportDef SaleLineReport(const SaleLineKind& kind);

/// The standard selector `id` of the wholesale grid forms: warehouses, customers, regions,
/// opn_modes, salesmans, outbound_modes, goodses, provinces, cities, brands, categories, years,
/// seasons.
zucommon::model::FilterWidget WholesaleSelector(std::string_view id);

/// A column the wholesale grids share, by id (bill_date, manual_code, the customer, warehouse,
/// salesman, goods, colour and size columns, the entry and audit days, the remark); the others
/// are the report's own.
services::RptFieldDef GridColumn(std::string_view id);

}  // namespace httpsrv::vantoq::httppost::pf

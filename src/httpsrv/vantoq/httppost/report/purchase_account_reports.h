#pragma once

// The paged reports of the purchase analyses, the purchase bill lists and the payable and
// receivable summaries: entries of the paged report table (paged_reports.h).

#include <vector>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::report {

/// The purchase analyses by supplier, brand and goods, the purchase details of a brand and of a
/// goods, the purchase receipt and return bill lists, and the supplier payable and customer
/// receivable summary grids.
std::vector<services::ReportDef> PurchaseAccountReports();

}  // namespace httpsrv::vantoq::httppost::report

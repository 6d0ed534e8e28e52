#pragma once

// The supplier account statement: the paged list of the supplier's audited purchase bills, shop
// purchase bills, payments and payable fees, with opening and closing payables for the app, and
// the statement as a PDF file.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPayableCheckNoSupplier = "缺少supplier_id参数";

Reply PayableCheckList(Request& r);
/// The statement as a PDF file under `files`: data_type 0 the summary statement, 1 the detail
/// statement (bill lines by size, then payments and fees), 2 the size-across detail statement.
Reply PayableCheckCreateFile(Request& r);

}  // namespace httpsrv::vantoq::httppost

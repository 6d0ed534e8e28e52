#pragma once

// The supplier account statement: the paged list of the supplier's audited purchase bills, shop
// purchase bills, payments and payable fees, with opening and closing payables for the app.

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPayableCheckNoSupplier = "缺少supplier_id参数";

Reply PayableCheckList(Request& r);

}  // namespace httpsrv::vantoq::httppost

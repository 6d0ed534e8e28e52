#pragma once

// The `saleorder` route family: the bill operations of the sales order with the permission module
// "saleorder", and its server-driven list with filter form, row UI and column chooser.

#include <string>
#include <string_view>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost::order {

inline constexpr std::string_view kSaleorderModule = "saleorder";

/// The output ids the user may choose: all of them, less `amount` without saleorder/show_amount.
std::vector<std::string> SaleorderGetSaleorderOutColumnIds(::common::dbutil::Session& db, std::string_view user_id);

Reply SaleorderList(Request& r);
Reply SaleorderFilterGet(Request& r);
Reply SaleorderUIGet(Request& r);
Reply SaleorderOutput(Request& r);

// The bill operations of the first family, run for the module "saleorder".
Reply SaleorderGet(Request& r);
Reply SaleorderAdd(Request& r);
Reply SaleorderSet(Request& r);
Reply SaleorderDel(Request& r);
Reply SaleorderState(Request& r);
Reply SaleorderFinish(Request& r);
Reply SaleorderPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost::order

#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/list_def.h"

// The shop fee bill: one fee of one shop (ERP ChargesEx, letter F), without lines or stock. A
// save with state 1 audits it; an audited bill is final.
namespace httpsrv::vantoq::httppost::retail {

inline constexpr std::string_view kFeeShopRequired = "店铺不能为空";

Reply ShopFeeGet(Request& r);
Reply ShopFeeAdd(Request& r);
Reply ShopFeeSet(Request& r);
Reply ShopFeeDel(Request& r);
Reply ShopFeeState(Request& r);
Reply ShopFeePrintData(Request& r);

/// shopFeeColumns: the fee list's columns by id.
const services::RptFieldMap& ShopFeeColumns();

/// The fee list on the report runner: the chosen columns (the number and the audit state always
/// carried), one amount column per fee item when the fee item is shown, the sums; the report goes
/// after its last page.
Reply ShopFeeList(Request& r);
Reply ShopFeeFilterGet(Request& r);
/// The list card with the delete and audit actions the user holds.
Reply ShopFeeUIGet(Request& r);
Reply ShopFeeDetailUIGet(Request& r);
Reply ShopFeeOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

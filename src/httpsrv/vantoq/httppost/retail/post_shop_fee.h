#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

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

}  // namespace httpsrv::vantoq::httppost::retail

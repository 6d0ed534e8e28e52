#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

// The shop retail sale: what a shop sold over the counter (and took back) with how it was paid.
// The ERP keeps the sales of self-run shops in Check (letter K) and those of every other shop in
// CheckL (letter L), of one layout; the payment lines of both in CheckPay. A stored bill is
// always worked on in the family it lies in.
namespace httpsrv::vantoq::httppost::retail {

inline constexpr std::string_view kRetailShopRequired = "店铺不能为空";
inline constexpr std::string_view kRetailLinesRequired = "明细不能为空";
inline constexpr std::string_view kRetailSalesmanRequired = "必须输入营业员";

Reply ShopRetailSaleList(Request& r);
/// A session, or a signed caller naming itself in `extra.from` (who sees no costs).
Reply ShopRetailSaleGet(Request& r);
Reply ShopRetailSaleAdd(Request& r);
Reply ShopRetailSaleSet(Request& r);
Reply ShopRetailSaleDel(Request& r);
Reply ShopRetailSaleState(Request& r);
Reply ShopRetailSalePrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

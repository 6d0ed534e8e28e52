#pragma once

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

// A shop's day: what it took in by payment method, its audited bills by kind, what it sold by
// brand; the closing of the day once its retail sales are audited; the retail payment methods.
namespace httpsrv::vantoq::httppost::retail {

inline constexpr std::string_view kDayShopMissing = "店铺不存在";
/// %d: the number of unaudited retail sales of the day.
inline constexpr std::string_view kDayUnauditedSales = "存在%d张未审核核销单，请审核后再日结";

/// Body of the three day endpoints (both required).
struct DayBalanceRequest {
    std::string ShopID;
    std::string BalanceDate;
};
void BindRecord(const zucommon::util::Json& value, DayBalanceRequest& out);

Reply ShopDaybalanceOverview(Request& r);
Reply ShopDaybalanceSet(Request& r);
Reply ShopRetailsaleDailyOverview(Request& r);
Reply RetailPaymentList(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

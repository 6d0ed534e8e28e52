#pragma once

// The shops: ERP customers of the shop operating modes, with their own rows and the managers and
// clerks of shop_user; the list shows only the shops of the caller's customer rights.

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

inline constexpr std::string_view kPermShop = "shop";
inline constexpr std::string_view kShopNotFoundText = "店铺信息不存在";
inline constexpr std::string_view kShopInUseText = "客户已经被使用，不能被删除";
/// The refusal of a user named as both a manager and a clerk of one shop.
std::string ShopStaffTwiceText(std::string_view user);

Reply ShopList(Request& r);
Reply ShopGet(Request& r);
Reply ShopAdd(Request& r);
Reply ShopSet(Request& r);
Reply ShopDel(Request& r);
Reply ShopSome(Request& r);

}  // namespace httpsrv::vantoq::httppost

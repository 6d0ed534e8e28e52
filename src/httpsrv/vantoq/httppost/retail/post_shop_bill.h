#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/list_def.h"
#include "zucommon/util/json_fwd.h"

// The shop goods bills: a shop's transfer-in from another shop (ERP ShopTin of Type 2), its receive
// of a warehouse delivery (ShopTin of Type 1), its transfer-out to another shop (ShopTout) and its
// return to a warehouse (DealeReturn of Type 1). Saves never audit; `.state` audits once and
// posts the shop's stock.
namespace httpsrv::vantoq::httppost::retail {

inline constexpr std::string_view kMoveOutShopRequired = "调出店铺不能为空";
inline constexpr std::string_view kMoveInShopRequired = "调入店铺不能为空";
inline constexpr std::string_view kMoveLinesRequired = "调入明细不能为空";
inline constexpr std::string_view kSendingWarehouseRequired = "出货仓库不能为空";
inline constexpr std::string_view kReceivingShopRequired = "收货店铺不能为空";
inline constexpr std::string_view kReceiveLinesRequired = "收货明细不能为空";
inline constexpr std::string_view kReturningShopRequired = "退货店铺不能为空";
inline constexpr std::string_view kReturnLinesRequired = "退货明细不能为空";

/// The shop names of a bill header read as `custom.customer_abbrev_as_name` says, from the
/// candidates "_<key>_abbrev" the header query gives; "_posted_time" the audit time outside "635".
void ResolveShopHeader(zucommon::util::JsonObject& bill);

/// A shop bill list: the stocktaking lists' settings, the shop names by
/// `custom.customer_abbrev_as_name` and remote sorting.
services::ListDef ShopBillList(services::ListDef def);

Reply ShopMoveinList(Request& r);
/// A session, or a signed caller naming itself in `extra.from`.
Reply ShopMoveinGet(Request& r);
Reply ShopMoveinAdd(Request& r);
Reply ShopMoveinSet(Request& r);
Reply ShopMoveinDel(Request& r);
Reply ShopMoveinState(Request& r);
Reply ShopMoveinPrintData(Request& r);

Reply ShopReceiveList(Request& r);
Reply ShopReceiveGet(Request& r);
Reply ShopReceiveAdd(Request& r);
Reply ShopReceiveSet(Request& r);
Reply ShopReceiveDel(Request& r);
Reply ShopReceiveState(Request& r);
Reply ShopReceivePrintData(Request& r);

/// With `filter.for` "shop_movein" the transfer-outs a transfer-in may still take in.
Reply ShopMoveoutList(Request& r);
Reply ShopMoveoutGet(Request& r);
Reply ShopMoveoutAdd(Request& r);
Reply ShopMoveoutSet(Request& r);
Reply ShopMoveoutDel(Request& r);
Reply ShopMoveoutState(Request& r);
Reply ShopMoveoutPrintData(Request& r);

/// With `filter.for` "sale_inbound_return" the audited returns a warehouse receipt may still take.
Reply ShopReturnList(Request& r);
Reply ShopReturnGet(Request& r);
Reply ShopReturnAdd(Request& r);
Reply ShopReturnSet(Request& r);
Reply ShopReturnDel(Request& r);
Reply ShopReturnState(Request& r);
Reply ShopReturnPrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

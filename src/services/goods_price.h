#pragma once

// The price a bill line starts from. A bill's price mode word or, failing that, its bill kind
// names one of the goods' price fields; the ERP's price procedures give a wholesale customer's
// (p_GetPriceByBatch) or a shop's (p_GetPriceByRetail) price of one goods; the goods read
// endpoints combine them with the customer's last and lowest outbound prices.

#include <optional>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// sale_outbound, sale_distribute, company_sale_outbound, company_sale_distribute,
/// sale_inbound_return, company_sale_inbound_return.
bool IsSaleGroupKind(std::string_view kind);
/// purchase_inbound, purchase_outbound_return.
bool IsPurchaseGroupKind(std::string_view kind);
/// shop_retailsale, shop_receive, shop_return.
bool IsShopPriceKind(std::string_view kind);

/// GoodsGetPriceFieldByMode: "买断" whole_price, "期货" qiprice, "补货" buprice, "铺货" puprice
/// (spaces at both ends ignored); any other word "".
std::string GoodsGetPriceFieldByMode(std::string_view mode);

/// GoodsGetDefaultPriceField: purchase_price for the purchase group; custom.sale_outbound_default_price
/// (buprice when empty) for the outbound and distribution kinds; custom.sale_inbound_return_default_price
/// (buprice when empty) for the return kinds; unit_price for any other kind.
std::string GoodsGetDefaultPriceField(std::string_view kind);

struct GoodsPriceRow {
    std::optional<zucommon::util::JsonObject> row;  // the procedure's first row; none when it gave no row
    double price = 0;      // batch: the row's value under the price name; retail: the shop's price
    double tag_price = 0;  // the row's dpprice
};

/// GoodsGetPriceByBatch: the customer's price of one goods (p_GetPriceByBatch, row form). With the
/// ERP price precision (options BalancePriceDigit) 0 or 1 the six prices are rounded down to that
/// many decimals. `price_name` whole_price reads maiprice; a name the row lacks gives 0.
GoodsPriceRow GoodsGetPriceByBatch(common::dbutil::Session& db, std::string_view customer_id,
                                   std::string_view goods_no, std::string_view price_name);

/// GoodsGetPriceByRetail: a shop's price of one goods (p_GetPriceByRetail): its first result set's
/// first row, or the second set's when the first has none; `price` = unitprice, `tag_price` = dpprice.
GoodsPriceRow GoodsGetPriceByRetail(common::dbutil::Session& db, std::string_view customer_id,
                                    std::string_view goods_no);

/// The bill context of a goods read.
struct BillEntryContext {
    std::string price_type;  // the bill kind
    std::string customer_id;
    std::string shop_id;
    std::string supplier_id;
    std::string mode;
    std::string user_id;
};

/// The starting prices of a bill line for `record` (a goods row with its price fields), written
/// into it by the group of the bill kind: shop kinds, the purchase group, the sale group and
/// "order"; any other kind changes nothing. `goods_id` names the goods' lines on bills,
/// `goods_code` the goods the ERP price procedures are asked about. The last outbound price is
/// logged in the background (writeLastOutboundPriceLog).
void ApplyBillEntryPrices(common::dbutil::Session& db, zucommon::util::JsonObject& record, std::string_view goods_id,
                          std::string_view goods_code, const BillEntryContext& ctx);

/// writeLastOutboundPriceLog: with custom.lastoutboundprice_log_goods on, one JSON line in
/// logs/goods_<yyyy-mm-dd>.log beside the save logs (WriteLastOutboundPriceLog, mode 0640);
/// failures go to the main log only.
void writeLastOutboundPriceLog(std::string_view customer_id, std::string_view goods_id, std::string_view user_id,
                               std::string_view outbound_date, double outbound_price, std::string_view outbound_id,
                               std::string_view account_customer_id, std::string_view last_customer_id);

}  // namespace services

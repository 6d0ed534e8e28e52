#pragma once

// Discounts of bill lines: a line's price divided by the goods' tag price of the party's price
// type (Customer.BalancePriceType selects UnitPrice or DpPrice2 … DpPrice12 of Goods), as
// decimal(18,4), 0 when either price is 0 or NULL. Some kinds also keep that tag price on the
// line. Every function works on the caller's session (inside its transaction) and throws
// DbError, or Error "客户[<id>]不存在" for a party the ERP lacks (no price type can be chosen).

#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// One kind's goods table and the columns the discount reads and writes.
struct DiscountLines {
    std::string_view goods_table;    // "SortingGoods"
    std::string_view bill_column;    // "SortingID"
    std::string_view price_column;   // the line price divided by the tag price
    std::string_view tag_column{};   // receives the tag price (0 for NULL); empty: none
};

/// The discount update of `lines` for bill `bill_id`, priced for `party_id`.
void UpdateBillDiscount(common::dbutil::Session& db, const DiscountLines& lines, std::string_view bill_id,
                        std::string_view party_id);

/// The discount update of `lines` against the goods' own tag price column `tag_column` of Goods
/// ("UnitPrice"), for bills without a party whose price type would choose it.
void UpdateBillDiscountAt(common::dbutil::Session& db, const DiscountLines& lines, std::string_view bill_id,
                          std::string_view tag_column);

/// Purchase order: PurchaseGoods.Discount = Price / the goods' UnitPrice.
void PurchaseOrderUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id);

/// Distribution bill: SortingGoods.Discount = UnitPrice / tag price.
void SaleDistributeUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                  std::string_view customer_id);
/// Outbound bill: DeliveryGoods.BalancePrice = tag price, Discount = UnitPrice / tag price.
void SaleOutboundUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                std::string_view customer_id);
/// Shop move-out notice: ShopApplyoutGoods.Discount = BalancePrice / tag price of the shop.
void CustomerMoveoutNoticeUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                         std::string_view shop_id);
/// Customer return notice: RenoticeGoods.UnitPrice = tag price, Discount = BalancePrice / it.
void CustomerReturnNoticeUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                        std::string_view customer_id);
/// Customer return: the same on PuReceiptGoods and, unless the ERP is "635", PuReceiptSSGoods.
void SaleInboundReturnUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                     std::string_view customer_id);
/// Shop transfer-out: ShopToutGoods.UnitPrice = tag price, Discount = BalancePrice / it.
void CustomerMoveoutUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                   std::string_view shop_id);
/// Shop receipt or transfer-in: the same on ShopTinGoods and, unless the ERP is "635", ShopTinSSGoods.
void ShopReceiveUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id, std::string_view shop_id);

}  // namespace services

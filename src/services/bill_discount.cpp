/*
 * Recomputes the Discount of a bill's goods lines as the line price divided by a price from Goods.
 * Each document kind has a constant naming its goods table, bill column and price column, and the
 * public functions only pair that constant with a bill and a party. The party decides which Goods
 * column serves as the base, except for purchases, where it is fixed. The lines must already be
 * written, because one update statement works on the stored rows.
 */
#include "services/bill_discount.h"

#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "services/price_payway.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace services {

namespace {

// The ERP tables and columns below are fixed names of this file, never request values.
constexpr DiscountLines kSorting{"SortingGoods", "SortingID", "UnitPrice"};
// The optional fourth name is the column that receives the Goods price used as the base. Here the
// line price is UnitPrice and the base goes to BalancePrice; the return, receipt and transfer
// tables below have it the other way round.
constexpr DiscountLines kDelivery{"DeliveryGoods", "DeliveryID", "UnitPrice", "BalancePrice"};
// Without a fourth name only Discount is written.
constexpr DiscountLines kShopApplyout{"ShopApplyoutGoods", "ShopApplyoutID", "BalancePrice"};
constexpr DiscountLines kRenotice{"RenoticeGoods", "RenoticeID", "BalancePrice", "UnitPrice"};
constexpr DiscountLines kPuReceipt{"PuReceiptGoods", "PureceiptID", "BalancePrice", "UnitPrice"};
constexpr DiscountLines kPuReceiptSS{"PuReceiptSSGoods", "PureceiptID", "BalancePrice", "UnitPrice"};
constexpr DiscountLines kShopTout{"ShopToutGoods", "ShopToutID", "BalancePrice", "UnitPrice"};
constexpr DiscountLines kShopTin{"ShopTinGoods", "ShopTinID", "BalancePrice", "UnitPrice"};
constexpr DiscountLines kShopTinSS{"ShopTinSSGoods", "ShopTinID", "BalancePrice", "UnitPrice"};
constexpr DiscountLines kPurchase{"PurchaseGoods", "Purchase_ID", "Price"};

}  // namespace

void UpdateBillDiscount(common::dbutil::Session& db, const DiscountLines& lines, std::string_view bill_id,
                        std::string_view party_id) {
    // The result is the name of a Goods column, not a price; an empty one stops the call before
    // anything is updated.
    const std::string tag = GetGoodsUnitPriceFieldBase(db, party_id, "BalancePriceType");
    if (tag.empty()) throw zucommon::util::Error("客户[" + zucommon::util::ShownValue(party_id) + "]不存在");
    UpdateBillDiscountAt(db, lines, bill_id, tag);
}

void UpdateBillDiscountAt(common::dbutil::Session& db, const DiscountLines& lines, std::string_view bill_id,
                          std::string_view tag) {
    // The column names become part of the statement text, so tag must be a known column name and
    // never request input; only the bill id is bound.
    const std::string price = "g." + std::string(lines.price_column);
    const std::string goods_price = "b." + std::string(tag);
    // A missing or zero price on either side gives 0, which also avoids a division by zero. A line
    // at 80 with a base of 100 gets 0.8000.
    std::string sql = "update g set Discount = case when isnull(" + price + ", 0) = 0 or isnull(" +
                      goods_price + ", 0) = 0 then 0 else cast(" + price + " / " + goods_price +
                      " as decimal(18, 4)) end";
    if (!lines.tag_column.empty())
        sql += ", " + std::string(lines.tag_column) + " = isnull(" + goods_price + ", 0)";
    // The inner join leaves lines whose goods number is not in Goods unchanged.
    sql += " from " + std::string(lines.goods_table) +
           " g inner join Goods b on b.Goods_No = g.Goods_No where g." + std::string(lines.bill_column) +
           " = ?";
    db.Exec(sql, bill_id);
}

void PurchaseOrderUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id) {
    // Purchases are measured against Goods.UnitPrice, so no party is looked up and none can be
    // missing.
    UpdateBillDiscountAt(db, kPurchase, bill_id, "UnitPrice");
}

void SaleDistributeUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                  std::string_view customer_id) {
    UpdateBillDiscount(db, kSorting, bill_id, customer_id);
}

void SaleOutboundUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                std::string_view customer_id) {
    UpdateBillDiscount(db, kDelivery, bill_id, customer_id);
}

void CustomerMoveoutNoticeUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                         std::string_view shop_id) {
    // The shop goes through the same lookup as a customer, so an unknown shop raises the customer
    // error.
    UpdateBillDiscount(db, kShopApplyout, bill_id, shop_id);
}

void CustomerReturnNoticeUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                        std::string_view customer_id) {
    UpdateBillDiscount(db, kRenotice, bill_id, customer_id);
}

void SaleInboundReturnUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                     std::string_view customer_id) {
    UpdateBillDiscount(db, kPuReceipt, bill_id, customer_id);
    // Other ERP generations than 635 have a second goods table for the same bill id, which needs
    // the same update.
    if (!common::dbutil::IsVersion635()) UpdateBillDiscount(db, kPuReceiptSS, bill_id, customer_id);
}

void CustomerMoveoutUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id,
                                   std::string_view shop_id) {
    UpdateBillDiscount(db, kShopTout, bill_id, shop_id);
}

void ShopReceiveUpdateDiscount(common::dbutil::Session& db, std::string_view bill_id, std::string_view shop_id) {
    UpdateBillDiscount(db, kShopTin, bill_id, shop_id);
    // As with sale returns, the second table is updated only outside generation 635. Both updates
    // use db, so the caller's transaction has to hold them together.
    if (!common::dbutil::IsVersion635()) UpdateBillDiscount(db, kShopTinSS, bill_id, shop_id);
}

}  // namespace services

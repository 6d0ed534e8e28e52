#pragma once

// Bills that an audit derives from the audited one, copied row for row inside the caller's
// audit transaction: a shop receipt from a warehouse delivery, a shop return from a customer
// return receipt, a warehouse delivery from a distribution bill. Each takes a new bill number,
// copies the header (with the source's posted columns when `posted`), the goods rows and their
// colour x size rows (a new goods row's key is the new number followed by the last 5 characters
// of its source row's key), and writes the stock of a posted bill. Nothing is undone here: the
// caller's transaction rolls a failure back.

#include <string>
#include <string_view>
#include <utility>

#include "zucommon/util/error.h"

namespace common::dbutil {
class Session;
}

namespace services {

inline constexpr std::string_view kShopTinRemark = "仓库出货审核时自动生成";
inline constexpr std::string_view kDeliveryFromSortingRemark = "仓库配货审核时自动生成";
/// Follows the receipt number in the remark of a shop return.
inline constexpr std::string_view kDealereturnRemarkSuffix = ",仓库收退货审核时自动生成";

/// A failure after the new bill number was taken: the error's text with that number.
class DerivedBillError : public zucommon::util::Error {
public:
    DerivedBillError(const zucommon::util::Error& cause, std::string bill_id)
        : zucommon::util::Error(cause.what(), cause.code(), cause.detail()), bill_id_(std::move(bill_id)) {}
    const std::string& bill_id() const { return bill_id_; }

private:
    std::string bill_id_;
};

/// CreateShopTinFromDelivery: a shop receipt (ShopTin, letter I) of `shop_id` from the delivery,
/// its rows written twice (ShopTinGoods/ShopTinDetail and the received-quantity pair
/// ShopTinSSGoods/ShopTinSSDetail); the shop stock of a posted one is written from the received
/// pair. Returns the new number. Throws the first error ("<source title>[id]不存在" for a source
/// bill that is not there, before the number is taken); DerivedBillError once the number is taken.
std::string CreateShopTinFromDelivery(common::dbutil::Session& db, std::string_view delivery_id,
                                      std::string_view shop_id, std::string_view remark, bool posted);

/// CreateDealereturnFromPureceipt3: a shop return (Dealereturn, letter N) of `customer_id` from
/// the received-quantity rows (PuReceiptSSGoods/PuReceiptSSDetail) of the customer return
/// receipt; the shop stock of a posted one is written negated.
std::string CreateDealereturnFromPureceipt3(common::dbutil::Session& db, std::string_view pureceipt_id,
                                            std::string_view customer_id, std::string_view remark,
                                            bool posted);

/// CreateDeliveryFromSorting: a warehouse delivery (letter D) from the distribution bill, of Type
/// 2 for a self-run customer and 1 otherwise; with custom.auto_delivery_write_order_maker_to_manualid
/// its Manual_ID becomes the sales order's operator code and name (the distribution bill's own
/// Manual_ID when the operator has no [Right] row). The distribution bill is marked done (flag 1)
/// whether or not the delivery is posted; the warehouse stock of a posted one is written negated.
std::string CreateDeliveryFromSorting(common::dbutil::Session& db, std::string_view sorting_id,
                                      std::string_view customer_id, std::string_view remark, bool posted);

}  // namespace services

#pragma once

// Pieces the order endpoints share: the order's lines in colour x size form, the size lists of
// the size groups a work table uses, the 上新/补货 marks of a saved or audited order, the
// delivery-address block at the start of an order's remark, and work-table clean-up.

#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace httpsrv::vantoq::httppost::order {

/// The goods rows of an order (each with its colour x size rows) and its size groups.
struct OrderLines {
    zucommon::util::JsonArray goods;
    zucommon::util::JsonArray sizes;
};

/// One goods row per order line (by OrderGoodsID), its `detail` the colour x size rows of that
/// line only, through p_GetColDataFromSize; `unit_price` from the v_goods column `price_column`.
/// Runs its work tables in a transaction of its own.
OrderLines ReadOrderLines(::common::dbutil::Session& db, std::string_view order_id, std::string_view price_column,
                          int size_count);

/// The size groups named in `table`.size_group_id: [{id, sizes: [size, …]}] in size-column order.
zucommon::util::JsonArray SizeGroupsOf(::common::dbutil::Session& db, const std::string& table);

/// The 上新/补货 marks of the order's goods rows and colour rows, when the configuration asks.
void MarkOrderNewStatus(::common::dbutil::Session& tx, std::string_view order_id);

/// "{发货地址:" (14 bytes): the delivery-address block that may open an order's remark.
inline constexpr std::string_view kAddressBlockStart = "{发货地址:";

/// The address id of the block that opens `remark`; empty without a block or without its "}".
std::string AddressOfRemark(std::string_view remark);
/// `remark` with its opening block replaced by (or, without one, preceded by) the block of `address_id`.
std::string RemarkWithAddress(std::string_view remark, std::string_view address_id);

}  // namespace httpsrv::vantoq::httppost::order

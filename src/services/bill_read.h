#pragma once

// The goods lines of a bill as the bill reads return them: one line per goods row of the bill,
// each with its own colour x size cells (by the goods-row key, so a goods on two lines keeps the
// cells of each), the size count and the size groups the lines use.
//
//   auto tx = db.Begin();
//   const auto lines = services::ReadBillGoodsLines(*tx, {.goods_table = "RenoticeGoods", …}, id);
//   data["detail"] = lines.detail; data["size_count"] = lines.size_count; data["sizes"] = lines.sizes;

#include <cstdint>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// The tables and columns of one bill kind's lines. Names stand in SQL text: each must be a plain
/// identifier (Error otherwise, before any statement).
struct BillReadTables {
    std::string_view goods_table;       // "RenoticeGoods"
    std::string_view detail_table;      // "RenoticeDetail"
    std::string_view bill_id_column;    // "RenoticeID"
    std::string_view goods_key_column;  // "RenoticeGoodsID"
    std::string_view price_column;      // the line's price: "BalancePrice"
    std::string_view unit_price_field;  // the v_goods column shown as unit_price: "unit_price"
};

struct BillGoodsLines {
    zucommon::util::JsonArray detail;  // {id, code, name, unit_price, price, remark, avatar_url, size_group_id, detail}
    int64_t size_count = 0;
    zucommon::util::JsonArray sizes;  // {id: size class, sizes: [size …]} of the classes the lines use
};

/// Reads the lines of bill `bill_id` inside the caller's transaction (its work tables live on
/// that connection and are dropped before it returns). Cells hold the sizes with a quantity,
/// ordered by colour name, then size column. Throws DbError, and Error for a name that is not plain.
BillGoodsLines ReadBillGoodsLines(common::dbutil::Session& tx, const BillReadTables& tables,
                                  std::string_view bill_id);

}  // namespace services

#pragma once

// The goods detail block of a bill page: the bill's goods lines with their colour x size cells
// and the size groups they use, in one transaction.

#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Db;
}

namespace httpsrv::openapi {

/// The line tables of a page: goods lines keyed by `line_key`, their size rows joined on the
/// same key, and the lines' bill-number column.
struct PageGoodsTables {
    std::string_view goods;     // "DeliveryGoods"
    std::string_view detail;    // "DeliveryDetail"
    std::string_view bill_id;   // "DeliveryID"
    std::string_view line_key;  // "DeliveryGoodsID"
};

struct PageGoods {
    zucommon::util::JsonArray
        detail;  // {id, code, name, unit_price, price, remark, avatar_url, size_group_id, detail}
    zucommon::util::Json sizes;  // [{id, sizes}], null when the bill has no goods lines
};

/// The block for bill `bill_id`: `price` is the SQL expression `price_expr` and `unit_price`
/// `unit_price_expr` (empty: the goods' v_goods unit_price), both over the line (alias g) and
/// its ERP Goods row (alias gd). Each line keeps its own cells. Throws DbError.
PageGoods ReadPageGoods(common::dbutil::Db& db, const PageGoodsTables& tables, std::string_view bill_id,
                        std::string_view price_expr, std::string_view unit_price_expr);

}  // namespace httpsrv::openapi

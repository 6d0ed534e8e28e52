#pragma once

// The read shape of a goods bill, shared by the bill reads: the goods lines, each with its own
// colour x size cells (by goods-row key, so a goods on two lines never shows the cells of both),
// the size groups the lines use, and the debts of the bill's customer.
//
//   auto goods = services::ReadBillGoods(db, {"DeliveryGoods", "DeliveryDetail", "DeliveryID",
//                                             "DeliveryGoodsID", "UnitPrice"}, id, price_field);
//   header["detail"] = goods.detail; header["sizes"] = goods.sizes; header["size_count"] = goods.size_count;

#include <cstdint>
#include <string>
#include <string_view>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Db;
class Session;
}  // namespace common::dbutil

namespace services {

/// The line tables of a bill and the goods-row column holding the bill's price.
struct BillReadTables {
    std::string_view goods_table;       // "DeliveryGoods"
    std::string_view detail_table;      // "DeliveryDetail"
    std::string_view bill_id_column;    // "DeliveryID"
    std::string_view goods_key_column;  // "DeliveryGoodsID"
    std::string_view price_column;      // "UnitPrice": `price` of each line
    bool master_price = false;          // `price` is the ERP Goods row's UnitPrice (lines without prices)
    // Set by the open bill pages: SQL expressions over the goods line (alias g) and its ERP
    // Goods row (alias gd) for `price` and `unit_price`, in place of price_column and the
    // v_goods price; fixed texts of the caller, never request input.
    std::string_view price_expr;
    std::string_view unit_price_expr;
    bool avatar_ts = false;  // the picture through f_url_add_timestamp
    std::string_view remark_column = "explain";  // the line remark
    // The goods-row column of the expected delivery date; set: each line carries `delivery_date`
    // (yyyy-mm-dd, "" when none).
    std::string_view delivery_date_column;
};

struct BillGoods {
    zucommon::util::JsonArray
        detail;  // lines {id, code, name, unit_price, price, remark, avatar_url, size_group_id, detail}
    zucommon::util::JsonArray sizes;  // {id: size class, sizes: [size …] in column order}
    int64_t size_count = 0;
};

/// The goods lines in goods-row key order, their cells {color_id, color_name, size_id, size_name,
/// quantity, size_ordidx} by colour name and size column, through the ERP's p_GetColDataFromSize
/// in one transaction of its own; `unit_price_field` is the v_goods price column of the customer
/// (GetGoodsUnitPriceFieldByBatchForV). Throws DbError.
BillGoods ReadBillGoods(common::dbutil::Db& db, const BillReadTables& tables, std::string_view bill_id,
                        std::string_view unit_price_field);

/// The totals and debts of a read with out_all, put into `header`: bill_quantity, bill_amount,
/// bill_debt (amount - received - change), bill_money (amount + express), total_debt and
/// last_debt, or with the company account receivable_money, and extra_infos []. `header` holds
/// customer_id, company_id, received_money, change_money, express_money, state and audit_time.
void PutBillDebts(common::dbutil::Session& db, const BillReadTables& tables, std::string_view bill_id,
                  bool company_account, zucommon::util::JsonObject& header);

}  // namespace services

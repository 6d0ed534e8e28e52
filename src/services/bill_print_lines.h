#pragma once

// The goods lines of a bill's print data in the layout of its print type, shared by the goods
// bills that print from their goods and colour x size tables (outbound, distribution, order,
// customer return):
//
//   const auto setting = services::ReadBillPrintSetting(db, "order", req);   // refuses tsc x 3/4
//   const services::BillLineTables tables{"OrderGoods", "OrderDetail", "OrderID", "OrderGoodsID"};
//   services::FillBillPrintLines(db, tables, req.ID, tag_price_column, setting.print_type,
//                                req.NonGroup, data);
//   const auto totals = services::ReadBillPrintTotals(db, tables, req.ID, tag_price_column);

#include <cstdint>
#include <string_view>

#include "dbmodel/settings.h"
#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace zucommon::model {
struct PrintData;
}

namespace services {

/// Label printers have no form with one column per size.
inline constexpr std::string_view kTscNoSizeColumns = "标签打印机还未适配尺码横排打印";

/// The print setting `setting_id` with the request's print type and printer command applied (a
/// missing row reads as print type 0 and no command). Throws Error kTscNoSizeColumns when the
/// print type is 3 or 4 and the command is "tsc" (compared exactly: other spellings are not the
/// label printer and get the generic printer's template).
dbmodel::PrintSetting ReadBillPrintSetting(common::dbutil::Session& db, std::string_view setting_id,
                                           const zucommon::model::PrintData& req);

/// The tables of a bill's lines. The names stand in SQL text and come from code, never from a
/// request; each must be a plain identifier.
struct BillLineTables {
    std::string_view goods_table;     // "OrderGoods": Goods_No, UnitPrice, Quantity, Explain
    std::string_view detail_table;    // "OrderDetail": ColorID, S1..Sn
    std::string_view bill_id_column;  // "OrderID"
    std::string_view key_column;      // "OrderGoodsID", the goods-row key of both tables
    /// Lines carry the goods' category and the line's remark (outbound forms print them).
    bool category_and_remark = false;
    /// The goods table's remark column.
    std::string_view remark_column = "explain";
    /// The line price column of the goods table ("BalancePrice" on returns).
    std::string_view price_column = "UnitPrice";
    /// Print type 1: `id` is the trimmed goods number (else as stored) and bill_goods_count the
    /// number of rows (else the number of groups CommonPrintDataGetDetail counts).
    bool trim_line_id = true;
    bool count_line_rows = true;
    /// The per-size rows are ordered by the goods-row key and then by this column of the pivot.
    std::string_view size_rows_then_by = "goods_no";
    /// Print types 3 and 4 are the size-column and size-group forms; false: they print one row
    /// per size as every type but 1 and 2 does (the return notice).
    bool size_column_forms = true;
    /// Lines carry the tag price (`unit_price`, `unit_amount`); false: the tag price column is
    /// not read and may be empty.
    bool tag_prices = true;
    /// The tag price is the goods table's own column of that name (a retail line's list price),
    /// not the Goods row's; the size-group form (type 4) still reads the Goods row.
    bool tag_price_on_line = false;
    /// The goods table's discount column the rows of every type but 4 carry as `discount`; empty:
    /// none.
    std::string_view discount_column;
    /// The goods table holds a line price (`price_column`); false: it holds none (counts) and the
    /// tag price stands in for it.
    bool line_prices = true;
    /// Rows of every form but 4 carry the goods' mnemonic code (`helpremember`) after the name.
    bool help_remember = false;
};

/// Puts the bill's lines into `data` in the layout of `print_type`, with `tag_price_column` (a
/// Goods price column: "UnitPrice", "DpPrice2" …) as the tag price. A `sign` of -1 turns every
/// printed quantity and amount of the lines (size cells included), never a price:
///   1      one row per goods line by goods-row key; __detail_length, detail (grouped by id unless
///          `non_group`), bill_goods_count = rows (or groups, see BillLineTables)
///   2      one row per goods and colour, the sizes summed; __detail_length, detail, bill_goods_count
///          (groups or runs of equal id)
///   3      (size_column_forms) one row per goods line and colour with s1..sn; sizes (the size names of each
///   size class
///          of the bill in size-column order, filled up with "" to the longest), sizes_last_index,
///          __detail_length, detail (the rows as they are)
///   4      (size_column_forms) FillPrintData4 with the goods line price
///   other  one row per goods line, colour and size through the ERP's p_GetColDataFromSize, in one
///          transaction whose work tables are dropped after use; as 2
/// Throws the database's error.
void FillBillPrintLines(common::dbutil::Session& db, const BillLineTables& tables, std::string_view bill_id,
                        std::string_view tag_price_column, int64_t print_type, bool non_group,
                        zucommon::util::JsonObject& data, int sign = 1);

struct BillPrintTotals {
    int64_t quantity = 0;
    double amount = 0;       // sum of line price x quantity
    double unit_amount = 0;  // sum of tag price x quantity
};

/// The totals over the bill's goods lines (0 without lines).
BillPrintTotals ReadBillPrintTotals(common::dbutil::Session& db, const BillLineTables& tables,
                                    std::string_view bill_id, std::string_view tag_price_column);

}  // namespace services

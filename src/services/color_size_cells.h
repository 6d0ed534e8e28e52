#pragma once

// The colour x size cells of a bill's goods lines: the ERP keeps a line's quantities per colour in
// the size columns S1..Sn of its detail rows; ColorSizeCells turns them into one cell per line,
// colour and size (over SizePivot and p_GetColDataFromSize) and AttachColorSizeCells gives each
// line its own cells, matched by the line's key, so a goods on two lines keeps each line's cells.
// A bill detail passes its own tables:
//
//   auto tx = db.Begin();
//   auto cells = services::ColorSizeCells(*tx, {"dbo.DeliveryGoods", "dbo.DeliveryDetail",
//                                               "DeliveryGoodsID", "DeliveryID"}, bill_id);
//   tx->Commit();
//   services::AttachColorSizeCells(lines, cells);   // lines: rows whose `id` is the line key

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "zucommon/util/json.h"

namespace services {

/// Where the size rows of a bill's lines are. Every member is a plain object name (refused
/// otherwise), never a request value.
struct ColorSizeSource {
    std::string line_table;    // the goods lines: "dbo.DeliveryGoods", "dbo.PuReceiptSSGoods", a view
    std::string detail_table;  // their colour rows with S1..Sn: "dbo.DeliveryDetail"
    std::string line_key;      // the column both tables share: "DeliveryGoodsID"
    std::string bill_column;   // the bill number column of the line table: "DeliveryID"
    std::string extra_where;   // further terms over the lines (alias b), code-made: " and b.Goods_No = ?"
};

/// Line key (its JSON text form: a text as it stands, a number as written) → the line's cells.
using LineCells = std::map<std::string, zucommon::util::JsonArray, std::less<>>;

/// ColorSizeCells: the cells of bill `bill_id`'s lines (plus `extra_args` for `extra_where`), each
/// {color_id (trimmed), color_name (vGoodsColor's name of the goods and colour, "" without one),
/// size_id (the size's name in its class), quantity (the line's sum, never 0)}, per line in colour
/// order and then the sizes' DisplayIndex order. Runs on `tx` (a transaction): its work tables are
/// gone when it returns or throws. Throws zucommon::util::Error for a name that is not plain and
/// DbError.
LineCells ColorSizeCells(common::dbutil::Session& tx, const ColorSizeSource& source, std::string_view bill_id,
                         std::vector<common::dbutil::Value> extra_args = {});

/// The key of a line or cell: its `key` member as text ("" when absent or null).
std::string LineKey(const zucommon::util::JsonObject& row, std::string_view key = "id");

/// Sets `detail` of every line of `lines` to the cells of its `key` member (moved out of `cells`),
/// null when it has none.
void AttachColorSizeCells(zucommon::util::JsonArray& lines, LineCells& cells, std::string_view key = "id");

}  // namespace services

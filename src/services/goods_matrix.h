#pragma once

// One goods laid out by place (or trading partner), colour and size: a route fills a row table
// (the goods, the place columns, optionally a price, the colour and the size columns S1..Sn) and
// MatrixReply turns it into cells with SizePivot and shapes the reply: the totals, the sizes that
// occur (in DictSize.DisplayIndex order), the place rows and the rows summed over all places.
//
//   services::SizePivot pivot(*tx);
//   const std::string rows = services::MatrixRowTable(pivot, spec, "StockDetail");
//   tx->Exec("insert into " + rows + " (…) select …");
//   services::MatrixReply(*tx, pivot, rows, spec, ask, head);   // fills head
//   pivot.Close();

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

class SizePivot;

inline constexpr std::string_view kMatrixTotalLabel = "汇总数据";
inline constexpr std::string_view kInvalidDataTypeText = "无效的data_type参数";

/// Where the rows summed over every place go.
enum class MatrixTotals {
    kTotalDetail,  // always, under `total_detail`; empty lists stay []
    kLeadingRows,  // with out_total only, in front of the place rows in `detail`, which is null when empty
};

/// What a route's matrix holds.
struct MatrixSpec {
    // The place columns of the row table, in order, with their SQL types.
    std::vector<std::pair<std::string, std::string>> places;
    // The place columns that order the place rows.
    std::vector<std::string> place_order;
    // The key of a total row that holds "汇总数据" (leading rows only).
    std::string label_key;
    // quantity and amount (the row table carries a price) instead of stock.
    bool amount = false;
    MatrixTotals totals = MatrixTotals::kTotalDetail;
};

/// What the request asks of the matrix.
struct MatrixAsk {
    int data_type = 0;  // 0 colour and size, 1 colour, 2 the whole goods
    bool sum_quantity = false;
    bool out_total = false;
};

/// Throws Error "无效的data_type参数" unless 0 <= data_type <= 2.
void CheckMatrixDataType(int data_type);

/// A new empty row table of `spec` whose size columns take the types of those of `size_base`
/// (an ERP detail table). Dropped with the pivot.
std::string MatrixRowTable(SizePivot& pivot, const MatrixSpec& spec, std::string_view size_base);

/// The place columns of `spec` joined by ","; empty with sum_quantity.
std::string MatrixPlaceColumns(const MatrixSpec& spec, const MatrixAsk& ask);

/// MatrixReply: the matrix steps over the filled row table `rows` (dropped here); adds quantity
/// (and amount), sizes, detail and, with kTotalDetail, total_detail to `head`, whose goods_code
/// and size_class name the goods. Throws DbError.
void MatrixReply(common::dbutil::Session& tx, SizePivot& pivot, const std::string& rows,
                 const MatrixSpec& spec, const MatrixAsk& ask, zucommon::util::JsonObject& head);

}  // namespace services

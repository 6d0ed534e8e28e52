#pragma once

// Quantities by size: the ERP keeps a line's quantities per colour in the size columns S1..Sn
// (column k holds the k-th size of the goods' size class). SizePivot turns such rows into one
// row per size through the ERP procedure p_GetColDataFromSize, on one connection (a transaction),
// and drops every work table it made when it goes out of scope.
//
//   auto tx = db.Begin();
//   services::SizePivot pivot(*tx);
//   const std::string& cells = pivot.Cells(
//       "select rtrim(b.Goods_No) goods_no, g.Size_Class size_class, cast(0 as int) size_index, " +
//           pivot.SizeColumns("c.") +
//           " into {rows} from … where b.Goods_No = ?", {goods_no});
//   rows = tx->Query("select color, size, size_index, sum(quantity) … from " + cells + " …");
//   pivot.Close();
//   tx->Commit();

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"

namespace services {

/// Where a size stands in its class: DictSize.DisplayIndex, or the number k of its column S<k>.
enum class SizePlace {
    kDisplayIndex,
    kFieldOrder,
};

/// How the rows name the goods' size class and the place column of a size.
struct SizeCellsOpts {
    SizePlace place = SizePlace::kDisplayIndex;
    std::string class_column = "size_class";
    std::string index_column = "size_index";
    // The place of a size that DictSize lacks for the class: 0, or null (such a cell sorts first).
    bool missing_null = false;
};

class SizePivot {
public:
    explicit SizePivot(common::dbutil::Session& db) : db_(db) {}
    SizePivot(const SizePivot&) = delete;
    SizePivot& operator=(const SizePivot&) = delete;

    /// The session the pivot works on.
    common::dbutil::Session& Db() { return db_; }
    /// GetSizeCount, read once.
    int SizeCount();
    /// "<prefix>S1 S1,…,<prefix>Sn Sn" (empty without sizes).
    std::string SizeColumns(std::string_view prefix);

    /// A new work table "##<32 hex digits>", dropped with the pivot.
    std::string NewTable();

    /// Runs `select_into` (whose "{rows}" stands for a new work table, and which must give the
    /// columns goods_no, the size class and an int place column (`opts`) besides the size columns)
    /// with `args`, turns the rows into cells with p_GetColDataFromSize (every column but the
    /// sizes, plus [size] and quantity), drops the row table and sets the place column to each
    /// size's place (0 when DictSize lacks the size, or null with `missing_null`). Returns the cell table.
    /// Throws DbError.
    std::string Cells(std::string select_into, std::vector<common::dbutil::Value> args,
                      const SizeCellsOpts& opts = {});

    /// Turns the rows of `rows` (a table of NewTable holding goods_no and the size columns) into
    /// cells with p_GetColDataFromSize and drops `rows`. Returns the cell table. Throws DbError.
    std::string CellsOf(const std::string& rows);

    /// Drops the work tables now (before the transaction commits).
    void Close() { guards_.clear(); }

private:
    common::dbutil::Session& db_;
    int size_count_ = -1;
    std::deque<common::dbutil::WorkTableGuard> guards_;
};

}  // namespace services

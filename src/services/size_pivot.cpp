/*
 * Turns rows that hold one quantity per size column into one row per size, through work tables on
 * the caller's session. Cells runs the caller's select into a fresh table, has CellsOf pivot it
 * and then fills in the place of each size. Each table made here has a guard in guards_, so a
 * returned name is good until Close or the end of the pivot.
 */
#include "services/size_pivot.h"

#include "common/dbutil/filter_params.h"
#include "common/dbutil/size_columns.h"

namespace services {

namespace dbutil = ::common::dbutil;

int SizePivot::SizeCount() {
    if (size_count_ < 0) size_count_ = dbutil::GetSizeCount(db_);
    return size_count_;
}

std::string SizePivot::SizeColumns(std::string_view prefix) {
    return dbutil::GetSizeFieldsJoinText(SizeCount(), prefix, false, true, "");
}

std::string SizePivot::NewTable() {
    std::string name = dbutil::SQLNewTableName("##");
    guards_.emplace_back(db_, name);
    return name;
}

std::string SizePivot::Cells(std::string select_into, std::vector<dbutil::Value> args,
                             const SizeCellsOpts& opts) {
    const std::string rows = NewTable();
    // Replaces each occurrence; the loop ends because the table name put in holds no "{rows}"
    // itself.
    for (size_t at; (at = select_into.find("{rows}")) != std::string::npos;)
        select_into.replace(at, 6, rows);
    db_.Exec(select_into, std::move(args));
    const std::string cells = CellsOf(rows);
    // The size column S<k> is the k-th size of the class; the display index may say otherwise.
    const std::string index = opts.place == SizePlace::kDisplayIndex
                                  ? "isnull(d.DisplayIndex, 0)"
                                  : "cast(substring(d.FieldName, 2, 10) as int)";
    const std::string column = dbutil::QuoteIdent(opts.index_column);
    // Gives all cells the default first, because the inner join below reaches just the sizes that
    // DictSize lists for the class.
    db_.Exec("update " + cells + " set " + column + (opts.missing_null ? " = null" : " = 0"));
    db_.Exec("update c set c." + column + " = " + index + " from " + cells +
             " c inner join DictSize d on d.Size_Class = c." + dbutil::QuoteIdent(opts.class_column) +
             " and d.[size] = c.[size]");
    return cells;
}

std::string SizePivot::CellsOf(const std::string& rows) {
    const std::string cells = NewTable();
    dbutil::ExecColDataFromSize(db_, rows, cells);
    dbutil::DropWorkTableQuietly(db_, rows);
    return cells;
}

}  // namespace services

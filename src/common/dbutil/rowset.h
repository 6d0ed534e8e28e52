#pragma once

// Row sets: the rows of one result as a JSON array of objects, the form nearly every reply that
// carries database rows uses.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "zucommon/util/json.h"

namespace common::dbutil {

/// Rows as JSON objects in delivery order; `[]` when there are none.
using RowSet = zucommon::util::JsonArray;

/// Lower-case column keys mapped to keep (true) or drop (false).
using KeepSet = std::map<std::string, bool, std::less<>>;

/// The row set of `rows`. Keys are the lower-cased column names (a later column overwrites an
/// earlier one of the same key) in byte order. Values by the column's type name: NULL → null;
/// datetime, datetime2, smalldatetime, date, datetimeoffset → "YYYY-MM-DD HH:MM:SS.mmm" (the held
/// date and clock time, cut to milliseconds); decimal, numeric → a number; json, jsonb → the JSON
/// the text holds (the text itself when it is not JSON); integer types → integers; bit → true or
/// false; float, real → numbers; everything else (texts, money, binary, uniqueidentifier) → text.
/// With a non-empty keep-set only the columns it maps to true are kept.
RowSet BaseSQLRows2JsonArray(const Rows& rows, const KeepSet* keep = nullptr);

/// BaseSQLRows2JsonArray without a keep-set.
RowSet SQLRows2JsonArray(const Rows& rows);

/// The row set of the first result of `sql`, built as the rows are fetched (no Rows in between):
/// the fast way to answer a large list. Same rules as BaseSQLRows2JsonArray.
RowSet QueryRowSet(Session& db, std::string_view sql, std::vector<Value> args = {},
                   const KeepSet* keep = nullptr);

/// The RowSink that builds a row set; BaseSQLRows2JsonArray and QueryRowSet use it.
class RowSetBuilder final : public RowSink {
public:
    explicit RowSetBuilder(const KeepSet* keep = nullptr);
    void Begin(const std::vector<Column>& columns) override;
    void Cell(size_t column, dbutil::Cell cell) override;
    void EndRow() override;
    /// Adds row `row` of `rows` (whose columns Begin was given) without copying its cells.
    void AddRow(const Rows& rows, size_t row);
    void Reserve(size_t rows) { rows_.reserve(rows); }
    RowSet Take() { return std::move(rows_); }

private:
    static constexpr size_t kNullSpan = static_cast<size_t>(-1);
    struct Slot {
        std::string key;  // kept keys in byte order
        size_t column;
        int conv;  // how the cell text becomes JSON
    };
    const KeepSet* keep_;
    std::vector<Slot> slots_;
    std::vector<int> slot_of_;                      // column → slot, -1 when dropped
    std::vector<std::pair<size_t, size_t>> spans_;  // the current row's cells in text_, by slot
    std::string text_;
    RowSet rows_;
};

/// A loosely typed value asked for as a list of objects, an object or a text: `value` is set when
/// the value has that type, otherwise `error` says why ("nil returned", "unexpected type for …").
struct MapArrayResult {
    const zucommon::util::JsonArray* value = nullptr;
    std::string error;
};
struct MapResult {
    const zucommon::util::JsonObject* value = nullptr;
    std::string error;
};
struct StringResult {
    std::optional<std::string> value;
    std::string error;
};

/// `value` (nullptr or JSON null: absent) as a list whose members are all objects.
MapArrayResult MapArray(const zucommon::util::Json* value);
/// `value` as an object.
MapResult Map(const zucommon::util::Json* value);
/// `value` as a text.
StringResult String(const zucommon::util::Json* value);

}  // namespace common::dbutil

#pragma once

// Row sets: the rows of one result as a JSON array of objects, the form nearly every reply that
// carries database rows uses.

#include <map>
#include <string>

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

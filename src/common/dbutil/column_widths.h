#pragma once

// The widths of the database's text columns and the ranges of its exact number columns, read once
// from the catalogue, so that a save refuses a text longer than the column it goes to, or a number
// it cannot hold, naming the field, before any SQL writes it (the database would answer with its
// own raw text, or a site's settings might cut the text).
//
// The catalogue, not a table kept beside the writers: the ERP generations give one column
// different widths, and a site may have widened a column; the database a server runs on is the
// one measure that is always right.
//
//   common::dbutil::CheckColumnValue(tx, "dbo.Customer", "Customer_Na", name, "name");
//
// Savers that know the API field of a column check it themselves (the refusal names the field);
// every other plain insert or update is checked by the database layer (CheckBoundValues),
// naming the column.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"

namespace common::dbutil {

/// One column's limit. A text column (char, varchar, nchar, nvarchar): its width, counted in
/// characters (nchar, nvarchar) or in bytes of the database's Chinese code page (char, varchar: a
/// Chinese character takes two). An exact number column (decimal, numeric, money, int …): the
/// magnitude its values stay below, 10^(precision - scale) or 2^31 for int.
struct ColumnWidth {
    int width = 0;  // 0: a number column
    bool unicode = false;
    long double limit = 0;
};

/// Turns the checks on (the server, at start) or off (the default; forgets the widths read).
/// While off, CheckColumnValue checks nothing unless SetColumnWidthsForTest gave widths.
void EnableColumnWidths(bool on);

/// The limit of `table`.`column`; nullopt for a column that is neither a text column of bounded
/// width nor an exact number column (or when the checks are off). `table` may be bracketed or quoted, and
/// schema-qualified (without a schema: dbo); names are compared without case. The first call reads the
/// catalogue through `db`. Throws DbError.
std::optional<ColumnWidth> TextColumnWidth(Session& db, std::string_view table, std::string_view column);

/// The size columns of `table` (a bill or stock size-detail table): n when the catalogue has its
/// number columns S1..Sn and no S<n+1>; nullopt when it has no S1 there (or when the checks are
/// off). Read with the widths, once. Throws DbError.
std::optional<int> SizeColumnCount(Session& db, std::string_view table);

/// How many units of `width` a text takes in such a column.
size_t TextUnits(std::string_view utf8, bool unicode);

/// The refusal of a text too long for its column: "字段[<field>]不能超过<width>个字符".
std::string TextTooLongText(std::string_view field, int width);
/// The refusal of a number its column cannot hold: "字段[<field>]的数值超出范围".
std::string NumberOutOfRangeText(std::string_view field);

/// Error TextTooLongText when `value` is a text longer than `table`.`column` holds;
/// NumberOutOfRangeText when it is a number (or number text) beyond a number column's range, or
/// not finite.
void CheckColumnValue(Session& db, std::string_view table, std::string_view column, const Value& value,
                      std::string_view field);

/// The bound values of a plain "insert into T(c1,…) values(…)" or "update T set c1=?,… where …"
/// that go straight into a column: (argument index, column). Any other statement gives none.
struct BoundColumns {
    std::string table;
    std::vector<std::pair<size_t, std::string>> args;
};
BoundColumns BoundColumnsOf(std::string_view sql);

/// CheckColumnValue, naming the column, for each value that `statement` binds straight into a
/// column (BoundColumnsOf). Nothing is parsed while the checks are off. The database layer runs it
/// before every statement it sends.
void CheckBoundValues(Session& db, const Statement& statement);

/// Tests only: these widths, keyed "schema.table.column" in lower case, instead of the catalogue's
/// (nullopt: back to the default, checks off).
void SetColumnWidthsForTest(std::optional<std::map<std::string, ColumnWidth>> widths);

}  // namespace common::dbutil

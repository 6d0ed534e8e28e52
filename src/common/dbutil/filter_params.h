#pragma once

// Report filters turned into procedure arguments, lists of ids passed through global
// temporary tables, and `in (...)` conditions with one named value per item.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"
#include "zucommon/util/json.h"

namespace common::dbutil {

/// The content of one temporary id table: its column (`id` when empty) and the ids in order.
struct IdsTableMap {
    std::string IdField;
    std::vector<std::string> Datas;
};

/// Id tables keyed by table name ("##" + 32 hex digits).
using IdsTables = std::map<std::string, IdsTableMap>;

/// One bound value of a statement: positional (bound to the next `?`) when `name` is empty,
/// otherwise named (bound wherever `@name` stands in the SQL text; see BindSqlArgs).
struct SqlArg {
    std::string name;
    Value value;
    friend bool operator==(const SqlArg&, const SqlArg&) = default;
};
using SqlArgs = std::vector<SqlArg>;

struct FilterParams {
    std::vector<std::string> conditions;  // "@customers = ?" …
    SqlArgs values;                       // positional, one per condition
    IdsTables tables;
};

/// How a member is read: a text, a list of texts, or a list of rows (objects).
enum class MemberKind { kText, kList, kRows };

/// Throws zucommon::util::Error "无效的<key>参数" (errcode 400) when `value` is of another JSON
/// kind than `kind` takes: an object where a list belongs, a list or an object where a text
/// belongs, anything but a list where rows belong. Null passes, and numbers and booleans where
/// they convert (a text, a list of one text), and a text where a list belongs (its words split at
/// white space; a blank text is the empty list).
void RequireMemberKind(std::string_view key, const zucommon::util::Json& value, MemberKind kind);

/// SQLBuildFilterParams: for each definition ({`param`, `param_type`, `id_field`, `default`,
/// optional `key`, optional `lenient`, optional `required`}) whose member (`key`, else `param`) is
/// in `filter` (null counts as present) or that has a `default`, the condition prefix + param +
/// op + "?" (op " = " when empty) and the value converted by CastValue. A `date` value is FilterDay's day,
/// and a blank one adds no condition; a `string_slice` value becomes the name of a new id table ("##" + 32
/// hex digits) holding each id once, in first order, or NULL when the list is empty; an id wider than the
/// table's column throws zucommon::util::Error "<key>中的值不能超过100个字节(50个汉字)" (errcode 400). A
/// `string` member of any JSON kind is read as CastValue reads it (a list or an object as the empty text),
/// and so is an integer member (a value that is no whole number, a list or an object as 0); a
/// `string_slice` member of another JSON kind is refused by RequireMemberKind unless the definition is
/// `lenient`, and an empty object in it is the empty list. A definition with
/// `sql_type` "int" (the procedure's parameter is an int) refuses a number past the int range with
/// "字段[<key>]的数值超出范围" (errcode 400); a text is judged by the whole number it casts to. A `required`
/// definition (its parameter has no default) whose member is absent throws zucommon::util::Error
/// "无效的<key>参数" (errcode 400). A definition's `words` ({number: word}) replace a cast text that is
/// exactly one of its numbers by its word. `filter` may be null. Pure: no database access.
FilterParams SQLBuildFilterParams(const zucommon::util::JsonObject* filter,
                                  const std::vector<zucommon::util::JsonObject>& defs,
                                  std::string_view prefix, std::string_view op = {});

/// RequireFilterKind: the checks SQLBuildFilterParams makes of a filter member of `param_type`:
/// CheckFilterInt when the procedure's parameter is an int (`sql_int`); unless `lenient`, a
/// `string_slice` member must be a list or a text of ids (or an empty object, no ids); else Error
/// (errcode 400). A `string` or integer member of any kind passes (the cast reads it).
void RequireFilterKind(std::string_view key, std::string_view param_type, bool sql_int, bool lenient,
                       const zucommon::util::Json& value);

/// The text "无效的日期格式".
inline constexpr std::string_view kFilterDayInvalidText = "无效的日期格式";

/// FilterDay: the day a filter names, as "yyyy-mm-dd" for a text that the date reader reads
/// (zucommon/util/client_date.h; a time of day may follow, and is dropped); nullopt for null or a
/// blank text, which sets no bound. Throws zucommon::util::Error "无效的日期格式: <key>" (errcode 400) for
/// any other value, so that no text the server has not read as a date reaches the database.
std::optional<std::string> FilterDay(std::string_view key, const zucommon::util::Json& value);

/// CheckFilterInt: throws zucommon::util::Error "字段[<key>]的数值超出范围" (errcode 400) when a
/// filter's number (or the whole number its text casts to) is past the int range of the parameter
/// it fills, which the call would fail on; anything else passes.
void CheckFilterInt(std::string_view key, const zucommon::util::Json& value);

/// CheckIdTableIds: throws zucommon::util::Error "<what>中的值不能超过100个字节(50个汉字)" (errcode 400) when
/// an id is wider than an id table's varchar(100) column (in bytes of the ERP's code page: two for
/// a character beyond ASCII).
void CheckIdTableIds(std::string_view what, const std::vector<std::string>& ids);

/// SQLFillFilterParamsTables: creates each id table (one varchar(100) primary-key column) and
/// inserts its ids, an id named again (as the key compares: letter case and trailing blanks aside)
/// once, so that a list naming one twice is never the key's failure. Run it in the transaction of the procedure that reads the tables. Throws
/// zucommon::util::Error "列表中的值不能超过100个字节(50个汉字)" (errcode 400) before any statement when an
/// id is wider than the column, else the first DbError; later tables are not made.
void SQLFillFilterParamsTables(Session& db, const IdsTables& tables);

/// SQLFillFilterInParams: appends "<field> in (@<key>_0,@<key>_1,…)" and the named values
/// <key>_i for the list under `key` (CastStringSlice); a missing, null or empty list changes nothing.
void SQLFillFilterInParams(std::vector<std::string>& conditions, SqlArgs& values,
                           const zucommon::util::JsonObject* filter, std::string_view key,
                           std::string_view field);

/// SQLNewTableName: `prefix` followed by a new 32-digit lower-case hexadecimal identifier.
std::string SQLNewTableName(std::string_view prefix);

/// A converted filter value as a bound value: null → NULL, texts, booleans, integers and
/// doubles as such, lists and objects as their JSON text.
Value ValueFromJson(const zucommon::util::Json& value);

/// The statement of `sql` with `args`: each `?` takes the next positional argument, each `@name`
/// of a named argument (ASCII case ignored) becomes `?` bound to its value. Marks inside quotes,
/// brackets and comments are left alone. Throws zucommon::util::Error when the positional
/// arguments and the `?` marks differ in number.
Statement BindSqlArgs(std::string_view sql, const SqlArgs& args);

/// Query / Exec with positional and named arguments (BindSqlArgs).
Rows QueryArgs(Session& db, std::string_view sql, const SqlArgs& args);
int64_t ExecArgs(Session& db, std::string_view sql, const SqlArgs& args);

}  // namespace common::dbutil

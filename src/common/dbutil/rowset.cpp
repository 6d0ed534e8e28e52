/*
 * Turns the text cells of a query result into JSON objects, and reads typed values back out of
 * JSON. The conversion first makes a plan of output keys, source columns and conversions, then
 * applies it to each row, so type names are examined once per column and not per cell. Text that
 * does not parse as its column's type is kept as a JSON string instead of failing the result. The
 * readers at the end return either a value or an error text naming the type they found.
 */
#include "common/dbutil/rowset.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/dbutil/date_time.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/json_writer.h"

namespace common::dbutil {

namespace {

using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

enum class Conv { kText, kTime, kDecimal, kJson, kInt, kBool, kDouble };

// The leading word of a type name, lower-cased: "int identity" → "int", "decimal(18,4)" → "decimal".
std::string BaseType(std::string_view type) {
    // Without a space or bracket `end` is npos, and substr then takes the whole name.
    const size_t end = type.find_first_of(" (");
    return ToLowerAscii(type.substr(0, end));
}

// A type not named here, such as nvarchar, is passed on as text.
Conv ConvOf(std::string_view type_name) {
    const std::string t = BaseType(type_name);
    if (t == "datetime" || t == "datetime2" || t == "smalldatetime" || t == "date" || t == "datetimeoffset") {
        return Conv::kTime;
    }
    if (t == "decimal" || t == "numeric") return Conv::kDecimal;
    if (t == "json" || t == "jsonb") return Conv::kJson;
    if (t == "int" || t == "integer" || t == "bigint" || t == "smallint" || t == "tinyint") return Conv::kInt;
    if (t == "bit") return Conv::kBool;
    if (t == "float" || t == "real" || t == "double") return Conv::kDouble;
    return Conv::kText;
}

// Writes "YYYY-MM-DD hh:mm:ss.mmm", always 23 characters. Text that `DateTime::Parse` rejects is
// returned unchanged.
Json TimeText(std::string_view text) {
    const auto t = DateTime::Parse(text);
    if (!t) return Json(zucommon::util::JsonString(text));
    char buf[24];
    // Fills the digits from right to left, which gives the leading zeros: 7 in two digits becomes
    // "07".
    auto put = [&buf](size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[at + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, t->year, 4);
    buf[4] = '-';
    put(5, t->month, 2);
    buf[7] = '-';
    put(8, t->day, 2);
    buf[10] = ' ';
    put(11, t->hour, 2);
    buf[13] = ':';
    put(14, t->minute, 2);
    buf[16] = ':';
    put(17, t->second, 2);
    buf[19] = '.';
    // Cuts to milliseconds without rounding: 123987654 ns prints as 123.
    put(20, t->nanos / 1000000, 3);
    return Json(zucommon::util::JsonString(std::string_view(buf, 23)));
}

Json Number(std::string_view text) {
    if (const auto d = ParseDouble(text)) return Json(*d);
    return Json(zucommon::util::JsonString(text));
}

// A decoded json column is a map to its readers: its objects print with sorted keys at every depth.
void SortAllKeys(Json& v) {
    if (v.is_object()) {
        zucommon::util::SortKeys(v.get_object());
        for (auto& kv : v.get_object())
            SortAllKeys(kv.value());
    } else if (v.is_array()) {
        for (auto& e : v.get_array())
            SortAllKeys(e);
    }
}

Json Convert(Conv conv, std::string_view text) {
    switch (conv) {
        case Conv::kTime:
            return TimeText(text);
        case Conv::kDecimal:
        case Conv::kDouble:
            return Number(text);
        case Conv::kJson: {
            boost::system::error_code ec;
            // The error_code overload reports malformed JSON without throwing, so one bad cell
            // stays a string and does not abort the whole result.
            Json v = boost::json::parse(text, ec);
            if (ec) return Json(zucommon::util::JsonString(text));
            SortAllKeys(v);
            return v;
        }
        case Conv::kInt: {
            int64_t v = 0;
            const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
            // The whole text must be used up. "12" gives the integer 12; "12.5" stops at the point
            // and goes to `Number`, as does a value too large for int64.
            if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return Json(v);
            return Number(text);
        }
        case Conv::kBool:
            if (const auto b = ParseBool(text)) return Json(*b);
            return Json(zucommon::util::JsonString(text));
        case Conv::kText:
            break;
    }
    return Json(zucommon::util::JsonString(text));
}

// Supplies the type names for the error texts of `MapArray`, `Map` and `String`.
std::string GoTypeName(const Json& v) {
    switch (v.kind()) {
        case boost::json::kind::array:
            return "[]interface {}";
        case boost::json::kind::object:
            return "map[string]interface {}";
        case boost::json::kind::string:
            return "string";
        case boost::json::kind::int64:
            return "int64";
        case boost::json::kind::uint64:
            return "uint64";
        case boost::json::kind::double_:
            return "float64";
        case boost::json::kind::bool_:
            return "bool";
        case boost::json::kind::null:
            break;
    }
    return "<nil>";
}

// A missing value and a JSON null count as the same thing for the readers below.
bool Absent(const Json* v) {
    return v == nullptr || v->is_null();
}

}  // namespace

// A null or empty `keep` lets all columns through. Otherwise a column stays only if its
// lower-cased name is in `keep` with a true value, so the keys of `keep` must be lower case.
RowSet BaseSQLRows2JsonArray(const Rows& rows, const KeepSet* keep) {
    const auto& columns = rows.columns();
    const bool filter = keep != nullptr && !keep->empty();
    // Key → column, the later column winning; std::map orders the keys bytewise, which is the
    // order the reply writer must print them in.
    std::map<std::string, size_t> by_key;
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string key = ToLowerAscii(columns[i].name);
        if (filter) {
            const auto it = keep->find(key);
            if (it == keep->end() || !it->second) continue;
        }
        // Columns "Name", "ID", "name" give id → 1 and name → 2: names that differ only in case
        // share one key, and the last index overwrites the earlier one.
        by_key[std::move(key)] = i;
    }
    struct Slot {
        std::string key;
        size_t column;
        Conv conv;
    };
    // Built in the map's order, so each object receives its keys already sorted.
    std::vector<Slot> plan;
    plan.reserve(by_key.size());
    for (auto& [key, column] : by_key)
        plan.push_back({key, column, ConvOf(columns[column].type)});

    RowSet out;
    out.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        JsonObject obj(plan.size());
        for (const Slot& s : plan) {
            const Cell cell = rows.At(r, s.column);
            if (!cell) {
                // An empty cell keeps its key with the value null, so every row has the same keys.
                obj.emplace(s.key, nullptr);
            } else if (s.conv == Conv::kText) {
                obj.emplace(s.key, *cell);
            } else {
                obj.emplace(s.key, Convert(s.conv, *cell));
            }
        }
        out.emplace_back(std::move(obj));
    }
    return out;
}

RowSet SQLRows2JsonArray(const Rows& rows) {
    return BaseSQLRows2JsonArray(rows, nullptr);
}

// The result points into `value` and must not outlive it. An empty array is accepted; a single
// element that is not an object makes the whole array an error.
MapArrayResult MapArray(const Json* value) {
    if (Absent(value)) return {nullptr, "nil returned"};
    if (value->is_array()) {
        bool all_objects = true;
        for (const Json& v : value->get_array())
            all_objects = all_objects && v.is_object();
        if (all_objects) return {&value->get_array(), {}};
    }
    return {nullptr, "unexpected type for []map[string]interface{}, got type " + GoTypeName(*value)};
}

// As in `MapArray`, the object is pointed to and not copied, so `value` has to outlive the result.
MapResult Map(const Json* value) {
    if (Absent(value)) return {nullptr, "nil returned"};
    if (value->is_object()) return {&value->get_object(), {}};
    return {nullptr, "unexpected type for map[string]interface{}, got type " + GoTypeName(*value)};
}

// Returns its own copy of the string, which stays valid after `value` is gone.
StringResult String(const Json* value) {
    if (Absent(value)) return {std::nullopt, "nil returned"};
    if (value->is_string()) return {std::string(value->get_string()), {}};
    return {std::nullopt, "unexpected type for String, got type " + GoTypeName(*value)};
}

}  // namespace common::dbutil

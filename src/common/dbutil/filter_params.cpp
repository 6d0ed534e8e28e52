#include "common/dbutil/filter_params.h"

#include <cmath>
#include <unordered_set>

#include "common/dbutil/column_widths.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/uuid.h"

namespace common::dbutil {
namespace {

using zucommon::util::Json;
using zucommon::util::JsonObject;

std::string MemberText(const JsonObject& def, std::string_view key) {
    const auto it = def.find(key);
    if (it == def.end()) return {};
    return zucommon::util::CastString(it->value());
}

// SQL Server allows at most 1000 rows in one VALUES list.
constexpr size_t kRowsPerInsert = 1000;

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '#' || c == '@' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// The width of an id table's varchar column, in bytes of the ERP's code page (two for a character
// beyond ASCII). A longer id names no ERP row and must not reach the table, whose insert it would
// fail.
constexpr int kIdWidth = 100;

// The ids in their first order, each once: the id table's key holds every id once, and a
// client that names an id twice means it once. The key compares as the ERP's collation does,
// ignoring the case of ASCII letters and trailing blanks.
std::vector<std::string> WithoutRepeats(std::vector<std::string> ids) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (std::string& id : ids) {
        std::string key = id.substr(0, id.find_last_not_of(' ') + 1);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (seen.insert(std::move(key)).second) out.push_back(std::move(id));
    }
    return out;
}

}  // namespace

void RequireMemberKind(std::string_view key, const Json& value, MemberKind kind) {
    const bool wrong = kind == MemberKind::kRows
                           ? !value.is_null() && !value.is_array()
                           : value.is_object() || (kind == MemberKind::kText && value.is_array());
    if (wrong) throw zucommon::util::Error(zucommon::util::InvalidParamText(key), 400);
}

FilterParams SQLBuildFilterParams(const JsonObject* filter, const std::vector<JsonObject>& defs,
                                  std::string_view prefix, std::string_view op) {
    FilterParams out;
    if (op.empty()) op = " = ";
    for (const JsonObject& def : defs) {
        const std::string param = MemberText(def, "param");
        const std::string param_type = MemberText(def, "param_type");
        // The request may name the filter otherwise than the parameter it fills.
        const std::string key = def.contains("key") ? MemberText(def, "key") : param;
        const Json* value = nullptr;
        if (filter != nullptr) {
            if (const auto it = filter->find(key); it != filter->end()) value = &it->value();
        }
        if (value != nullptr)
            RequireFilterKind(key, param_type, MemberText(def, "sql_type") == "int", def.contains("lenient"), *value);
        if (value == nullptr) {
            // A member the procedure has no default for: the server refuses, not the call.
            if (def.contains("required")) throw zucommon::util::Error(zucommon::util::InvalidParamText(key), 400);
            const auto it = def.find("default");
            if (it == def.end()) continue;
            value = &it->value();
        }
        if (param_type == "date") {
            std::optional<std::string> day = FilterDay(key, *value);
            if (!day) continue;
            out.conditions.push_back(std::string(prefix) + param + std::string(op) + "?");
            out.values.push_back({"", Value(std::move(*day))});
            continue;
        }
        out.conditions.push_back(std::string(prefix) + param + std::string(op) + "?");
        if (param_type == "string_slice") {
            std::vector<std::string> ids = WithoutRepeats(zucommon::util::CastStringSlice(*value));
            CheckIdTableIds(key, ids);
            if (ids.empty()) {
                out.values.push_back({"", Value()});
                continue;
            }
            std::string table = SQLNewTableName("##");
            out.values.push_back({"", Value(table)});
            out.tables.emplace(std::move(table), IdsTableMap{MemberText(def, "id_field"), std::move(ids)});
            continue;
        }
        if (MemberText(def, "sql_type") == "int") CheckFilterInt(key, *value);
        Json cast = zucommon::util::CastValue(param_type, *value);
        // A stored word named by its number.
        if (const Json* words = def.if_contains("words");
            words != nullptr && words->is_object() && cast.is_string())
            if (const Json* word = words->get_object().if_contains(cast.get_string())) cast = *word;
        out.values.push_back({"", ValueFromJson(cast)});
    }
    return out;
}

void RequireFilterKind(std::string_view key, std::string_view param_type, bool sql_int, bool lenient,
                       const Json& value) {
    if (sql_int) CheckFilterInt(key, value);
    // A text filter takes any value as text, a list or an object as the empty text, and an integer
    // filter any value as the integer cast reads it, a value that is no number as 0: that only
    // chooses the condition or the mode of 0, and the user's rights still hold. A NUL never gets
    // this far.
    if (lenient) return;
    // An empty object names no ids, so a list filter reads it as none, like null
    // (ClientFilterTexts); an id list of another kind would be read as no filter at all.
    if (param_type == "string_slice" && !(value.is_object() && value.get_object().empty()))
        RequireMemberKind(key, value, MemberKind::kList);
}

std::optional<std::string> FilterDay(std::string_view key, const Json& value) {
    const std::string day = zucommon::util::ClientDay(key, &value);
    if (day.empty()) return std::nullopt;
    return day;
}

void CheckFilterInt(std::string_view key, const Json& value) {
    // A text is bound as the integer cast reads it: one that reads as no whole number is 0.
    std::optional<double> number;
    if (value.is_number()) number = zucommon::util::TryCastFloat64(value);
    if (value.is_string())
        if (const auto whole = zucommon::util::TryCastInt64(value)) number = static_cast<double>(*whole);
    if (!number) return;
    if (!std::isfinite(*number) || *number < -2147483648.0 || *number > 2147483647.0)
        throw zucommon::util::Error(NumberOutOfRangeText(key), 400);
}

void CheckIdTableIds(std::string_view what, const std::vector<std::string>& ids) {
    for (const std::string& id : ids)
        if (TextUnits(id, false) > static_cast<size_t>(kIdWidth))
            throw zucommon::util::Error(std::string(what) + "中的值不能超过" + TextWidthText(kIdWidth, false),
                                        400);
}

void SQLFillFilterParamsTables(Session& db, const IdsTables& tables) {
    for (const auto& [name, table] : tables)
        CheckIdTableIds("列表", table.Datas);
    for (const auto& [name, table] : tables) {
        const std::string column = table.IdField.empty() ? std::string("id") : QuoteIdent(table.IdField);
        db.Exec("CREATE TABLE " + name + "(" + column + " varchar(100) primary key)");
        // Every filler's ids go in once, whoever read them.
        const std::vector<std::string> ids = WithoutRepeats(table.Datas);
        // Many rows per statement: a list of thousands of ids must not cost thousands of round trips.
        for (size_t start = 0; start < ids.size(); start += kRowsPerInsert) {
            const size_t end = std::min(ids.size(), start + kRowsPerInsert);
            std::string sql = "INSERT INTO " + name + "(" + column + ")VALUES(?)";
            std::vector<Value> args{Value(ids[start])};
            for (size_t i = start + 1; i < end; ++i) {
                sql += ",(?)";
                args.emplace_back(ids[i]);
            }
            db.Exec(sql, std::move(args));
        }
    }
}

void SQLFillFilterInParams(std::vector<std::string>& conditions, SqlArgs& values, const JsonObject* filter,
                           std::string_view key, std::string_view field) {
    if (filter == nullptr) return;
    const auto it = filter->find(key);
    if (it == filter->end()) return;
    const std::vector<std::string> items = zucommon::util::CastStringSlice(it->value());
    if (items.empty()) return;
    std::string names;
    for (size_t i = 0; i < items.size(); ++i) {
        std::string name = std::string(key) + "_" + std::to_string(i);
        if (i > 0) names += ",";
        names += "@" + name;
        values.push_back({std::move(name), Value(items[i])});
    }
    conditions.push_back(std::string(field) + " in (" + names + ")");
}

std::string SQLNewTableName(std::string_view prefix) {
    return std::string(prefix) + zucommon::util::NewUUID(true);
}

Value ValueFromJson(const Json& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
            return Value();
        case boost::json::kind::bool_:
            return Value(value.get_bool());
        case boost::json::kind::int64:
            return Value(value.get_int64());
        case boost::json::kind::uint64:
            return Value(value.get_uint64());
        case boost::json::kind::double_:
            return Value(value.get_double());
        case boost::json::kind::string:
            return Value(std::string(value.get_string()));
        default:
            return Value(zucommon::util::ToJson(value));
    }
}

Statement BindSqlArgs(std::string_view sql, const SqlArgs& args) {
    Statement st;
    st.sql.reserve(sql.size());
    size_t next_positional = 0;
    auto take_positional = [&]() -> const Value& {
        while (next_positional < args.size() && !args[next_positional].name.empty())
            ++next_positional;
        if (next_positional >= args.size())
            throw zucommon::util::Error("the statement has more ? marks than positional values");
        return args[next_positional++].value;
    };
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == close) {
                    if (j + 1 < sql.size() && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const size_t end = std::min(sql.size(), j + 1);
            st.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t end = std::min(sql.size(), sql.find('\n', i));
            st.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            const size_t end = close == std::string_view::npos ? sql.size() : close + 2;
            st.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '?') {
            st.args.push_back(take_positional());
            st.sql += '?';
            ++i;
        } else if (c == '@' && (i == 0 || !IsNameChar(sql[i - 1]))) {
            size_t j = i + 1;
            while (j < sql.size() && IsNameChar(sql[j]))
                ++j;
            const std::string_view name = sql.substr(i + 1, j - i - 1);
            const SqlArg* named = nullptr;
            for (const SqlArg& a : args)
                if (!a.name.empty() && EqualsIgnoreCase(a.name, name)) named = &a;
            if (named != nullptr) {
                st.args.push_back(named->value);
                st.sql += '?';
            } else {
                st.sql.append(sql.substr(i, j - i));
            }
            i = j;
        } else {
            st.sql += c;
            ++i;
        }
    }
    while (next_positional < args.size() && !args[next_positional].name.empty())
        ++next_positional;
    if (next_positional != args.size())
        throw zucommon::util::Error("the statement has fewer ? marks than positional values");
    return st;
}

Rows QueryArgs(Session& db, std::string_view sql, const SqlArgs& args) {
    Result res = db.Run(BindSqlArgs(sql, args));
    if (res.sets.empty()) return Rows();
    return std::move(res.sets.front());
}

int64_t ExecArgs(Session& db, std::string_view sql, const SqlArgs& args) {
    return db.Run(BindSqlArgs(sql, args)).affected;
}

}  // namespace common::dbutil

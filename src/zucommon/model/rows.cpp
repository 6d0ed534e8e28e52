/*
 * Copies one query row, given as a JSON object of column names and values, into CommonData or
 * ValidateSetting, and writes those structs back out as JSON. For CommonData, ColumnsOf lays the
 * numbered members out as arrays of pointers, which ReadRow and ToJson both index, so a column
 * name such as int2 leads to its member by position. The Read helpers convert a value to the
 * member's type whatever JSON kind it arrives in. Members that no column matches are left alone,
 * so a struct reused for a second row keeps the old values there.
 */
#include "zucommon/model/rows.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "zucommon/util/json_writer.h"

namespace zucommon::model {
namespace {

using util::Json;

// The columns of the scalar row by family, for reading (D = CommonData) and writing
// (D = const CommonData).
template <class D>
auto ColumnsOf(D& d) {
    // The pointers refer into `d`, so the result is usable only while `d` lives. With a const row,
    // decltype makes them pointers to const. Array position is the column number less one, and the
    // order in the initializer must keep to that.
    struct {
        decltype(&d.Text1) texts[6];
        decltype(&d.Int1) ints[5];
        decltype(&d.Float1) floats[5];
        decltype(&d.Bool1) bools[5];
    } c{{&d.Text1, &d.Text2, &d.Text3, &d.Text4, &d.Text5, &d.Text6},
        {&d.Int1, &d.Int2, &d.Int3, &d.Int4, &d.Int5},
        {&d.Float1, &d.Float2, &d.Float3, &d.Float4, &d.Float5},
        {&d.Bool1, &d.Bool2, &d.Bool3, &d.Bool4, &d.Bool5}};
    return c;
}

// Strips plain spaces only, not tabs or line ends. The view points into `s` and must not outlive
// it. Number columns need this because std::from_chars does not skip leading blanks.
std::string_view Trimmed(const boost::json::string& s) {
    std::string_view v(s.data(), s.size());
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return v;
}

void ReadText(const Json& v, std::string& out) {
    if (v.is_string()) {
        out.assign(v.get_string().data(), v.get_string().size());
    } else if (v.is_bool()) {
        // A flag becomes 1 or 0 rather than the JSON words true and false.
        out = v.get_bool() ? "1" : "0";
    } else {
        out = util::ToJson(v);
    }
}

// A JSON value has one kind, so at most one of these tests applies; an array or object matches
// none and leaves `out` as it was.
void ReadDouble(const Json& v, double& out) {
    if (v.is_double()) out = v.get_double();
    if (v.is_int64()) out = static_cast<double>(v.get_int64());
    if (v.is_uint64()) out = static_cast<double>(v.get_uint64());
    if (v.is_bool()) out = v.get_bool() ? 1 : 0;
    if (v.is_string()) {
        const auto t = Trimmed(v.get_string());
        double d = 0;
        // from_chars stops at the first character that does not fit, so "12.5kg" gives 12.5. An
        // empty text, "abc" or a number out of range reports an error, and `out` keeps its value.
        if (std::from_chars(t.data(), t.data() + t.size(), d).ec == std::errc()) out = d;
    }
}

void ReadInt(const Json& v, int64_t& out) {
    if (v.is_int64()) out = v.get_int64();
    if (v.is_uint64()) out = static_cast<int64_t>(v.get_uint64());
    // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    if (v.is_double()) out = static_cast<int64_t>(v.get_double());
    if (v.is_bool()) out = v.get_bool() ? 1 : 0;
    if (v.is_string()) {
        const auto t = Trimmed(v.get_string());
        int64_t n = 0;
        // Integer parsing ends at a decimal point, so the text "12.90" gives 12.
        if (std::from_chars(t.data(), t.data() + t.size(), n).ec == std::errc()) out = n;
    }
}

void ReadBool(const Json& v, bool& out) {
    if (v.is_bool()) out = v.get_bool();
    // Compared as a double so that a fraction counts as well: 0.5 is true.
    if (v.is_int64() || v.is_uint64() || v.is_double()) out = v.to_number<double>() != 0;
    if (v.is_string()) {
        const auto t = Trimmed(v.get_string());
        // Unlike the number readers, a text is always decisive: " TRUE " gives true, while "yes",
        // "2" and an empty text set false even if `out` was true. The length test comes first
        // because the view has no terminator of its own and "trueish" must not match.
        out = t == "1" || (t.size() == 4 && strncasecmp(t.data(), "true", 4) == 0);
    }
}

// "text3" → ("text", 3) for the column families of the scalar row.
bool SplitColumn(std::string_view name, std::string_view family, size_t& index) {
    // Exactly one character may follow the family name, so "text10" is refused. Checking the
    // length first also keeps the comparison inside `name`.
    if (name.size() != family.size() + 1 || strncasecmp(name.data(), family.data(), family.size()) != 0)
        return false;
    const char digit = name.back();
    if (digit < '1' || digit > '9') return false;
    // The index is zero-based: "text3" gives 2. Digits up to 9 pass, giving at most 8, so callers
    // must check it against their family's size.
    index = static_cast<size_t>(digit - '1');
    return true;
}

}  // namespace

void ReadRow(const JsonObject& row, CommonData& out) {
    auto c = ColumnsOf(out);
    for (const auto& kv : row) {
        const Json& v = kv.value();
        // Skipped before any reader runs, since ReadText would otherwise store the JSON text of
        // null.
        if (v.is_null()) continue;
        const std::string_view name(kv.key().data(), kv.key().size());
        size_t i = 0;
        // The bound drops names beyond the family: "text7" splits into index 6 and is ignored.
        // Keys that differ only in case, such as Text1 and text1, reach the same member, and the
        // later one wins.
        if (SplitColumn(name, "text", i) && i < 6) ReadText(v, *c.texts[i]);
        if (SplitColumn(name, "int", i) && i < 5) ReadInt(v, *c.ints[i]);
        if (SplitColumn(name, "float", i) && i < 5) ReadDouble(v, *c.floats[i]);
        if (SplitColumn(name, "bool", i) && i < 5) ReadBool(v, *c.bools[i]);
    }
}

void ReadRow(const JsonObject& row, ValidateSetting& out) {
    for (const auto& kv : row) {
        const Json& v = kv.value();
        if (v.is_null()) continue;
        const char* name = kv.key().data();
        if (strcasecmp(name, "module_id") == 0) ReadText(v, out.ModuleID);
        if (strcasecmp(name, "field_name") == 0) ReadText(v, out.FieldName);
        if (strcasecmp(name, "caption") == 0) ReadText(v, out.Caption);
        if (strcasecmp(name, "message") == 0) ReadText(v, out.Message);
    }
}

JsonObject ToJson(const CommonData& d) {
    const auto c = ColumnsOf(d);
    JsonObject o;
    // Eight bytes hold the longest name, "float5", with its terminator. The buffer can be reused
    // because the object copies each key.
    char name[8];
    for (size_t i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof(name), "text%zu", i + 1);
        o.emplace(name, *c.texts[i]);
    }
    for (size_t i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof(name), "int%zu", i + 1);
        o.emplace(name, *c.ints[i]);
    }
    for (size_t i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof(name), "float%zu", i + 1);
        o.emplace(name, *c.floats[i]);
    }
    for (size_t i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof(name), "bool%zu", i + 1);
        o.emplace(name, *c.bools[i]);
    }
    return o;
}

JsonObject ToJson(const ValidateSetting& v) {
    JsonObject o;
    o.emplace("module_id", v.ModuleID);
    o.emplace("field_name", v.FieldName);
    o.emplace("caption", v.Caption);
    o.emplace("message", v.Message);
    return o;
}

}  // namespace zucommon::model

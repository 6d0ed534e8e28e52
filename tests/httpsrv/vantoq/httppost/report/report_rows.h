#pragma once

// Page rows of the report engine tests as readable lines.

#include <set>
#include <string>
#include <vector>

#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {

/// The member `key` of `row` as text ("<absent>" when missing; texts bare, other values as JSON).
inline std::string Field(const zucommon::util::Json& row, const char* key) {
    const auto* v = row.as_object().if_contains(key);
    if (v == nullptr) return "<absent>";
    return v->is_string() ? std::string(v->as_string()) : zucommon::util::ToJson(*v);
}

/// The rows of a page as "key=value" lines of the named keys.
inline std::vector<std::string> RowLines(const zucommon::util::Json& rows,
                                         const std::vector<const char*>& keys) {
    std::vector<std::string> out;
    for (const auto& row : rows.as_array()) {
        std::string line;
        for (const char* k : keys)
            line += (line.empty() ? "" : " ") + std::string(k) + "=" + Field(row, k);
        out.push_back(line);
    }
    return out;
}

/// The distinct values of `key` over the rows of a page, sorted and joined by blanks ("" for none).
inline std::string DistinctField(const zucommon::util::Json& rows, const char* key) {
    std::set<std::string> values;
    for (const auto& row : rows.as_array())
        values.insert(Field(row, key));
    std::string out;
    for (const std::string& v : values)
        out += (out.empty() ? "" : " ") + v;
    return out;
}

}  // namespace httpsrv::vantoq::httppost::report

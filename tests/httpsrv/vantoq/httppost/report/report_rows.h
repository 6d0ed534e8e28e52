#pragma once

// Page rows of the report engine tests as readable lines, and the filter tables over May.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "httpsrv/vantoq/route.h"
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

/// A report's filter, with the distinct values of `key` its rows are expected to have over May.
struct FilterCase {
    ReplyFunc report;
    const char* filter;  // members of the request's filter after the period
    const char* key;
    const char* rows;
};

/// The request of a case: every row of May under its filter.
inline std::string MayWith(const char* filter) {
    return std::string(R"({"limit":-1,"filter":{"date_type":"custom","begin_date":"2024-05-01",)"
                       R"("end_date":"2024-05-31",)") +
           filter + "}}";
}

/// Each case through `post` (the report and the request's body, giving the fixture's answer).
template <class Post>
void ExpectEachFilterNarrows(const std::vector<FilterCase>& cases, Post post) {
    for (const FilterCase& c : cases) {
        const auto reply = post(c.report, MayWith(c.filter));
        ASSERT_EQ(reply.errcode(), 0) << c.filter << " " << reply.body;
        EXPECT_EQ(DistinctField(reply.data(), c.key), c.rows) << c.key << " " << c.filter;
    }
}

}  // namespace httpsrv::vantoq::httppost::report

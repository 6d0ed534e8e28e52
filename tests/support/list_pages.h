#pragma once

// Reads every page of one list run, as a client does, and checks the paging: each further page
// starts after the last row of the one before, the last one is short and a page past the end is
// empty.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace testsupport {

// A row's id as text: bills have text ids, report lines numbers.
inline std::string RowId(const zucommon::util::Json& row) {
    const auto& id = row.at("id");
    return id.is_string() ? std::string(id.as_string()) : std::to_string(id.to_number<int64_t>());
}

/// The `id` of every row of the run that `first_body` starts (its limit `limit`), in page order,
/// reading further pages through `post`; records a test failure for a page that breaks the
/// paging. `first_body` is a JSON object text without rpttag, offset and limit.
inline std::vector<std::string> ReadAllPages(
    const std::function<zucommon::util::JsonObject(const std::string& body)>& post,
    const std::string& first_body, int limit) {
    std::vector<std::string> ids;
    const std::string tail = first_body.size() > 2 ? "," + first_body.substr(1) : std::string("}");
    const auto first = post(R"({"rpttag":"","offset":0,"limit":)" + std::to_string(limit) + tail);
    if (first.at("errcode").as_int64() != 0) {
        ADD_FAILURE() << zucommon::util::ToJson(first);
        return ids;
    }
    const int64_t count = first.at("extra").at("rptcount").as_int64();
    const std::string tag(first.at("extra").at("rpttag").as_string());
    for (const auto& row : first.at("data").as_array())
        ids.push_back(RowId(row));
    EXPECT_EQ(static_cast<int64_t>(ids.size()), std::min<int64_t>(count, limit));
    for (int64_t offset = limit; offset <= count; offset += limit) {
        const auto page = post(R"({"rpttag":")" + tag + R"(","offset":)" + std::to_string(offset) +
                               R"(,"limit":)" + std::to_string(limit) + "}");
        if (page.at("errcode").as_int64() != 0) {
            ADD_FAILURE() << offset << ": " << zucommon::util::ToJson(page);
            break;
        }
        EXPECT_EQ(page.at("extra").at("offset").as_int64(), offset);
        EXPECT_FALSE(page.at("extra").at("reset").as_bool());
        const auto& rows = page.at("data").as_array();
        // The run is finished once a page is short.
        EXPECT_EQ(static_cast<int64_t>(rows.size()), std::min<int64_t>(limit, count - offset)) << offset;
        for (const auto& row : rows) {
            EXPECT_EQ(row.at("rptid").as_int64(), static_cast<int64_t>(ids.size()) + 1) << offset;
            ids.push_back(RowId(row));
        }
    }
    EXPECT_EQ(static_cast<int64_t>(ids.size()), count);
    return ids;
}

}  // namespace testsupport

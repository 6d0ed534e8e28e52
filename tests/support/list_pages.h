#pragma once

// Reads every page of one list run, as a client does, and checks the paging: each further page
// starts after the last row of the one before, the last one is short and a page past the end is
// empty (unless the run goes with its last page).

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

// What a list does with a run once its last page is read.
enum class RunAtEnd {
    kKept,  // the run stays: a page past the end is empty
    kGone,  // the run goes with the last page: no page past the end is read
};

// Whether a list's rows carry their place in the run (`rptid`), which each page is checked against.
enum class RowPlace {
    kNumbered,
    kNone,  // rows regrouped from the run's lines (a day with its pay ways): only their count is checked here
};

struct PagedRun {
    std::string rpttag;
    std::vector<zucommon::util::JsonObject> rows;
};

/// Every row of the run that `first_body` starts (its limit `limit`), in page order, reading
/// further pages through `post`; records a test failure for a page that breaks the paging.
/// `first_body` is a JSON object text without rpttag, offset and limit.
inline PagedRun ReadAllPageRows(
    const std::function<zucommon::util::JsonObject(const std::string& body)>& post,
    const std::string& first_body, int limit, RunAtEnd at_end = RunAtEnd::kKept,
    RowPlace place = RowPlace::kNumbered) {
    PagedRun run;
    auto& rows = run.rows;
    const std::string tail = first_body.size() > 2 ? "," + first_body.substr(1) : std::string("}");
    const auto first = post(R"({"rpttag":"","offset":0,"limit":)" + std::to_string(limit) + tail);
    if (first.at("errcode").as_int64() != 0) {
        ADD_FAILURE() << zucommon::util::ToJson(first);
        return run;
    }
    const int64_t count = first.at("extra").at("rptcount").as_int64();
    run.rpttag = std::string(first.at("extra").at("rpttag").as_string());
    const std::string& tag = run.rpttag;
    for (const auto& row : first.at("data").as_array())
        rows.push_back(row.as_object());
    EXPECT_EQ(static_cast<int64_t>(rows.size()), std::min<int64_t>(count, limit));
    const int64_t end = at_end == RunAtEnd::kKept ? count : count - 1;
    for (int64_t offset = limit; offset <= end; offset += limit) {
        const auto page = post(R"({"rpttag":")" + tag + R"(","offset":)" + std::to_string(offset) +
                               R"(,"limit":)" + std::to_string(limit) + "}");
        if (page.at("errcode").as_int64() != 0) {
            ADD_FAILURE() << offset << ": " << zucommon::util::ToJson(page);
            break;
        }
        EXPECT_EQ(page.at("extra").at("offset").as_int64(), offset);
        EXPECT_FALSE(page.at("extra").at("reset").as_bool());
        const auto& page_rows = page.at("data").as_array();
        // The run is finished once a page is short.
        EXPECT_EQ(static_cast<int64_t>(page_rows.size()), std::min<int64_t>(limit, count - offset)) << offset;
        for (const auto& row : page_rows) {
            if (place == RowPlace::kNumbered) {
                EXPECT_EQ(row.at("rptid").as_int64(), static_cast<int64_t>(rows.size()) + 1) << offset;
            }
            rows.push_back(row.as_object());
        }
    }
    EXPECT_EQ(static_cast<int64_t>(rows.size()), count);
    return run;
}

/// The `id` of every row of the run, as ReadAllPageRows reads and checks them.
inline std::vector<std::string> ReadAllPages(
    const std::function<zucommon::util::JsonObject(const std::string& body)>& post,
    const std::string& first_body, int limit) {
    std::vector<std::string> ids;
    for (const auto& row : ReadAllPageRows(post, first_body, limit).rows)
        ids.push_back(RowId(row));
    return ids;
}

}  // namespace testsupport

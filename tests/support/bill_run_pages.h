#pragma once

// Pages a line report whose default-order run is kept apart from its names or by bill (the run
// holds its own page statement: each page names its rows, or makes them from the bills it
// reaches) and checks it against the whole result numbered at once: the same order sent as the
// client's own, which numbers and names every row when the run is made.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace testsupport {

struct BillRunProbe {
    // Posts a list body to the report as the current user; answers the reply's envelope.
    std::function<zucommon::util::JsonObject(const std::string& body)> post;
    // One value of a statement with one bound text.
    std::function<std::optional<std::string>(const std::string& sql, const std::string& arg)> scalar;
};

/// At each page size of `sizes`, every page of a new query in the default order equals the whole
/// result in that order sent as the client's own (at least `min_rows` rows), with its count and
/// totals; the run holds its page statement wherever it has more than one page, the client's order
/// never does, a further page with the client's own columns gives those of the same rows, and no
/// table of the run is left after the last page.
inline void ExpectPagesAsTheWholeResult(const BillRunProbe& probe, const std::vector<int>& sizes,
                                        size_t min_rows) {
    using zucommon::util::Json;
    using zucommon::util::ToJson;
    const auto extra = [](const zucommon::util::JsonObject& a) -> const zucommon::util::JsonObject& {
        return a.at("extra").as_object();
    };
    const auto own_pages = [&](const std::string& tag) {
        return probe.scalar("select object_id(?, 'U')", "kxrpt.r" + tag + "_tmp1").has_value();
    };
    const auto plain = probe.post(R"({"limit":1,"filter":{}})");
    ASSERT_EQ(plain.at("errcode").as_int64(), 0) << ToJson(plain);
    std::string orderby;
    for (const Json& c : extra(plain).at("columns").as_array())
        orderby += std::string(orderby.empty() ? "" : ",") + R"({"field":")" +
                   std::string(c.at("field").as_string()) + R"(","order":1})";
    const auto whole = probe.post(R"({"limit":-1,"filter":{},"orderby":[)" + orderby + "]}");
    ASSERT_EQ(whole.at("errcode").as_int64(), 0) << ToJson(whole);
    EXPECT_FALSE(own_pages(std::string(extra(whole).at("rpttag").as_string())));
    const auto& expected = whole.at("data").as_array();
    ASSERT_GE(expected.size(), min_rows);
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        std::string tag;
        zucommon::util::JsonArray got;
        for (int offset = 0; offset == 0 || got.size() < expected.size(); offset += size) {
            const auto page = probe.post(R"({"limit":)" + std::to_string(size) + R"(,"offset":)" +
                                         std::to_string(offset) +
                                         (tag.empty() ? std::string() : R"(,"rpttag":")" + tag + R"(")") +
                                         R"(,"filter":{}})");
            ASSERT_EQ(page.at("errcode").as_int64(), 0) << ToJson(page);
            if (tag.empty()) {
                tag = std::string(extra(page).at("rpttag").as_string());
                EXPECT_EQ(extra(page).at("rptcount"), extra(whole).at("rptcount"));
                EXPECT_EQ(ToJson(extra(page).at("total")), ToJson(extra(whole).at("total")));
                if (expected.size() > static_cast<size_t>(size)) {
                    EXPECT_TRUE(own_pages(tag));
                }
            }
            ASSERT_FALSE(page.at("data").as_array().empty()) << offset;
            for (const Json& row : page.at("data").as_array())
                got.push_back(row);
            // The same further page with the client's own columns reads them from those rows.
            if (offset == size && expected.size() > static_cast<size_t>(3 * size)) {
                const auto& columns = extra(plain).at("columns").as_array();
                const std::string first(columns.front().at("field").as_string());
                const std::string last(columns.back().at("field").as_string());
                const auto chosen = probe.post(R"({"limit":)" + std::to_string(size) + R"(,"offset":)" +
                                               std::to_string(offset) + R"(,"rpttag":")" + tag +
                                               R"(","outfields":[")" + last + R"(",")" + first + R"("],"filter":{}})");
                ASSERT_EQ(chosen.at("errcode").as_int64(), 0) << ToJson(chosen);
                const auto& rows = chosen.at("data").as_array();
                ASSERT_EQ(rows.size(), page.at("data").as_array().size());
                for (size_t i = 0; i < rows.size(); ++i)
                    for (const std::string& field : {first, last})
                        EXPECT_EQ(ToJson(rows[i].as_object().at(field)),
                                  ToJson(page.at("data").as_array()[i].as_object().at(field)))
                            << offset + i << " " << field;
            }
        }
        EXPECT_EQ(ToJson(Json(got)), ToJson(whole.at("data")));
        EXPECT_EQ(probe.scalar("select count(*) from sys.tables where name like ?", "%" + tag + "%").value_or(""),
                  "0");
    }
}

}  // namespace testsupport

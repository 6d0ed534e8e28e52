/*
 * Checks how FilterDay reads a day from a report filter: the time of day is dropped, the given
 * number of days is taken off, and a null or missing key gives no day.
 */
#include "httpsrv/vantoq/statement_list.h"

#include <gtest/gtest.h>

#include "zucommon/util/json.h"

namespace httpsrv::vantoq {
namespace {

TEST(StatementFilterDay, ReadsTheDayLooselyAndGoesBackWhole) {
    const struct {
        const char* filter;
        int back;
        // Going back follows the calendar: one day before 2024-03-01 is 2024-02-29.
        std::optional<std::string> day;
    } cases[] = {
        {R"({"d":"2024-03-01"})", 1, "2024-02-29"},
        {R"({"d":"2024-01-01"})", 1, "2023-12-31"},
        {R"({"d":"2024-03-31 23:59:59"})", 0, "2024-03-31"},
        {R"({"d":"no date"})", 1, "0000-12-31"},  // the zero date, a day earlier
        {R"({"d":null})", 1, std::nullopt},
        {R"({})", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        zucommon::model::RptQueryInput in;
        in.Filter = boost::json::parse(c.filter).as_object();
        EXPECT_EQ(FilterDay(in, "d", c.back), c.day) << c.filter;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq

/*
 * Tests how a trend chart's data is built: TrendStepOf picks day, month or year from the span,
 * FillTrend adds zero points for dates without data, and TrendSeries wraps the result with its
 * step label and field list. Most results are compared as JSON, which checks order, values and
 * number format at once.
 */
#include "services/trend_series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using namespace std::chrono;

sys_seconds At(year_month_day d) {
    return sys_seconds(sys_days(d).time_since_epoch());
}

TEST(TrendSeries, StepFollowsTheSpan) {
    const auto d = [](int dd) { return At(year(2024) / January / 1) + days(dd); };
    // Up to 31 whole days go by day, up to 730 by month and anything longer by year; the cases sit
    // on both sides of each limit.
    EXPECT_EQ(TrendStepOf(d(0), d(31)), TrendStep::kDay);
    EXPECT_EQ(TrendStepOf(d(31), d(0)), TrendStep::kDay);  // sign dropped
    EXPECT_EQ(TrendStepOf(d(0), d(32)), TrendStep::kMonth);
    EXPECT_EQ(TrendStepOf(d(0), d(730)), TrendStep::kMonth);
    EXPECT_EQ(TrendStepOf(d(0), d(731)), TrendStep::kYear);
    // 31 days and 23:59:59 are still 31 whole days.
    EXPECT_EQ(TrendStepOf(d(0), d(32) - seconds(1)), TrendStep::kDay);
    // With either end open there is no span to measure, so the widest step is taken.
    EXPECT_EQ(TrendStepOf(std::nullopt, d(3)), TrendStep::kYear);
    EXPECT_EQ(TrendStepOf(d(0), std::nullopt), TrendStep::kYear);
}

TEST(TrendSeries, FillsTheGaps) {
    // Day and month steps run from begin to end, both included, and months ignore the day: 15
    // November to 2 February gives four points. The year step has no bounds here and runs from the
    // first point to the last. Without points nothing is filled, even when both bounds are given.
    // A null want means that only the number of points is checked.
    struct Case {
        TrendStep step;
        std::optional<year_month_day> begin, end;
        std::vector<TrendPoint> points;
        const char* want;
    };
    const auto ymd = [](int y, unsigned m, unsigned d) { return year(y) / month(m) / day(d); };
    const Case cases[] = {
        {TrendStep::kDay,
         ymd(2024, 3, 1),
         ymd(2024, 3, 9),
         {{"2024-03-03", 2, 10.5}, {"2024-03-07", -1, -5}},
         R"([["2024-03-01",0,0],["2024-03-02",0,0],["2024-03-03",2,10.5],["2024-03-04",0,0],["2024-03-05",0,0],)"
         R"(["2024-03-06",0,0],["2024-03-07",-1,-5],["2024-03-08",0,0],["2024-03-09",0,0]])"},
        // Across a month end.
        {TrendStep::kDay,
         ymd(2024, 2, 28),
         ymd(2024, 3, 1),
         {{"2024-02-29", 1, 1}},
         R"([["2024-02-28",0,0],["2024-02-29",1,1],["2024-03-01",0,0]])"},
        {TrendStep::kMonth,
         ymd(2023, 11, 15),
         ymd(2024, 2, 2),
         {{"2024-01", 3, 30}},
         R"([["2023-11",0,0],["2023-12",0,0],["2024-01",3,30],["2024-02",0,0]])"},
        {TrendStep::kYear,
         std::nullopt,
         std::nullopt,
         {{"2019", 1, 1}, {"2020", 1, 1}, {"2023", 1, 1}},
         R"([["2019",1,1],["2020",1,1],["2021",0,0],["2022",0,0],["2023",1,1]])"},
        // 31 years apart: every year; 32 and more: one year after the earlier point.
        {TrendStep::kYear,
         std::nullopt,
         std::nullopt,
         {{"1990", 1, 1}, {"1993", 1, 1}, {"2021", 1, 1}},
         nullptr},
        {TrendStep::kYear,
         std::nullopt,
         std::nullopt,
         {{"1990", 1, 1}, {"2024", 2, 2}},
         R"([["1990",1,1],["1991",0,0],["2024",2,2]])"},
        {TrendStep::kYear,
         std::nullopt,
         std::nullopt,
         {{"1985", 1, 1}, {"1987", 1, 1}, {"2023", 1, 1}},
         R"([["1985",1,1],["1986",0,0],["1987",1,1],["1988",0,0],["2023",1,1]])"},
        {TrendStep::kDay, ymd(2024, 3, 1), ymd(2024, 3, 9), {}, "[]"},
    };
    for (const Case& c : cases) {
        const std::string got = zucommon::util::ToJson(FillTrend(c.step, c.begin, c.end, c.points));
        if (c.want != nullptr) {
            EXPECT_EQ(got, c.want);
        } else {
            // Both end years count: 2021 - 1990 + 1 = 32.
            EXPECT_EQ(FillTrend(c.step, c.begin, c.end, c.points).size(), 32u) << got;  // 1990 … 2021
        }
    }
}

TEST(TrendSeries, SeriesCarriesTheStepAndFields) {
    // An empty series still carries its label and fields, with datas as an empty array and not
    // null.
    EXPECT_EQ(zucommon::util::ToJson(TrendSeries(TrendStep::kMonth, {})),
              R"({"type":"月","fields":[{"id":"date","title":"日期"},{"id":"quantity","title":"数量"},)"
              R"({"id":"amount","title":"金额"}],"datas":[]})");
}

}  // namespace
}  // namespace services

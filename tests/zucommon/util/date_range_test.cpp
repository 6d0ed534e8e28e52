/*
 * Verifies how a date type number becomes three ranges: the current period, the one just before it
 * and the same one a year earlier. Types relative to now depend on the local day, which the tests
 * pin through SetLocalTodayForTest before they ask for ranges and the fixture clears afterwards.
 * The same calculation is also fed from a JSON object with a type, a year, a month and two bounds.
 * The remaining tests cover the date parser and the start of a week. Bounds are compared as texts
 * made by the S helpers, in which a zero instant shows as "zero".
 */
#include "zucommon/util/date_range.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zucommon/util/error.h"

namespace zucommon::util {
namespace {

using namespace std::chrono;

year_month_day Day(int y, unsigned m, unsigned d) {
    return year_month_day(year(y), month(m), day(d));
}

// A bound as "yyyy-mm-dd hh:mm:ss", with ".999" for the end of a day; "zero" for the zero instant.
std::string S(const CastTime& t) {
    if (t.IsZero()) return "zero";
    // FormatDate writes whole seconds, so the suffix is what tells a day's last nanosecond from a
    // plain 23:59:59 that a client gave.
    return FormatDate(t) + (t.nanos == 999999999 ? ".999" : "");
}

std::string S(const DateRange& r) {
    return S(r.from) + " ~ " + S(r.to);
}

CastTime Utc(std::string_view text) {
    // The empty layout takes a bare day as well as a day with a time, and the tests below pass
    // both.
    return ParseDateTime(text, {});
}

class DateRangeTest : public testing::Test {
protected:
    // The pinned day outlives the test that set it, so it must be cleared here or the next test
    // would start from it.
    void TearDown() override { SetLocalTodayForTest(std::nullopt); }
};

TEST_F(DateRangeTest, RangesOfEachDateType) {
    struct Case {
        // `today` is the pinned local day. `year` and `month` are filled only for the types that
        // name a chosen period, 7 and 8 in this table.
        year_month_day today;
        int dtype, year, month;
        const char* current;
        const char* previous;
        const char* year_ago;
    };
    // 2024-05-15 is a Wednesday. The later rows for the 19th, a Sunday, and the 20th, a Monday,
    // show the week boundary: the 19th still belongs to the week from the 13th, and the 20th opens
    // a new one.
    const auto wed = Day(2024, 5, 15);
    // In each row `previous` ends at 00:00:00 of its last day, even where `current` runs to the
    // last nanosecond. `year_ago` keeps the month and day, not the weekday: the week of 13 to 19
    // May 2024 maps to 13 to 19 May 2023. Types 11, 12 and 13 are the 7, 14 and 30 days ending
    // today, and their previous range is equally long.
    const Case cases[] = {
        {wed, 0, 0, 0, "2024-05-15 00:00:00 ~ 2024-05-15 00:00:00", "2024-05-14 00:00:00 ~ 2024-05-14 00:00:00",
         "2023-05-15 00:00:00 ~ 2023-05-15 00:00:00"},
        {wed, 1, 0, 0, "2024-05-14 00:00:00 ~ 2024-05-14 00:00:00", "2024-05-13 00:00:00 ~ 2024-05-13 00:00:00",
         "2023-05-14 00:00:00 ~ 2023-05-14 00:00:00"},
        {wed, 2, 0, 0, "2024-05-13 00:00:00 ~ 2024-05-19 23:59:59.999", "2024-05-06 00:00:00 ~ 2024-05-12 00:00:00",
         "2023-05-13 00:00:00 ~ 2023-05-19 23:59:59.999"},
        {Day(2024, 5, 19), 2, 0, 0, "2024-05-13 00:00:00 ~ 2024-05-19 23:59:59.999",
         "2024-05-06 00:00:00 ~ 2024-05-12 00:00:00", "2023-05-13 00:00:00 ~ 2023-05-19 23:59:59.999"},
        {Day(2024, 5, 20), 2, 0, 0, "2024-05-20 00:00:00 ~ 2024-05-26 23:59:59.999",
         "2024-05-13 00:00:00 ~ 2024-05-19 00:00:00", "2023-05-20 00:00:00 ~ 2023-05-26 23:59:59.999"},
        {wed, 3, 0, 0, "2024-05-06 00:00:00 ~ 2024-05-12 00:00:00", "2024-04-29 00:00:00 ~ 2024-05-05 00:00:00",
         "2023-05-06 00:00:00 ~ 2023-05-12 00:00:00"},
        // A leap February: its year-ago range is February of the year before, not ending 1 March.
        {Day(2024, 2, 10), 4, 0, 0, "2024-02-01 00:00:00 ~ 2024-02-29 23:59:59.999",
         "2024-01-01 00:00:00 ~ 2024-01-31 00:00:00", "2023-02-01 00:00:00 ~ 2023-02-28 23:59:59.999"},
        {Day(2024, 3, 31), 5, 0, 0, "2024-02-01 00:00:00 ~ 2024-02-29 00:00:00",
         "2024-01-01 00:00:00 ~ 2024-01-31 00:00:00", "2023-02-01 00:00:00 ~ 2023-02-28 00:00:00"},
        {wed, 6, 0, 0, "2024-01-01 00:00:00 ~ 2024-12-31 23:59:59.999", "2023-01-01 00:00:00 ~ 2023-12-31 00:00:00",
         "2023-01-01 00:00:00 ~ 2023-12-31 23:59:59.999"},
        {wed, 7, 2020, 0, "2020-01-01 00:00:00 ~ 2020-12-31 23:59:59.999", "2019-01-01 00:00:00 ~ 2019-12-31 00:00:00",
         "2019-01-01 00:00:00 ~ 2019-12-31 23:59:59.999"},
        {Day(2024, 5, 31), 8, 2023, 4, "2023-04-01 00:00:00 ~ 2023-04-30 23:59:59.999",
         "2023-03-01 00:00:00 ~ 2023-03-31 00:00:00", "2022-04-01 00:00:00 ~ 2022-04-30 23:59:59.999"},
        {wed, 8, 2024, 2, "2024-02-01 00:00:00 ~ 2024-02-29 23:59:59.999", "2024-01-01 00:00:00 ~ 2024-01-31 00:00:00",
         "2023-02-01 00:00:00 ~ 2023-02-28 23:59:59.999"},
        {wed, 8, 2024, 13, "zero ~ zero", "zero ~ zero", "zero ~ zero"},
        {wed, 10, 0, 0, "zero ~ zero", "zero ~ zero", "zero ~ zero"},
        {wed, 11, 0, 0, "2024-05-09 00:00:00 ~ 2024-05-15 00:00:00", "2024-05-02 00:00:00 ~ 2024-05-08 00:00:00",
         "2023-05-09 00:00:00 ~ 2023-05-15 00:00:00"},
        {wed, 12, 0, 0, "2024-05-02 00:00:00 ~ 2024-05-15 00:00:00", "2024-04-18 00:00:00 ~ 2024-05-01 00:00:00",
         "2023-05-02 00:00:00 ~ 2023-05-15 00:00:00"},
        {wed, 13, 0, 0, "2024-04-16 00:00:00 ~ 2024-05-15 00:00:00", "2024-03-17 00:00:00 ~ 2024-04-15 00:00:00",
         "2023-04-16 00:00:00 ~ 2023-05-15 00:00:00"},
        {Day(2024, 2, 29), 0, 0, 0, "2024-02-29 00:00:00 ~ 2024-02-29 00:00:00",
         "2024-02-28 00:00:00 ~ 2024-02-28 00:00:00", "2023-02-28 00:00:00 ~ 2023-02-28 00:00:00"},
        {wed, 99, 0, 0, "zero ~ zero", "zero ~ zero", "zero ~ zero"},
    };
    // Month steps must not spill over: from 2024-03-31 the month before is the whole of February,
    // and 2024-02-29 a year back is 2023-02-28. A month of 13 and the types 10 and 99 give zero
    // ranges, not an error.
    for (const Case& c : cases) {
        // Must come before the range calls, which take no day as an argument and read this one.
        SetLocalTodayForTest(c.today);
        const DateRanges r = GetDateRangesByDType(c.dtype, c.year, c.month, {}, {});
        SCOPED_TRACE(testing::Message() << "dtype " << c.dtype << " on " << static_cast<int>(c.today.year()) << "-"
                                        << static_cast<unsigned>(c.today.month()) << "-"
                                        << static_cast<unsigned>(c.today.day()));
        EXPECT_EQ(S(r.current), c.current);
        EXPECT_EQ(S(r.previous), c.previous);
        EXPECT_EQ(S(r.year_ago), c.year_ago);
        const DateRange single = GetDateRangeByDType(c.dtype, c.year, c.month, {}, {});
        // The single-range function gives the zero range for types 12 and 13; for the others it
        // must match `current`.
        EXPECT_EQ(S(single), c.dtype == 12 || c.dtype == 13 ? "zero ~ zero" : c.current);
    }
}

TEST_F(DateRangeTest, GivenRangeAndTheFilterObject) {
    DateRanges r = GetDateRangesByDType(9, 0, 0, Utc("2024-03-01 00:00:00"), Utc("2024-03-31 23:59:59"));
    EXPECT_EQ(S(r.current), "2024-03-01 00:00:00 ~ 2024-03-31 23:59:59");
    // 1 to 31 March is 31 days, so the previous range is the 31 days that end the day before it
    // starts: 2024-01-30 to 2024-02-29. Its bounds fall on midnight, while `current` and
    // `year_ago` keep the times given.
    EXPECT_EQ(S(r.previous), "2024-01-30 00:00:00 ~ 2024-02-29 00:00:00");
    EXPECT_EQ(S(r.year_ago), "2023-03-01 00:00:00 ~ 2023-03-31 23:59:59");

    r = GetDateRangesByDType(9, 0, 0, Utc("2024-03-05"), Utc("2024-03-05"));
    EXPECT_EQ(S(r.previous), "2024-03-04 00:00:00 ~ 2024-03-04 00:00:00");

    // April has no 31st, so a month built from today's day number would spill into May. The range
    // below must stay 1 to 30 April.
    SetLocalTodayForTest(Day(2024, 5, 31));
    // Members are read loosely: the text "8" and the number 4.0 both serve as whole numbers.
    r = GetDateRangesByDTypeFromDateRange(boost::json::parse(R"({"dtype":"8","year":2023,"month":4.0})").as_object());
    EXPECT_EQ(S(r.current), "2023-04-01 00:00:00 ~ 2023-04-30 23:59:59.999");
    r = GetDateRangesByDTypeFromDateRange(
        boost::json::parse(R"({"dtype":9,"start":"2024-03-05","end":"2024-03-06 12:00:00"})").as_object());
    EXPECT_EQ(S(r.current), "2024-03-05 00:00:00 ~ 2024-03-06 12:00:00");
    // From 5 March to noon on 6 March counts as two calendar days, not a day and a half, so the
    // previous range is 3 and 4 March.
    EXPECT_EQ(S(r.previous), "2024-03-03 00:00:00 ~ 2024-03-04 00:00:00");

    // A chosen year the database holds no day of is refused, an unread one (0) too; other members
    // that do not read leave the period open.
    for (const char* range : {R"({"dtype":7,"year":"abc"})", R"({"dtype":8,"year":100,"month":4})",
                              R"({"dtype":7,"year":20240401})", R"({"dtype":8})"}) {
        try {
            GetDateRangesByDTypeFromDateRange(boost::json::parse(range).as_object());
            ADD_FAILURE() << range << " was not refused";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "无效的date_range参数") << range;
        }
        // The refusal must also come through when the same object sits under "date_range" in a
        // filter.
        EXPECT_THROW(FilterDateRangeDays(
                         boost::json::parse(std::string(R"({"date_range":)") + range + "}").as_object()),
                     Error)
            << range;
    }
    r = GetDateRangesByDTypeFromDateRange(
        boost::json::parse(R"({"dtype":9,"start":"2024-02-30"})").as_object());
    // A start that names no day becomes a zero bound, where an unusable year throws.
    EXPECT_TRUE(r.current.from.IsZero());
}

TEST_F(DateRangeTest, ParseDateTime) {
    struct Case {
        const char* text;
        std::string_view layout;
        const char* want;  // FormatDate of the result, or the start of the error
    };
    // kDateLayout reads the day and ignores a time after it, while the empty layout keeps the
    // time. An offset is dropped without shifting the clock: 10:11:12.5+08:00 stays 10:11:12.
    // kDateLayout also wants two-digit months and days, so "2024-3-5" fails here although
    // ClientDay reads it.
    const Case cases[] = {
        {"2024-03-05 10:00", kDateLayout, "2024-03-05 00:00:00"},
        {"2024-03-05", {}, "2024-03-05 00:00:00"},
        {"2024-03-05T10:11:12.5+08:00", {}, "2024-03-05 10:11:12"},
        {"2024-03-05 10:11:12", {}, "2024-03-05 10:11:12"},
        {"2024-3-5", kDateLayout, "error"},
        {"2023-02-29", kDateLayout, "error"},
        {"", kDateLayout, "无效的日期格式"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            const CastTime t = ParseDateTime(c.text, c.layout);
            EXPECT_EQ(t.offset_seconds, 0);
            got = FormatDate(t);
        } catch (const Error& e) {
            // A row that expects "error" accepts any message; the others must match the message in
            // full.
            got = std::string(c.want) == "error" ? "error" : e.what();
        }
        EXPECT_EQ(got, c.want) << c.text;
    }
    EXPECT_EQ(FormatDate(Utc("2024-03-05 14:07:09"), kDateLayout), "2024-03-05");
}

TEST_F(DateRangeTest, StartOfWeek) {
    const CastTime wed = LocalDayStart(Day(2024, 5, 15));
    const CastTime sun = LocalDayStart(Day(2024, 5, 19));
    // The flag set to true makes Sunday the first day of the week: Wednesday the 15th goes back to
    // the 12th, and Sunday the 19th is its own start. With false, weeks start on Monday and that
    // Sunday goes back six days to the 13th.
    EXPECT_EQ(S(CarbonStartOfWeek(wed, false)), "2024-05-13 00:00:00");
    EXPECT_EQ(S(CarbonStartOfWeek(wed, true)), "2024-05-12 00:00:00");
    EXPECT_EQ(S(CarbonStartOfWeek(sun, true)), "2024-05-19 00:00:00");
    EXPECT_EQ(S(CarbonStartOfWeek(sun, false)), "2024-05-13 00:00:00");
    // Adding 0 days keeps the date; starting from the end of the day shows that the time is
    // cleared from the result.
    EXPECT_EQ(S(CarbonStartOfWeek(AddDays(LocalDayEnd(Day(2024, 5, 15)), 0), false)), "2024-05-13 00:00:00");
}

}  // namespace
}  // namespace zucommon::util

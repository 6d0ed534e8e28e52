/*
 * Checks the parts from which home cards build their queries and figures. GetCardPeriods turns a
 * period word, with two days for custom, into a current, a previous and a year-ago period, and
 * CardDayFilter turns such a period into a condition with bound days. CardDecimal calculates
 * differences and rates on decimal values, while RightsSql and CardQuery assemble conditions
 * together with their arguments. Today and the first day of the week come from shared test
 * settings, which must be set before the call and are reset after each period test.
 */
#include "services/home_card.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "common/config/config.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using namespace std::chrono;

// Writes a period as "begin..end", both days included, or "none" if there is no period, so that
// the table below can hold plain texts.
std::string Days(const std::optional<CardDays>& p) {
    if (!p) return "none";
    return zucommon::util::FormatDate(p->begin, zucommon::util::kDateLayout) + ".." +
           zucommon::util::FormatDate(p->end, zucommon::util::kDateLayout);
}

class CardPeriodTest : public testing::Test {
protected:
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
};

TEST_F(CardPeriodTest, CurrentPreviousAndYearAgoOfEachWord) {
    struct Case {
        year_month_day today;
        const char* word;
        const char* begin_date;
        const char* end_date;
        bool sunday_first;
        const char* current;
        const char* previous;
        const char* year_ago;
    };
    const year_month_day wed = year(2024) / May / 22;
    // The previous period depends on the word. Week, month and year so far are set against the
    // whole week, month or year before; 7days and custom against a run of equal length ending the
    // day before. In the reversed case 10 to 8 January is a gap of two, counted as three days, so
    // the previous period runs from 7 to 9 January. A year ago moves both dates by the calendar
    // and ignores weekdays. A time after a custom day is dropped.
    const Case cases[] = {
        {wed, "", "", "", false, "none", "none", "none"},
        {wed, "today", "", "", false, "2024-05-22..2024-05-22", "2024-05-21..2024-05-21",
         "2023-05-22..2023-05-22"},
        {wed, "yesterday", "", "", false, "2024-05-21..2024-05-21", "2024-05-20..2024-05-20",
         "2023-05-21..2023-05-21"},
        {wed, "7days", "", "", false, "2024-05-16..2024-05-22", "2024-05-09..2024-05-15",
         "2023-05-16..2023-05-22"},
        // Weeks from Monday: Monday to Wednesday against the whole week before.
        {wed, "week", "", "", false, "2024-05-20..2024-05-22", "2024-05-13..2024-05-19",
         "2023-05-20..2023-05-22"},
        {wed, "week", "", "", true, "2024-05-19..2024-05-22", "2024-05-12..2024-05-18",
         "2023-05-19..2023-05-22"},
        {wed, "month", "", "", false, "2024-05-01..2024-05-22", "2024-04-01..2024-04-30",
         "2023-05-01..2023-05-22"},
        {year(2024) / March / 1, "month", "", "", false, "2024-03-01..2024-03-01", "2024-02-01..2024-02-29",
         "2023-03-01..2023-03-01"},
        {wed, "year", "", "", false, "2024-01-01..2024-05-22", "2023-01-01..2023-12-31",
         "2023-01-01..2023-05-22"},
        // Custom: the previous ten days end on the day before; 29 February a year back is 1 March.
        {wed, "custom", "2024-03-01", "2024-03-10 12:00:00", false, "2024-03-01..2024-03-10",
         "2024-02-20..2024-02-29", "2023-03-01..2023-03-10"},
        {wed, "custom", "2024-02-29", "2024-02-29", false, "2024-02-29..2024-02-29", "2024-02-28..2024-02-28",
         "2023-03-01..2023-03-01"},
        // A reversed period keeps its order; the gap still counts as whole days.
        {wed, "custom", "2024-01-10", "2024-01-08", false, "2024-01-10..2024-01-08", "2024-01-07..2024-01-09",
         "2023-01-10..2023-01-08"},
    };
    for (const Case& c : cases) {
        zucommon::util::SetLocalTodayForTest(c.today);
        common::config::Config cfg;
        cfg.extra.start_week_is_sunday = c.sunday_first;
        common::config::SetConfigForTest(cfg);
        const CardPeriods p = GetCardPeriods(c.word, c.begin_date, c.end_date);
        EXPECT_EQ(Days(p.current), c.current) << c.word << c.begin_date;
        EXPECT_EQ(Days(p.previous), c.previous) << c.word << c.begin_date;
        EXPECT_EQ(Days(p.year_ago), c.year_ago) << c.word << c.begin_date;
    }
}

TEST_F(CardPeriodTest, UnknownWordsAndUnreadableDaysAreRefusedAndBlankDaysLeaveThePeriodOpen) {
    // Words must match exactly: a capital letter or a trailing blank is enough to be refused.
    for (const char* word : {"all", "Today", "week ", "lastmonth"}) {
        try {
            GetCardPeriods(word, "", "");
            // Reached when the call returns normally. The try block is used instead of
            // EXPECT_THROW because both the text and the code are checked.
            ADD_FAILURE() << word;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "无效的date_type参数");
            EXPECT_EQ(e.code(), 400);
        }
    }
    // The class card refuses a custom day that does not read, the empty text included: its
    // previous and year-ago periods would run before the year 1.
    for (const auto& [begin, end, text] :
         {std::tuple{"x", "2024-01-10", "无效的日期格式: begin_date"},
          std::tuple{"", "2024-01-10", "无效的日期格式: begin_date"},
          std::tuple{"2024-01-01", "-2025-01-02", "无效的日期格式: end_date"},
          std::tuple{"2024-01-01", "", "无效的日期格式: end_date"}}) {
        try {
            GetCardPeriods("custom", begin, end);
            ADD_FAILURE() << begin << " " << end;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), text);
            EXPECT_EQ(e.code(), 400);
        }
    }
    // The member card reads such a day, the empty text included, as the zero time, which it binds
    // as the database's day of the empty date text.
    const auto bound = [](const char* begin, const char* end) {
        // kZeroTime changes how unreadable custom days are treated: they no longer throw but reach
        // the filter.
        const CardPeriods p = GetCardPeriods("custom", begin, end, CardUnreadDay::kZeroTime);
        const SqlTerm term = CardDayFilter(p.current, "a.CheckDate");
        EXPECT_EQ(term.sql, "cast(a.CheckDate as date) between ? and ?");
        return term.args.at(0).text() + ".." + term.args.at(1).text();
    };
    // The end now lies before the beginning, and such a "between" matches no row.
    EXPECT_EQ(bound("2025-12-30", ""), "2025-12-30..1900-01-01");
    EXPECT_EQ(bound("2025-12-30", "notadate"), "2025-12-30..1900-01-01");
    EXPECT_EQ(bound("", "2024-01-10"), "1900-01-01..2024-01-10");
    // 30 February has the form of a date but is no calendar day, so it is treated like "x".
    EXPECT_EQ(bound("x", "2024-02-30"), "1900-01-01..1900-01-01");
    // The period itself keeps the zero time; 1900-01-01 appears when the day is bound.
    EXPECT_TRUE(GetCardPeriods("custom", "", "", CardUnreadDay::kZeroTime).current->end.IsZero());
    // No period gives no condition at all, so the query is not limited by day.
    EXPECT_EQ(AndSql(CardDayFilter(std::nullopt, "a.CheckDate")), "");
}

TEST(CardDecimalTest, TextsSumsAndRates) {
    struct Case {
        double a, b;
        const char* diff;  // a − b
        const char* rate;  // a / b
    };
    // The third case shows that values are taken by their shortest decimal text:
    // 0.30000000000000004 minus 0.3 leaves exactly 4 in the 17th place. A rate with divisor 0 is
    // "0%" instead of an error. Rates have at most two decimals and drop trailing zeros, so 1/800
    // = 0.125% becomes 0.13% and 1/200000 = 0.0005% becomes 0%. The last rate, 10 to the power 19,
    // no longer fits a signed 64-bit integer.
    const Case cases[] = {
        {1234.5, 0, "1234.5", "0%"},
        {0, 99.5, "-99.5", "0%"},
        {0.1 + 0.2, 0.3, "0.00000000000000004", "100%"},
        {25.5, 100, "-74.5", "25.5%"},
        {1, 3, "-2", "33.33%"},
        {2, 3, "-1", "66.67%"},
        // 0.125% and 0.005%: halves round away from zero, also below zero.
        {1, 800, "-799", "0.13%"},
        {-1, 800, "-801", "-0.13%"},
        {1, 20000, "-19999", "0.01%"},
        {1, 200000, "-199999", "0%"},
        {120, 100, "20", "120%"},
        {1e15, 0.01, "999999999999999.99", "10000000000000000000%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((CardDecimal(c.a) - CardDecimal(c.b)).Text(), c.diff) << c.a << " " << c.b;
        EXPECT_EQ(CardDecimal::Rate(CardDecimal(c.a), CardDecimal(c.b)), c.rate) << c.a << " " << c.b;
    }
    // Negative zero must lose its sign, or a card would show "-0".
    EXPECT_EQ(DecimalText(-0.0), "0");
    EXPECT_EQ(DecimalText(100), "100");
    // Small values are written out in full, without an exponent.
    EXPECT_EQ(DecimalText(1e-7), "0.0000001");
    // Adding the doubles first would give 0.30000000000000004; adding them as decimals gives 0.3.
    EXPECT_EQ((CardDecimal(0.1) + CardDecimal(0.2)).Text(), "0.3");
    EXPECT_DOUBLE_EQ((CardDecimal(10.25) + CardDecimal(1.5)).ToDouble(), 11.75);
}

TEST(RightsSqlTest, KeysWithTheUserBound) {
    // The apostrophe would end a quoted SQL text, so the user must appear in the arguments and not
    // in the statement.
    const RightsSql r{"O'Brien"};
    const SqlTerm w = r.ware("a.Warehouse_No");
    // A rights row holding 全部 grants every warehouse, which is why the condition accepts it beside
    // the row's own number.
    EXPECT_EQ(
        w.sql,
        "exists(select 1 from RightWare where UserNo = ? and Warehouse_No in (a.Warehouse_No, N'全部'))");
    ASSERT_EQ(w.args.size(), 1u);
    EXPECT_EQ(w.args[0], common::dbutil::Value("O'Brien"));
    EXPECT_EQ(r.cust("c.Customer_ID").sql,
              "exists(select 1 from RightCust where UserNo = ? and Customer_ID in (c.Customer_ID, N'全部'))");
    EXPECT_EQ(r.supply("a.Supply_No").sql,
              "exists(select 1 from RightSupply where UserNo = ? and Supply_No in (a.Supply_No, N'全部'))");
    CardQuery q("select 1 from T a where a.x = 1");
    // And puts " and " before its condition and collects the arguments in the same order as the
    // placeholders. Then appends its text as it stands, so the leading blank is needed.
    q.And("a.g = ?", "G1").And(r.cust("a.c")).Then(" group by a.g");
    EXPECT_EQ(q.args().size(), 2u);
    EXPECT_EQ(
        q.sql(),
        "select 1 from T a where a.x = 1 and a.g = ? and exists(select 1 from RightCust where UserNo = ? "
        "and Customer_ID in (a.c, N'全部')) group by a.g");
    EXPECT_EQ(BindList(3), "(?,?,?)");
    // An empty list gives no brackets, and "in" with nothing after it is not valid SQL, so callers
    // must treat that case separately.
    EXPECT_EQ(BindList(0), "");
}

}  // namespace
}  // namespace services

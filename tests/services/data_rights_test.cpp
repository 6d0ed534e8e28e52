/*
 * Checks how a user's rights limit what a list or report may show. GetDateRange turns a period
 * word into begin and end days and moves the begin forward to the user's look-back limit;
 * ApplyBillDateRange and ApplyReportDateRange write the result into a client's filter under their
 * own keys. ReadFilterDays normalises the days a client sends, and the last test covers warehouse
 * and super-user rights. Today's date and the week start are process-wide overrides, so the
 * fixture clears them after each test.
 */
#include "services/data_rights.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "common/config/config.h"
#include "services/rpt_runner.h"
#include "support/fake_db.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using namespace std::chrono;

// The anchors pin the whole statement. Right is a reserved word in SQL Server, hence the brackets.
constexpr const char* kDaysSql = R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)";

year_month_day Day(int y, unsigned m, unsigned d) {
    return year_month_day(year(y), month(m), day(d));
}

class DataRightsTest : public testing::Test {
protected:
    // Weeks start on Monday unless a case says otherwise.
    void SetUp() override { SetWeekStart(false); }
    // A fixed today left in place would move the periods of later tests in the same process.
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    static void SetWeekStart(bool sunday) {
        common::config::Config c;
        c.extra.start_week_is_sunday = sunday;
        common::config::SetConfigForTest(c);
    }
    // An empty optional answers with no row at all, which is a different case from a row holding
    // 0, though both must mean "no limit".
    static void Days(testsupport::FakeDb& db, std::optional<int> days) {
        Rows rows({{"int1", "int"}});
        if (days) rows.Add(*days);
        db.On(kDaysSql).Return(rows);
    }
};

TEST_F(DataRightsTest, PeriodWordsWithinTheLookBackLimit) {
    struct Case {
        year_month_day today;
        std::optional<int> days;  // nullopt: no [Right] row
        const char* word;
        const char* begin_date;
        const char* end_date;
        bool sunday_first;
        const char* begin;
        const char* end;
    };
    const auto mon20 = Day(2024, 5, 20);
    // The limit only moves a begin forward: with 7 days, the month of 2024-05-20 starts on
    // 2024-05-13 instead of 2024-05-01. Zero, a negative number and a missing row leave it alone.
    // An open begin is written as 1900-01-01 and an open end as an empty string. "7days" counts
    // today, so it runs from the 14th to the 20th. In the custom case with 30 days only the begin
    // moves, to 2024-03-01, and the end stays at 2000-12-31 even though it now lies before it.
    const Case cases[] = {
        {mon20, 0, "all", "", "", false, "1900-01-01", ""},
        {mon20, std::nullopt, "", "", "", false, "1900-01-01", ""},
        {mon20, 10, "all", "", "", false, "2024-05-10", ""},
        {mon20, 0, "today", "", "", false, "2024-05-20", "2024-05-20"},
        {mon20, 0, "yesterday", "", "", false, "2024-05-19", "2024-05-19"},
        {mon20, 0, "7days", "", "", false, "2024-05-14", "2024-05-20"},
        {mon20, 0, "month", "", "", false, "2024-05-01", "2024-05-20"},
        {mon20, 7, "month", "", "", false, "2024-05-13", "2024-05-20"},
        {mon20, -3, "month", "", "", false, "2024-05-01", "2024-05-20"},
        {Day(2024, 3, 1), 0, "year", "", "", false, "2024-01-01", "2024-03-01"},
        {Day(2024, 5, 19), 0, "week", "", "", false, "2024-05-13", "2024-05-19"},
        {Day(2024, 5, 19), 0, "week", "", "", true, "2024-05-19", "2024-05-19"},
        {Day(2024, 5, 22), 0, "week", "", "", true, "2024-05-19", "2024-05-22"},
        {Day(2024, 3, 31), 30, "custom", "2000-01-01", "2000-12-31", false, "2024-03-01", "2000-12-31"},
        {Day(2024, 3, 31), 0, "custom", "2024-02-29", "2024-03-10 18:00:00", false, "2024-02-29", "2024-03-10"},
        {mon20, 0, "custom", "", "", false, "1900-01-01", ""},
        {mon20, 0, "custom", "not a date", "", false, "1900-01-01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " " << c.begin_date << " days " << c.days.value_or(-99));
        // The week start and today are set per case, since the Sunday 2024-05-19 ends a Monday
        // week begun on the 13th but is the first day of a Sunday week.
        zucommon::util::SetLocalTodayForTest(c.today);
        SetWeekStart(c.sunday_first);
        testsupport::FakeDb db;
        Days(db, c.days);
        const auto [begin, end] = GetDateRange(c.word, c.begin_date, c.end_date, db, "U1");
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(end, c.end);
        // The limit must be looked up for the user passed in, not for a fixed one.
        EXPECT_EQ(db.Statements().at(0).args.at(0), Value("U1"));
    }

    // Period words are case-sensitive, and an unknown one is refused before the database is asked,
    // so the statement list stays empty.
    for (const char* word : {"Week", "last_month", "ALL"}) {
        testsupport::FakeDb db;
        try {
            GetDateRange(word, "", "", db, "U1");
            ADD_FAILURE() << word;
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(std::string(e.what()), "无效的date_type参数");
        }
        EXPECT_TRUE(db.Statements().empty());
    }
}

TEST_F(DataRightsTest, ThePeriodSetsItsBoundsAndAnOpenOneKeepsTheClients) {
    zucommon::util::SetLocalTodayForTest(Day(2024, 5, 20));
    testsupport::FakeDb db;
    Days(db, 30);
    auto filter = boost::json::parse(R"({"date_type":"all","bill_begin":"1990-01-01","bill_end":"2099-01-01","k":1})")
                      .as_object();
    // "all" has a begin but no end: the client's 1990-01-01 is replaced by today minus 30 days,
    // 2024-04-20, while its end and the unrelated member k are kept.
    ApplyBillDateRange(filter, db, "U1");
    EXPECT_EQ(zucommon::util::ToJson(filter),
              R"({"date_type":"all","bill_begin":"2024-04-20","bill_end":"2099-01-01","k":1})");
    // The same filter now carries a period with an end, which overwrites the 2099-01-01 kept
    // before.
    filter["date_type"] = "today";
    ApplyBillDateRange(filter, db, "U1");
    EXPECT_EQ(filter.at("bill_end"), "2024-05-20");
}

TEST_F(DataRightsTest, EveryMemberDeclaredAsADayIsReadByTheDateReaderWhateverItsKey) {
    // The member to read is named by "key" when there is one and by "param" otherwise: begin_date
    // for the first entry, shipped_end for the second. The third is declared a string, so its
    // impossible day must pass through unread.
    const std::vector<zucommon::util::JsonObject> defs = {
        {{"param", "bill_begin"}, {"param_type", "date"}, {"key", "begin_date"}},
        {{"param", "shipped_end"}, {"param_type", "date"}},
        {{"param", "bill_end"}, {"param_type", "string"}}};
    auto filter =
        boost::json::parse(
            R"({"begin_date":" 2024-03-11","shipped_end":"2025/12/01","bill_end":"2024-02-30","x":"")"
            R"(})")
            .as_object();
    ReadFilterDays(filter, defs);
    EXPECT_EQ(zucommon::util::ToJson(filter),
              R"({"begin_date":"2024-03-11","shipped_end":"2025-12-01","bill_end":"2024-02-30","x":""})");
    // A declared day holding only spaces is removed from the filter, so later code sees no bound
    // at all; the undeclared empty x above stays.
    auto blank = boost::json::parse(R"({"shipped_end":"  "})").as_object();
    ReadFilterDays(blank, defs);
    EXPECT_TRUE(blank.empty());
    // Wrong text, an impossible day and values that are not strings fail alike with code 400, and
    // the message names the key the client sent, not the param behind it.
    for (const char* value : {R"("abc")", R"("2024-02-30")", "true", R"("1e3")", "[1]", "{}"}) {
        auto bad = boost::json::parse(std::string(R"({"begin_date":)") + value + "}").as_object();
        try {
            ReadFilterDays(bad, defs);
            ADD_FAILURE() << value;
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "无效的日期格式: begin_date") << value;
            EXPECT_EQ(e.code(), 400);
        }
    }
}

TEST_F(DataRightsTest, TheReportPeriodSetsItsBeginAndKeepsTheClientsEndWithoutOne) {
    zucommon::util::SetLocalTodayForTest(Day(2024, 5, 20));
    testsupport::FakeDb db;
    Days(db, 30);
    // The same rule as for bills, under the report's own billdate_ keys.
    auto filter =
        boost::json::parse(R"({"date_type":"all","billdate_begin":"1990-01-01","billdate_end":"2099-01-01"})")
            .as_object();
    ApplyReportDateRange(filter, db, "U1");
    EXPECT_EQ(zucommon::util::ToJson(filter),
              R"({"date_type":"all","billdate_begin":"2024-04-20","billdate_end":"2099-01-01"})");
    filter["date_type"] = "today";
    ApplyReportDateRange(filter, db, "U1");
    EXPECT_EQ(filter.at("billdate_end"), "2024-05-20");
}

// The bounds a client sends beside the period word, under each rule of a list: a bound the
// period writes replaces the client's, which is not read (an impossible day included); the client's
// end stays where the open-end rule writes none, read as a day. Today 2024-05-20, 30 days back.
TEST_F(DataRightsTest, TheClientsBoundsStandAsEachRuleSays) {
    zucommon::util::SetLocalTodayForTest(Day(2024, 5, 20));
    testsupport::FakeDb db;
    Days(db, 30);
    struct Case {
        const char* filter;  // of the bill lists; the reports' the same with billdate_ keys
        const char* kept_begin;
        const char* kept_end;  // "" : none; "!": refused
        const char* replaced_begin;
        // The two kept columns are for kOpenEndKept, the two replaced ones for kReplaced. They
        // differ only where the period has no end: a client end of 2024/05/01 is then kept as
        // 2024-05-01 or dropped. The custom case with "notadate" has an open end too, so its
        // bill_end decides. With "today" the impossible bill_end is overwritten unread, so nothing
        // is refused.
        const char* replaced_end;
    } cases[] = {
        {R"({"date_type":"all","bill_begin":"2099-12-31"})", "2024-04-20", "", "2024-04-20", ""},
        {R"({"bill_begin":"2024/05/01"})", "2024-04-20", "", "2024-04-20", ""},
        {R"({"date_type":"all","bill_begin":"2024-02-30"})", "2024-04-20", "", "2024-04-20", ""},
        {R"({"date_type":"all","bill_end":"2024/05/01"})", "2024-04-20", "2024-05-01", "2024-04-20", ""},
        {R"({"date_type":"all","bill_end":"2024-02-30"})", "2024-04-20", "!", "2024-04-20", ""},
        {R"({"date_type":"month","bill_begin":"2024-05-10","bill_end":"2024-05-15"})", "2024-05-01",
         "2024-05-20", "2024-05-01", "2024-05-20"},
        {R"({"date_type":"custom","begin_date":"2024-05-10","end_date":"2024-05-12","bill_end":"2024-05-10"})",
         "2024-05-10", "2024-05-12", "2024-05-10", "2024-05-12"},
        {R"({"date_type":"custom","begin_date":"2024-05-10","end_date":"notadate","bill_end":"2024-05-15"})",
         "2024-05-10", "2024-05-15", "2024-05-10", ""},
        {R"({"date_type":"today","bill_end":"2024-02-30"})", "2024-05-20", "2024-05-20", "2024-05-20",
         "2024-05-20"},
    };
    // Runs one call and returns both bounds as text, with "" for a missing key. An error is turned
    // into the "!" marker, after checking that it names the end key; an error about the begin
    // would fail here.
    const auto outcome = [](zucommon::util::JsonObject& f, const std::string& begin_key,
                            const std::string& end_key,
                            const std::function<void()>& run) -> std::pair<std::string, std::string> {
        try {
            run();
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(std::string(e.what()), "无效的日期格式: " + end_key);
            EXPECT_EQ(e.code(), 400);
            return {"", "!"};
        }
        const auto text = [&](const std::string& k) {
            return f.contains(k) ? std::string(f.at(k).as_string()) : std::string();
        };
        return {text(begin_key), text(end_key)};
    };
    for (const Case& c : cases) {
        for (const ClientBounds rule : {ClientBounds::kOpenEndKept, ClientBounds::kReplaced}) {
            const bool kept = rule == ClientBounds::kOpenEndKept;
            auto bill = boost::json::parse(c.filter).as_object();
            const auto [begin, end] =
                outcome(bill, "bill_begin", "bill_end", [&] { ApplyBillDateRange(bill, db, "U1", rule); });
            // After a refusal the begin returned is just an empty placeholder, so it is not
            // compared.
            if (end != "!")
                EXPECT_EQ(begin, kept ? c.kept_begin : c.replaced_begin) << c.filter << " " << kept;
            EXPECT_EQ(end, kept ? c.kept_end : c.replaced_end) << c.filter << " " << kept;
        }
        std::string text = c.filter;
        // Turns the bill keys into report keys. The search resumes at + 9, just past the nine
        // characters put in.
        for (size_t at = text.find("bill_"); at != std::string::npos; at = text.find("bill_", at + 9))
            text.replace(at, 5, "billdate_");
        auto report = boost::json::parse(text).as_object();
        const auto [begin, end] = outcome(report, "billdate_begin", "billdate_end",
                                          [&] { ApplyReportDateRange(report, db, "U1"); });
        // Reports take no rule argument here and must behave like kOpenEndKept.
        if (end != "!") EXPECT_EQ(begin, c.kept_begin) << text;
        EXPECT_EQ(end, c.kept_end) << text;
    }
    // A list walk's trace hears which bounds a rule replaced, and the rule in words.
    ListFilterTrace trace;
    // The trace is not passed to the calls; it only has to exist while they run.
    auto all = boost::json::parse(R"({"date_type":"all"})").as_object();
    ApplyBillDateRange(all, db, "U1", ClientBounds::kOpenEndKept);
    EXPECT_EQ(trace.replaced().size(), 1u);
    EXPECT_EQ(trace.replaced().count("bill_begin"), 1u);
    // kReplaced reports bill_end as replaced even though this filter had none and "all" has no end
    // to write.
    ApplyBillDateRange(all, db, "U1", ClientBounds::kReplaced);
    EXPECT_EQ(trace.replaced().count("bill_end"), 1u);
    EXPECT_EQ(trace.replaced().at("bill_end"), ClientBoundsText(ClientBounds::kReplaced));
}

TEST_F(DataRightsTest, WarehouseAndSuperUserRights) {
    testsupport::FakeDb db;
    // A right can be given for the one warehouse or through a row holding 全部, so both values are
    // bound. The general answer after it has no rows, which must read as no right, as with W02.
    db.On(R"(from RightWare where UserNo = \? and \(Warehouse_No = \? or Warehouse_No = \?\)$)")
        .WithArgs({Value("U1"), Value("W01"), Value("全部")})
        .Return(Rows({{"int1", "int"}}).Add(1));
    db.On(R"(from RightWare)").Return(Rows({{"int1", "int"}}));
    db.On(R"(^select SuperPower as bool1 from \[Right\] where UserNo = \?$)")
        .WithArgs({Value("U1")})
        .Return(Rows({{"bool1", "bit"}}).Add(true));
    // A user without a row is not a super user; the missing row must not raise an error.
    db.On(R"(^select SuperPower)").Return(Rows({{"bool1", "bit"}}));
    EXPECT_TRUE(HasWarehouseRight(db, "U1", "W01"));
    EXPECT_FALSE(HasWarehouseRight(db, "U1", "W02"));
    EXPECT_TRUE(UserIsSuperPower(db, "U1"));
    EXPECT_FALSE(UserIsSuperPower(db, "U2"));
}

}  // namespace
}  // namespace services

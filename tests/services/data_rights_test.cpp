#include "services/data_rights.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "support/fake_db.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using namespace std::chrono;

constexpr const char* kDaysSql = R"(^select FindBillDays as int1 from \[Right\] where UserNo = \?$)";

year_month_day Day(int y, unsigned m, unsigned d) {
    return year_month_day(year(y), month(m), day(d));
}

class DataRightsTest : public testing::Test {
protected:
    void SetUp() override { SetWeekStart(false); }
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    static void SetWeekStart(bool sunday) {
        common::config::Config c;
        c.extra.start_week_is_sunday = sunday;
        common::config::SetConfigForTest(c);
    }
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
        zucommon::util::SetLocalTodayForTest(c.today);
        SetWeekStart(c.sunday_first);
        testsupport::FakeDb db;
        Days(db, c.days);
        const auto [begin, end] = GetDateRange(c.word, c.begin_date, c.end_date, db, "U1");
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(db.Statements().at(0).args.at(0), Value("U1"));
    }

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
    ApplyBillDateRange(filter, db, "U1");
    EXPECT_EQ(zucommon::util::ToJson(filter),
              R"({"date_type":"all","bill_begin":"2024-04-20","bill_end":"2099-01-01","k":1})");
    filter["date_type"] = "today";
    ApplyBillDateRange(filter, db, "U1");
    EXPECT_EQ(filter.at("bill_end"), "2024-05-20");
}

TEST_F(DataRightsTest, EveryMemberDeclaredAsADayIsReadByTheDateReaderWhateverItsKey) {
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
    auto blank = boost::json::parse(R"({"shipped_end":"  "})").as_object();
    ReadFilterDays(blank, defs);
    EXPECT_TRUE(blank.empty());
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

// A bound the client sent narrows the period and is never dropped: the later begin and the earlier
// end stand, on the bill lists' rule and on the reports'.
TEST_F(DataRightsTest, TheClientsOwnBoundsNarrowThePeriod) {
    zucommon::util::SetLocalTodayForTest(Day(2024, 5, 20));
    testsupport::FakeDb db;
    Days(db, 30);
    struct Case {
        const char* filter;  // of the bill lists; the reports' the same with billdate_ keys
        const char* begin;
        const char* end;  // "" : none
    } cases[] = {
        {R"({"date_type":"all","bill_begin":"2099-12-31"})", "2099-12-31", ""},
        {R"({"bill_begin":"2024/05/01"})", "2024-05-01", ""},
        {R"({"date_type":"month","bill_begin":"2024-05-10","bill_end":"2024-05-15"})", "2024-05-10", "2024-05-15"},
        {R"({"date_type":"month","bill_begin":"2024-04-01","bill_end":"2024-12-31"})", "2024-05-01", "2024-05-20"},
        {R"({"date_type":"today","bill_end":"1990-01-02"})", "2024-05-20", "1990-01-02"},
    };
    for (const Case& c : cases) {
        auto bill = boost::json::parse(c.filter).as_object();
        ApplyBillDateRange(bill, db, "U1");
        EXPECT_EQ(bill.at("bill_begin"), c.begin) << c.filter;
        EXPECT_EQ(bill.contains("bill_end") ? std::string(bill.at("bill_end").as_string()) : "", c.end) << c.filter;

        std::string text = c.filter;
        for (size_t at = text.find("bill_"); at != std::string::npos; at = text.find("bill_", at + 9))
            text.replace(at, 5, "billdate_");
        auto report = boost::json::parse(text).as_object();
        ApplyReportDateRange(report, db, "U1");
        EXPECT_EQ(report.at("billdate_begin"), c.begin) << text;
        EXPECT_EQ(report.contains("billdate_end") ? std::string(report.at("billdate_end").as_string()) : "", c.end)
            << text;
    }
    auto bad = boost::json::parse(R"({"date_type":"all","bill_begin":"2024-02-30"})").as_object();
    try {
        ApplyBillDateRange(bad, db, "U1");
        ADD_FAILURE() << "an impossible day was taken";
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "无效的日期格式: bill_begin");
        EXPECT_EQ(e.code(), 400);
    }
}

TEST_F(DataRightsTest, WarehouseAndSuperUserRights) {
    testsupport::FakeDb db;
    db.On(R"(from RightWare where UserNo = \? and \(Warehouse_No = \? or Warehouse_No = \?\)$)")
        .WithArgs({Value("U1"), Value("W01"), Value("全部")})
        .Return(Rows({{"int1", "int"}}).Add(1));
    db.On(R"(from RightWare)").Return(Rows({{"int1", "int"}}));
    db.On(R"(^select SuperPower as bool1 from \[Right\] where UserNo = \?$)")
        .WithArgs({Value("U1")})
        .Return(Rows({{"bool1", "bit"}}).Add(true));
    db.On(R"(^select SuperPower)").Return(Rows({{"bool1", "bit"}}));
    EXPECT_TRUE(HasWarehouseRight(db, "U1", "W01"));
    EXPECT_FALSE(HasWarehouseRight(db, "U1", "W02"));
    EXPECT_TRUE(UserIsSuperPower(db, "U1"));
    EXPECT_FALSE(UserIsSuperPower(db, "U2"));
}

}  // namespace
}  // namespace services

// The retail trend chart on the T-SQL engine: this period's retail sales by day or month beside the
// same days a year earlier, over all and over VIP sales, the refusals in their order, and the
// chart settings read once a readable file is there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/retail/post_retailsale_trend.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using zucommon::util::Json;

// Today is 2030-03-15. Shop S1 sold 2 at 10 to a VIP and 1 at 10 to nobody today, 3 at 10 late on
// the 14th, 5 at 4 on 2029-03-15; an unposted bill of 100 never counts.
class RetailsaleTrendTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        zucommon::util::SetLocalTodayForTest(
            std::chrono::year_month_day{std::chrono::year(2030), std::chrono::March, std::chrono::day(15)});
        srvbase::SetUIConfigFolder(folder_.path());
        ForgetRetailsaleTrendChartsForTest();
        EmptyTables(
            {"Customer", "Goods", "[Right]", "RightCust", "Check", "CheckGoods", "CheckL", "CheckLGoods"},
            {"ztuser"});
        Exec("insert into Customer(Customer_ID,Abbrev,Mathod) values('S1',N'甲店',N'自营')");
        Exec("insert into Goods(Goods_No,Goods_Name,Brand) values('A',N'衬衫','BR')");
        Exec("insert into [Right](UserNo,UserName) values('U1','Boss'),('U2','Clerk')");
        Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        Exec(
            "insert into [Check](CheckID,Customer_ID,CheckDate,Posted,Vip_Card) values"
            "('K1','S1','2030-03-15 10:00',1,'V1'),('K2','S1','2030-03-15 11:00',1,''),"
            "('K3','S1','2029-03-15',1,null),('K4','S1','2030-03-15',0,null)");
        Exec(
            "insert into CheckGoods(CheckGoodsID,CheckID,Goods_No,Quantity,DiscountPrice) values"
            "('K101','K1','A',2,10),('K201','K2','A',1,10),('K301','K3','A',5,4),('K401','K4','A',100,1)");
        Exec(
            "insert into CheckL(CheckID,Customer_ID,CheckDate,Posted) values('L1','S1','2030-03-14 "
            "23:30',1)");
        Exec(
            "insert into CheckLGoods(CheckGoodsID,CheckID,Goods_No,Quantity,DiscountPrice) "
            "values('L101','L1','A',3,10)");
        LogIn("U1");
    }
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        srvbase::SetUIConfigFolder("");
        ForgetRetailsaleTrendChartsForTest();
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // "key:qty/amount/qty2/amount2;" per row of one series.
    static std::string Series(const Answer& a, size_t which) {
        std::string out;
        const Json& trend = a.data().at("trends").as_array().at(which);
        for (const Json& row : trend.at("datas").as_array()) {
            const auto& o = row.as_object();
            out += std::string((o.contains("month") ? o.at("month") : o.at("date")).as_string()) + ":";
            for (const char* key : {"qty", "amount", "qty2", "amount2"})
                out += std::to_string(static_cast<int64_t>(o.at(key).to_number<double>())) +
                       (key[0] == 'a' && key[6] == '2' ? ";" : "/");
        }
        return out;
    }
    static std::string Custom(const char* start, const char* end, int data_type) {
        return std::string(R"({"data_type":)") + std::to_string(data_type) +
               R"(,"date_range":{"dtype":9,"start":")" + start + R"(","end":")" + end + R"("}})";
    }
    testsupport::TempFolder folder_;
};

TEST_F(RetailsaleTrendTsql, ThisPeriodBesideLastYearByDayAndMonth) {
    // No period: today against 2029-03-15.
    const auto today = Post(RetailsaleTrendGet, "{}");
    ASSERT_EQ(today.errcode(), 0) << today.body;
    EXPECT_EQ(Series(today, 0), "2030-03-15:3/30/5/20;");
    EXPECT_EQ(Series(today, 1), "2030-03-15:2/20/0/0;");
    EXPECT_EQ(zucommon::util::ToJson(today.data().at("trends").as_array()[0].at("charts")), "[{},{}]");

    // Every day of the period, the last one whole.
    const auto days = Post(RetailsaleTrendGet, Custom("2030-03-13", "2030-03-14", 0));
    ASSERT_EQ(days.errcode(), 0) << days.body;
    EXPECT_EQ(Series(days, 0), "2030-03-13:0/0/0/0;2030-03-14:3/30/0/0;");

    // By month from the first month the period touches.
    const auto months = Post(RetailsaleTrendGet, Custom("2030-01-31", "2030-03-15", 1));
    ASSERT_EQ(months.errcode(), 0) << months.body;
    EXPECT_EQ(Series(months, 0), "2030-01:0/0/0/0;2030-02:0/0/0/0;2030-03:6/60/5/20;");
    EXPECT_EQ(Series(months, 1), "2030-01:0/0/0/0;2030-02:0/0/0/0;2030-03:2/20/0/0;");

    // A shop filter that matches nothing gives zeros, a quote in a value is only a value; a user
    // without customer rights sees zeros too.
    const auto none = Post(RetailsaleTrendGet, R"({"shops":["O'B"],"brands":"BR"})");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(Series(none, 0), "2030-03-15:0/0/0/0;");
    LogIn("U2");
    EXPECT_EQ(Series(Post(RetailsaleTrendGet, "{}"), 0), "2030-03-15:0/0/0/0;");
}

TEST_F(RetailsaleTrendTsql, RefusalsInTheirOrder) {
    struct Case {
        std::string body, errmsg;
    };
    const Case cases[] = {
        {R"({"data_type":5,"date_range":{"dtype":10}})", "不支持此日期范围"},
        {R"({"data_type":5})", "无效的类型"},
        {Custom("2028-01-01", "2028-04-01", 0), "按天趋势图最多能查看90天数据"},
        {Custom("2020-01-01", "2030-01-01", 1), "按月趋势图最多能查看90月数据"},
    };
    for (const Case& c : cases) {
        const auto a = Post(RetailsaleTrendGet, c.body);
        EXPECT_EQ(a.errcode(), 500) << c.body;
        EXPECT_EQ(a.errmsg(), c.errmsg) << c.body;
    }
    // 1 January to 31 March of a leap year: 90 days, 91 rows.
    const auto leap = Post(RetailsaleTrendGet, Custom("2028-01-01", "2028-03-31", 0));
    ASSERT_EQ(leap.errcode(), 0) << leap.body;
    EXPECT_EQ(leap.data().at("trends").as_array()[0].at("datas").as_array().size(), 91u);
    EXPECT_EQ(Post(RetailsaleTrendGet, "[1]").errcode(), 400);
    // A list sent as an empty object names nothing: as without it.
    EXPECT_EQ(Post(RetailsaleTrendGet, R"({"shops":{}})").body, Post(RetailsaleTrendGet, "{}").body);
}

// The kind of chart converts loosely: a whole number or a numeric text; anything that does not
// convert counts as absent, one row a day. A period that is no object is refused, never read as today.
TEST_F(RetailsaleTrendTsql, TheKindOfChartIsReadLoosely) {
    struct Case {
        std::string data_type;
        const char* key;  // of the rows: "date" a day each, "month" a month each
    };
    const Case cases[] = {{R"("abc")", "date"}, {"[1]", "date"},    {"{}", "date"},    {"null", "date"},
                          {R"("")", "date"},    {R"(" 1")", "month"}, {"true", "month"},
                          {R"("1")", "month"},  {"1", "month"}};
    for (const Case& c : cases) {
        const auto a = Post(RetailsaleTrendGet, R"({"data_type":)" + c.data_type +
                                                    R"(,"date_range":{"dtype":9,"start":"2030-03-13","end":"2030-03-14"}})");
        ASSERT_EQ(a.errcode(), 0) << c.data_type << " " << a.body;
        EXPECT_TRUE(a.data().at("trends").as_array()[0].at("datas").as_array()[0].as_object().contains(c.key))
            << c.data_type << " " << a.body;
    }
    for (const char* range : {R"("abc")", "[1]", "7", "true"}) {
        const auto a = Post(RetailsaleTrendGet, std::string(R"({"date_range":)") + range + "}");
        EXPECT_EQ(a.errcode(), 400) << range;
        EXPECT_EQ(a.errmsg(), "无效的date_range参数") << range;
    }
}

TEST_F(RetailsaleTrendTsql, ChartSettingsAreHeldOnceRead) {
    EXPECT_EQ(
        zucommon::util::ToJson(Post(RetailsaleTrendGet, "{}").data().at("trends").as_array()[1].at("charts")),
        "[{},{}]");
    const std::string charts =
        R"({"chartConfig":{"day_amount_trend":{"a":1},"day_qty_trend":"{\"b\":2}","day_amount_trend_vip":[1],)"
        R"("month_amount_trend":{"m":1}}})";
    folder_.Write("retailsale_trend.json", charts);
    const auto read = Post(RetailsaleTrendGet, "{}");
    ASSERT_EQ(read.errcode(), 0) << read.body;
    EXPECT_EQ(zucommon::util::ToJson(read.data().at("trends").as_array()[0].at("charts")),
              R"([{"a":1},{"b":2}])");
    EXPECT_EQ(zucommon::util::ToJson(read.data().at("trends").as_array()[1].at("charts")), "[{},{}]");
    // Held from now on: an edited file waits for a restart.
    folder_.Write("retailsale_trend.json", R"({"chartConfig":{"day_amount_trend":{"a":9}}})");
    EXPECT_EQ(
        zucommon::util::ToJson(Post(RetailsaleTrendGet, "{}").data().at("trends").as_array()[0].at("charts")),
        R"([{"a":1},{"b":2}])");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

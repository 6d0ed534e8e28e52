// The seven-day charts and the period analysis on the T-SQL engine, over stand-in retail bills and
// wholesale deliveries.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_sales_analyse.h"
#include "httpsrv/vantoq/httppost/report/post_rpt_sales_trend.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

using namespace std::chrono;

// Runs the trend and period-analysis handlers against a real database filled with a few
// hand-computed bills, and compares whole JSON answers with the expected ones. The base fixture
// empties the tables, then writes users, shop rights, customers and goods; a test adds the bills,
// calls a handler through Ask, and compares through Data, which puts object members in name order.
// The trend tests date their bills from the database's clock, so Labels derives the expected days
// from that same clock. The analysis tests derive from this fixture and pin the local date to 10
// March 2024 instead. Log-ins carry over: a call without a session runs as the user logged in
// last.
class SalesTrendTsql : public testsupport::HandlerTsqlTest {
protected:
    // Seeds what the tests share, without bills. The base SetUp has to run first because the
    // statements below need its database.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp just returns here, so without this check the
        // inserts would run with no usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        // The first list names the ERP tables in dbo, the second the application's own tables,
        // which the inserts below reach through App(). Check, Plan and Right are reserved words in
        // T-SQL and need the brackets.
        EmptyTables({"[Check]", "CheckGoods", "CheckDetail", "CheckL", "CheckLGoods", "CheckLDetail",
                     "Customer", "Goods", "[Plan]", "RightCust", "[Right]", "Delivery", "DeliveryGoods"},
                    {"ztuser", "app_tree"});
        // Three users for three levels of shop rights, which the RightCust rows below set apart.
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', 'A'), ('U2', 'B'), ('U3', 'C')");
        // U1 is the administrator; the cost tests rely on that flag.
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1), ('U2', 0), ('U3', 0)");
        // The value 全部 (all) opens every shop to U1, U2 gets H1, and U3 has no row at all, which
        // stands for a user without shops.
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'H1')");
        // Two apps with different perm_id values: U1 gets the cost figures through the first and
        // not through 'other', so being listed is not enough by itself.
        Exec("insert into " + App("app_tree") +
             " (id, name, perm_id, parent_path) values ('rpt_sales_analyse', 'a', 'rpt_sales_analyse', "
             "'root'), "
             "('other', 'o', 'x', 'root')");
        // Mathod decides where a customer counts: H1, H3, H4 and H5 are own shops or counters (自营,
        // 专柜), H2 is a franchise shop (加盟), and C1 and C2 are the franchise and wholesale
        // customers of the outbound trend. Each abbrev differs from its name, so a test can tell
        // which of the two was answered.
        Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev, Mathod) values "
            "('H1', 'Shop A', 'SA', N'自营'), ('H2', 'Shop B', 'SB', N'加盟'), ('H3', 'Shop C', 'SC', "
            "N'专柜'), "
            "('H4', 'Shop D', 'SD', N'自营'), ('H5', 'Shop E', 'SE', N'自营'), "
            "('C1', 'Cust A', 'CA', N'加盟'), ('C2', 'Cust B', 'CB', N'批发')");
        // UnitPrice is the tag price that discounts are measured against. G3 has 0 to exercise the
        // division by zero.
        Exec("insert into dbo.Goods (Goods_No, UnitPrice) values ('G1', 100), ('G2', 50), ('G3', 0)");
        // G1 alone has a cost. Two pieces give the 120 of the analysis, and G2, without a plan
        // row, adds nothing.
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 60)");
        // Makes U1 the user of every call that names no session, until a test logs in someone
        // else.
        LogIn("U1");
    }
    // GoogleTest calls this even when SetUp failed or skipped, so it may not assume that the
    // seeding ran.
    void TearDown() override {
        // The date and version overrides outlive the fixture object, so both are taken back here;
        // otherwise a later test would run with them. Clearing a date that was never set does no
        // harm, which lets the trend tests share this method.
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }

    // The charts are open routes that check the session themselves.
    static Answer Ask(ReplyFunc handler, const std::string& body, const std::string& session = "") {
        // An empty session leaves the choice to the fixture, which uses the last log-in.
        return Post(handler, body, session, "/vantoq/test", httpsrv::Guard::kOpen);
    }
    // The data with the members of every object in name order, as the row sets write them.
    static std::string Data(ReplyFunc handler, const std::string& body, const std::string& session = "") {
        // On an error the raw body is returned instead of the data, so a failed comparison prints
        // the handler's message.
        const auto a = Ask(handler, body, session);
        return a.errcode() == 0 ? zucommon::util::ToJson(Sorted(a.data())) : a.body;
    }
    // Rebuilds a value recursively with each object's members in name order. Arrays keep their
    // order, so comparisons still check the order of days and shops.
    static zucommon::util::Json Sorted(const zucommon::util::Json& v) {
        if (v.is_array()) {
            zucommon::util::JsonArray out;
            for (const auto& item : v.as_array())
                out.push_back(Sorted(item));
            return out;
        }
        if (!v.is_object()) return v;
        std::vector<std::string> keys;
        for (const auto& m : v.as_object())
            keys.emplace_back(m.key());
        std::sort(keys.begin(), keys.end());
        // A Boost.JSON object keeps insertion order, so inserting by sorted key is enough to fix
        // the order in the written text.
        zucommon::util::JsonObject out;
        for (const std::string& k : keys)
            out[k] = Sorted(v.as_object().at(k));
        return out;
    }
    // Brings an expected literal into the form Data returns, so it can be written in any member
    // order and its numbers pass through the same writer. A literal that is searched for in Data's
    // text without Canon must already have its members in name order.
    static std::string Canon(const std::string& json) {
        return zucommon::util::ToJson(Sorted(boost::json::parse(json)));
    }

    // Retail bills and deliveries of the last days, dated by the database's clock.
    static void FillWeek() {
        // T4, seven days back, lies just outside the window that starts six days back, and T5 is
        // not posted; neither may show up. That leaves 10 on day -4 (T6), 40 + 100 on day -2 (T2
        // and T3) and 2 x 80 = 160 today (T1).
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('T1', 'H1', getdate(), 1), ('T2', 'H3', dateadd(day, -2, getdate()), 1), "
            "('T3', 'H1', dateadd(day, -2, getdate()), 1), ('T4', 'H1', dateadd(day, -7, getdate()), 1), "
            "('T5', 'H1', dateadd(day, -1, getdate()), 0), ('T6', 'H3', dateadd(day, -4, getdate()), 1)");
        // Takings are Quantity times DiscountPrice. T5's large quantity makes it obvious if an
        // unposted bill slips in.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('T1-1', 'T1', 'G1', 2, 80), ('T2-1', 'T2', 'G2', 1, 40), ('T3-1', 'T3', 'G1', 1, 100), "
            "('T4-1', 'T4', 'G1', 1, 70), ('T5-1', 'T5', 'G1', 9, 80), ('T6-1', 'T6', 'G3', 1, 10)");
        // T3's line has two colour rows, T1's two, T2's none.
        Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1) values ('T1-1', '01', 1), ('T1-1', "
            "'02', 1), "
            "('T3-1', '01', 1), ('T3-1', '02', 0)");
        // The one bill in the second pair of bill tables, which shop_mode 2 reads: 90 yesterday.
        // Its RetailOrderID is what the exclusion setting acts on.
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted, RetailOrderID) values "
            "('TL1', 'H2', dateadd(day, -1, getdate()), 1, 'RO1')");
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('TL1-1', 'TL1', 'G1', 1, 90)");
        // D1, D2 and D6 count: 160 today, 50 on day -3 and 30 yesterday. D3 fails by its type, D4
        // because its customer is an own shop, D5 because it is not posted. D6 comes from a retail
        // order and still counts.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted, [Type], "
            "RetailOrderID) "
            "values ('D1', 'C1', getdate(), 1, 1, null), ('D2', 'C2', dateadd(day, -3, getdate()), 1, 2, "
            "null), "
            "('D3', 'C1', getdate(), 1, 3, null), ('D4', 'H1', getdate(), 1, 1, null), "
            "('D5', 'C1', dateadd(day, -1, getdate()), 0, 1, null), "
            "('D6', 'C1', dateadd(day, -1, getdate()), 1, 1, 'RO2')");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('D1-1', 'D1', 'G1', 2, 80), ('D2-1', 'D2', 'G2', 1, 50), ('D3-1', 'D3', 'G1', 5, 80), "
            "('D4-1', 'D4', 'G1', 5, 80), ('D5-1', 'D5', 'G1', 5, 80), ('D6-1', 'D6', 'G2', 1, 30)");
    }

    // The labels of the seven days up to the database's date, oldest first (month-day).
    static std::vector<std::string> Labels() {
        // Style 120 cut to ten characters gives yyyy-mm-dd, which the fixed offsets below rely on.
        // The test machine's date could differ from the server's.
        const std::string today =
            Db().QueryScalar("select convert(varchar(10), getdate(), 120) as text1").value();
        const year_month_day d{year(std::stoi(today.substr(0, 4))), month(std::stoul(today.substr(5, 2))),
                               day(std::stoul(today.substr(8, 2)))};
        std::vector<std::string> out;
        for (int k = 6; k >= 0; --k) {
            // Going through sys_days carries the step over month ends: six days before 2 March
            // 2024 is 02-25.
            const year_month_day x{sys_days(d) - days(k)};
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02u-%02u", static_cast<unsigned>(x.month()),
                          static_cast<unsigned>(x.day()));
            out.emplace_back(buf);
        }
        return out;
    }

    // A series of the totals: one value per day, oldest first.
    static std::string Totals(const char* measure, const std::vector<const char*>& values) {
        const auto labels = Labels();
        std::string out = "[";
        for (size_t i = 0; i < 7; ++i)
            out += std::string(i ? "," : "") + R"({"name":")" + labels[i] + R"(",")" + measure +
                   "\":" + values[i] + "}";
        return Canon(out + "]");
    }
};

// Every call uses a session that does not exist, so getting a 400 rather than the session's 500
// shows that the period is checked first. The trends tell an unknown word from "7weeks", which
// they answer as not implemented; the analysis rejects both as invalid.
TEST_F(SalesTrendTsql, TheChartsRefuseEveryPeriodButSevenDaysBeforeTheSession) {
    struct Case {
        ReplyFunc handler;
        const char* body;
        const char* want;
    };
    const Case cases[] = {
        {RptSalesTrendGet, R"({})", R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
        {RptSalesTrendGet, R"({"date_type":"7weeks"})",
         R"({"errcode":400,"errmsg":"暂未实现","extra":null})"},
        {RptSalesDiscountTrendGet, R"({"date_type":"month"})",
         R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
        {RptSaleOutboundTrendGet, R"({"date_type":"7weeks"})",
         R"({"errcode":400,"errmsg":"暂未实现","extra":null})"},
        {RptSalesAnalyseGet, R"({"date_type":"all"})",
         R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
        {RptSalesAnalyseGet, R"({"date_type":"7weeks"})",
         R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})"},
        {RptSalesTrendGet, R"({"date_type":1})", nullptr},
    };
    for (const Case& c : cases) {
        const auto a = Ask(c.handler, c.body, "nosuchsession");
        // A null want checks the code alone, for the date_type of the wrong JSON type.
        if (c.want == nullptr)
            EXPECT_EQ(a.errcode(), 400) << c.body;
        else
            EXPECT_EQ(a.body, c.want) << c.body;
    }
    // A period that is served still needs a session.
    for (ReplyFunc h : {RptSalesTrendGet, RptSalesDiscountTrendGet, RptSaleOutboundTrendGet})
        EXPECT_EQ(Ask(h, R"({"date_type":"7days"})", "nosuchsession").errcode(), 500);
    // The analysis accepts a missing date_type, so here the session is what fails.
    EXPECT_EQ(Ask(RptSalesAnalyseGet, R"({})", "nosuchsession").errcode(), 500);
}

// Covers the filters and rights of the takings chart, then its rows per shop. The expected figures
// are FillWeek's, narrowed by each filter; a day without matching bills keeps its point with 0.
TEST_F(SalesTrendTsql, TheTakingsTrendHasSevenDaysOfTheShopsTheUserMaySee) {
    FillWeek();
    const auto labels = Labels();
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days"})"),
              Totals("amount", {"0", "0", "10", "0", "140", "0", "160"}));
    // Another group word gives the totals; shop ids limit the shops.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","sum_type":"customer_sum","shop_ids":["H3"]})"),
              Totals("amount", {"0", "0", "10", "0", "40", "0", "0"}));
    // shop_mode 2 reads the other shops' bills, -1 both; 1 reads the own shops' as 0 does.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","shop_mode":2})"),
              Totals("amount", {"0", "0", "0", "0", "0", "90", "0"}));
    // Both sets of bills together: the 90 of H2 joins the own shops' takings on day -1.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","shop_mode":-1})"),
              Totals("amount", {"0", "0", "10", "0", "140", "90", "160"}));
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","shop_mode":1})"),
              Totals("amount", {"0", "0", "10", "0", "140", "0", "160"}));
    // U2 sees H1 alone, U3 no shop.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days"})", LogIn("U2")),
              Totals("amount", {"0", "0", "0", "0", "100", "0", "160"}));
    // Shop ids are values, never SQL.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","shop_ids":["H1' or 1=1 --"]})"),
              Totals("amount", {"0", "0", "0", "0", "0", "0", "0"}));
    // No rights give seven zeros, not an error.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days"})", LogIn("U3")),
              Totals("amount", {"0", "0", "0", "0", "0", "0", "0"}));

    // Per shop: a point per shop and day with bills (by shop name within a day), null shops on the others.
    const std::string none = R"({"shop_id":null,"shop_code":null,"shop_name":null,"name":")";
    // Eight points for seven days, because day -2 has two shops: Shop A comes before Shop C.
    const std::string want =
        "[" + none + labels[0] + R"(","amount":0},)" + none + labels[1] +
        R"(","amount":0},{"shop_id":"H3","shop_code":"H3","shop_name":"Shop C","name":")" + labels[2] +
        R"(","amount":10},)" + none + labels[3] +
        R"(","amount":0},{"shop_id":"H1","shop_code":"H1","shop_name":"Shop A","name":")" + labels[4] +
        R"(","amount":100},{"shop_id":"H3","shop_code":"H3","shop_name":"Shop C","name":")" + labels[4] +
        R"(","amount":40},)" + none + labels[5] +
        R"(","amount":0},{"shop_id":"H1","shop_code":"H1","shop_name":"Shop A","name":")" + labels[6] +
        R"(","amount":160}])";
    // Logs U1 in again, since the calls above left U3 as the current user; the next call without a
    // session depends on it too.
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","sum_type":"shop_sum"})", LogIn("U1")),
              Canon(want));
    // Now the abbreviation takes the place of the name, SA for Shop A.
    Configure([](auto& c) { c.custom.customer_abbrev_as_name = true; });
    EXPECT_NE(
        Data(RptSalesTrendGet, R"({"date_type":"7days","sum_type":"shop_sum"})").find(R"("shop_name":"SA")"),
        std::string::npos);
}

// The exclusion needs both the setting and the ERP version. TL1, the bill with a retail order,
// disappears under the fixture's version and comes back under 635 while the setting stays on.
TEST_F(SalesTrendTsql, BillsFromRetailOrdersAreLeftOutOnlyOnTheThirdGeneration) {
    FillWeek();
    Configure([](auto& c) { c.custom.retail_rpt_exclude_retail_order_id = true; });
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","shop_mode":2})"),
              Totals("amount", {"0", "0", "0", "0", "0", "0", "0"}));
    // The discount chart drops the bill as well, so its day has no ratio and gives 0.
    EXPECT_EQ(Data(RptSalesDiscountTrendGet, R"({"date_type":"7days","shop_mode":2})"),
              Totals("discount", {"0", "0", "0", "0", "0", "0", "0"}));
    // The outbound trend never leaves them out.
    EXPECT_EQ(Data(RptSaleOutboundTrendGet, R"({"date_type":"7days"})"),
              Totals("amount", {"0", "0", "0", "50", "0", "30", "160"}));
    ::common::dbutil::SetErpVersionForTest(std::string("635"));
    EXPECT_EQ(Data(RptSalesTrendGet, R"({"date_type":"7days","shop_mode":2})"),
              Totals("amount", {"0", "0", "0", "0", "0", "90", "0"}));
}

// The ratio is money taken over tag value, rounded to two places. Joining the colour rows would
// count T3's line twice and turn day -2 into (40 + 200) / (50 + 200) = 0.96 instead of 0.93.
TEST_F(SalesTrendTsql, TheDiscountTrendCountsEachLineOnceAndIgnoresRights) {
    FillWeek();
    // Day -2: (40 + 100) / (50 + 100), whatever colour rows the lines have; day -4 has a tag price of 0.
    const std::string want = Totals("discount", {"0", "0", "0", "0", "0.93", "0", "0.8"});
    EXPECT_EQ(Data(RptSalesDiscountTrendGet, R"({"date_type":"7days"})"), want);
    // U3 has no shops and gets the same answer. The next call still runs as U3 and returns H1's
    // figures, since this chart does not apply shop rights.
    EXPECT_EQ(Data(RptSalesDiscountTrendGet, R"({"date_type":"7days"})", LogIn("U3")), want);
    const std::string per_shop =
        Data(RptSalesDiscountTrendGet, R"({"date_type":"7days","sum_type":"shop_sum","shop_ids":["H1"]})");
    // T3 sold at its full tag price, 100 / 100, hence 1. The members stand in name order because
    // the text is searched as Data wrote it.
    EXPECT_NE(per_shop.find(R"({"discount":1,"name":")" + Labels()[4] +
                            R"(","shop_code":"H1","shop_id":"H1","shop_name":"Shop A"})"),
              std::string::npos)
        << per_shop;
}

// Checks the customer filter, the group word and the rows per customer. U3 stays logged in after
// the first call, so the full totals further down also show that shop rights do not limit this
// chart.
TEST_F(SalesTrendTsql, TheOutboundTrendSumsSaleDeliveriesToFranchiseWholesaleAndAgentCustomers) {
    FillWeek();
    const auto labels = Labels();
    EXPECT_EQ(Data(RptSaleOutboundTrendGet, R"({"date_type":"7days","customer_ids":["C2"]})", LogIn("U3")),
              Totals("amount", {"0", "0", "0", "50", "0", "0", "0"}));
    // "shop_sum" is no group word of this chart.
    EXPECT_EQ(Data(RptSaleOutboundTrendGet, R"({"date_type":"7days","sum_type":"shop_sum"})"),
              Totals("amount", {"0", "0", "0", "50", "0", "30", "160"}));
    const std::string none = R"({"customer_id":null,"customer_code":null,"customer_name":null,"name":")";
    // Days without deliveries have null customers, as the takings chart has null shops; C1 appears
    // once for each of its two days.
    EXPECT_EQ(
        Data(RptSaleOutboundTrendGet, R"({"date_type":"7days","sum_type":"customer_sum"})"),
        Canon("[" + none + labels[0] + R"(","amount":0},)" + none + labels[1] + R"(","amount":0},)" + none +
              labels[2] +
              R"(","amount":0},{"customer_id":"C2","customer_code":"C2","customer_name":"Cust B","name":")" +
              labels[3] + R"(","amount":50},)" + none + labels[4] +
              R"(","amount":0},{"customer_id":"C1","customer_code":"C1","customer_name":"Cust A","name":")" +
              labels[5] +
              R"(","amount":30},{"customer_id":"C1","customer_code":"C1","customer_name":"Cust A","name":")" +
              labels[6] + R"(","amount":160}])"));
}

// ---- period analysis, today 10 March 2024

class SalesAnalyseTsql : public SalesTrendTsql {
protected:
    // Adds bills on fixed dates to the base data. The skip check is repeated because a return in
    // the base SetUp leaves only that function.
    void SetUp() override {
        SalesTrendTsql::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Must be set before a handler is called, as every period is counted back from it. The
        // inherited TearDown clears it.
        zucommon::util::SetLocalTodayForTest(year(2024) / March / 10);
        // K1 and K2 this week; K3 and H5's K7 the week before; K4 and H4's K6 a year ago; K5 not
        // audited; K1's line of G9 has no goods row.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('K1', 'H1', '2024-03-09 18:00', 1), ('K2', 'H3', '2024-03-10', 1), ('K3', 'H1', '2024-03-01', "
            "1), "
            "('K4', 'H1', '2023-03-05', 1), ('K5', 'H1', '2024-03-08', 0), ('K6', 'H4', '2023-03-06', 1), "
            "('K7', 'H5', '2024-02-28', 1)");
        // BalancePrice differs from DiscountPrice on K1-1 and K2-1, so switching the price column
        // lowers this week's takings and leaves the comparison periods as they were. K1-2 would
        // add 50 if lines without a goods row were counted.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "BalancePrice) "
            "values ('K1-1', 'K1', 'G1', 2, 80, 70), ('K1-2', 'K1', 'G9', 5, 10, 10), ('K2-1', 'K2', 'G2', "
            "1, 40, "
            "30), ('K3-1', 'K3', 'G1', 1, 90, 90), ('K4-1', 'K4', 'G1', 1, 100, 100), ('K5-1', 'K5', 'G1', "
            "9, 80, "
            "80), ('K6-1', 'K6', 'G2', 2, 45, 45), ('K7-1', 'K7', 'G2', 1, 45, 45)");
        // A franchise bill of 85 from a retail order: read with shop_mode 2 or -1, and dropped
        // when the exclusion is on.
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted, RetailOrderID) values "
            "('L1', 'H2', '2024-03-09', 1, 'RO1')");
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('L1-1', 'L1', 'G1', 1, 85)");
    }
};

// Seven days run from 4 to 10 March: 160 + 40 = 200 against a tag value of 250, so 0.8. The week
// before has 90 + 45 = 135, giving 65 / 135 = 48.15 percent; the same days of 2023 have 100 + 90 =
// 190, giving 10 / 190 = 5.26 percent. Cost is answered when show_gross_profit is true and missing
// otherwise.
TEST_F(SalesAnalyseTsql, TheTotalsSetThePeriodBesideTheWeekBeforeAndTheSameWeekLastYear) {
    EXPECT_EQ(
        Data(RptSalesAnalyseGet, R"({"date_type":"7days","app_id":"rpt_sales_analyse"})"),
        Canon(R"({"shop_id":"","shop_code":"","shop_name":"","sales_quantity":3,"sales_amount":200,)"
              R"("unit_amount":250,"cost_amount":120,"target":0,"complete_pct":0,"avg_discount":0.8,)"
              R"("same_compare":5.26,"ring_compare":48.15,"shangqi_quantity":2,"shangqi_sales_amount":135,)"
              R"("tongqi_quantity":3,"tongqi_sales_amount":190,"show_gross_profit":true})"));
    // No period: the three periods are one, so both rates are 0.
    EXPECT_EQ(Data(RptSalesAnalyseGet, R"({"app_id":"other"})"),
              Canon(R"({"shop_id":"","shop_code":"","shop_name":"","sales_quantity":8,"sales_amount":525,)"
                    R"("unit_amount":600,"target":0,"complete_pct":0,"avg_discount":0.88,"same_compare":0,)"
                    R"("ring_compare":0,"shangqi_quantity":8,"shangqi_sales_amount":525,"tongqi_quantity":8,)"
                    R"("tongqi_sales_amount":525,"show_gross_profit":false})"));
    // A user without shops: one row of zeros; the comparisons without sales leave null quantities.
    EXPECT_EQ(
        Data(RptSalesAnalyseGet, R"({"date_type":"7days"})", LogIn("U3")),
        Canon(R"({"shop_id":"","shop_code":"","shop_name":"","sales_quantity":0,"sales_amount":0,)"
              R"("unit_amount":0,"target":0,"complete_pct":0,"avg_discount":0,"same_compare":0,)"
              R"("ring_compare":0,"shangqi_quantity":null,"shangqi_sales_amount":0,"tongqi_quantity":null,)"
              R"("tongqi_sales_amount":0,"show_gross_profit":false})"));
}

// A shop gets a row if it sold in any of the three periods. H5 sold only in the week before and H4
// only a year ago, so they follow with null quantities and a rate of -100 for that period; a
// comparison period without sales gives a rate of 0.
TEST_F(SalesAnalyseTsql, ShopsComeByTakingsThenThoseThatSoldOnlyInAComparisonPeriod) {
    const std::string rows = Data(RptSalesAnalyseGet, R"({"date_type":"7days","sum_type":"shop_sum"})");
    EXPECT_EQ(
        rows,
        Canon(
            R"([{"shop_id":"H1","shop_code":"H1","shop_name":"Shop A","sales_quantity":2,"sales_amount":160,)"
            R"("unit_amount":200,"target":0,"complete_pct":0,"avg_discount":0.8,"same_compare":60,)"
            R"("ring_compare":77.78,"shangqi_quantity":1,"shangqi_sales_amount":90,"tongqi_quantity":1,)"
            R"("tongqi_sales_amount":100},)"
            R"({"shop_id":"H3","shop_code":"H3","shop_name":"Shop C","sales_quantity":1,"sales_amount":40,)"
            R"("unit_amount":50,"target":0,"complete_pct":0,"avg_discount":0.8,"same_compare":0,)"
            R"("ring_compare":0,"shangqi_quantity":null,"shangqi_sales_amount":0,"tongqi_quantity":null,)"
            R"("tongqi_sales_amount":0},)"
            R"({"shop_id":"H5","shop_code":"H5","shop_name":"Shop E","sales_quantity":null,"sales_amount":0,)"
            R"("unit_amount":0,"target":0,"complete_pct":0,"avg_discount":0,"same_compare":0,)"
            R"("ring_compare":-100,"shangqi_quantity":1,"shangqi_sales_amount":45,"tongqi_quantity":null,)"
            R"("tongqi_sales_amount":0},)"
            R"({"shop_id":"H4","shop_code":"H4","shop_name":"Shop D","sales_quantity":null,"sales_amount":0,)"
            R"("unit_amount":0,"target":0,"complete_pct":0,"avg_discount":0,"same_compare":-100,)"
            R"("ring_compare":0,"shangqi_quantity":null,"shangqi_sales_amount":0,"tongqi_quantity":2,)"
            R"("tongqi_sales_amount":90}])"));
    // The administrator through a listed app sees the cost on every row.
    const auto a = Ask(RptSalesAnalyseGet,
                       R"({"date_type":"7days","sum_type":"shop_sum","app_id":"rpt_sales_analyse"})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Row 0 is H1 with two pieces of G1 at 60. Row 3 is H4, which sold nothing this week and still
    // carries a cost of 0.
    EXPECT_EQ(zucommon::util::ToJson(a.data().as_array()[0].as_object().at("cost_amount")), "120");
    EXPECT_EQ(zucommon::util::ToJson(a.data().as_array()[3].as_object().at("cost_amount")), "0");
    // Grouped by shop, a user without shops gets an empty list, where the totals give one row of
    // zeros.
    EXPECT_EQ(Data(RptSalesAnalyseGet, R"({"date_type":"7days","sum_type":"shop_sum"})", LogIn("U3")), "[]");

    // Takings first, not shop ids: H0 sells less than H3.
    Exec("insert into dbo.Customer (Customer_ID, Customer_Na, Mathod) values ('H0', 'Shop 0', N'自营')");
    // H0 takes 5 against H3's 40, so ordering by id would put it first.
    Exec(
        "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values ('K8', 'H0', '2024-03-10', "
        "1)");
    Exec(
        "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
        "('K8-1', 'K8', 'G2', 1, 5)");
    // U1 is logged in again after U3; the last call of this test relies on that as well.
    const auto two =
        Ask(RptSalesAnalyseGet, R"({"date_type":"7days","sum_type":"shop_sum","shop_ids":["H0","H3"]})",
            LogIn("U1"));
    ASSERT_EQ(two.errcode(), 0) << two.body;
    ASSERT_EQ(two.data().as_array().size(), 2u);
    EXPECT_EQ(two.data().as_array()[0].as_object().at("shop_id"), "H3");
    EXPECT_EQ(two.data().as_array()[1].as_object().at("shop_id"), "H0");

    // A day before whose sale and return cancel out counts as a day without sales.
    Exec(
        "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values ('K9', 'H3', '2024-03-08', "
        "1)");
    // Yesterday is 9 March, so its comparison day is the 8th. H3's two lines there add up to 0
    // pieces and 0 money, and H3 must get no row, leaving H1 alone.
    Exec(
        "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
        "('K9-1', 'K9', 'G2', 1, 40), ('K9-2', 'K9', 'G2', -1, 40)");
    const auto day = Ask(RptSalesAnalyseGet, R"({"date_type":"yesterday","sum_type":"shop_sum"})");
    ASSERT_EQ(day.errcode(), 0) << day.body;
    ASSERT_EQ(day.data().as_array().size(), 1u) << day.body;
    EXPECT_EQ(day.data().as_array()[0].as_object().at("shop_id"), "H1");
}

// Reduces each answer to four figures, so that many periods and filters can be checked side by
// side against the same few bills.
TEST_F(SalesAnalyseTsql, PeriodsBillTablesShopsAndPriceColumns) {
    struct Case {
        const char* body;
        const char* want;  // sales_quantity, sales_amount, shangqi_sales_amount, tongqi_sales_amount
    };
    // The figures follow from the bill dates. "today" is K2's 40 beside K1's 160 of the day
    // before. "month" is 160 + 40 + 90 = 290, and "year" adds K7's 45. The custom period starts on
    // 29 February and takes in K3, with K7 falling in the two days before. The reversed period
    // still has a comparison: 29 February to 9 March holds K3 and K1, 90 + 160 = 250.
    const Case cases[] = {
        {R"({"date_type":"today"})", "1 40 160 0"},
        {R"({"date_type":"yesterday"})", "2 160 0 0"},
        // 10 March is a Sunday: from Monday 4 March, beside the whole week before.
        {R"({"date_type":"week"})", "3 200 135 190"},
        {R"({"date_type":"month"})", "4 290 45 190"},
        {R"({"date_type":"year"})", "5 335 190 190"},
        // Two days, beside the two days before.
        {R"({"date_type":"custom","begin_date":"2024-02-29","end_date":"2024-03-01 10:00:00"})", "1 90 45 0"},
        // Reversed: nothing now, beside the ten days before 10 March.
        {R"({"date_type":"custom","begin_date":"2024-03-10","end_date":"2024-03-01"})", "0 0 250 0"},
        {R"({"date_type":"7days","shop_ids":["H3","H4"]})", "1 40 0 90"},
        {R"({"date_type":"7days","shop_mode":2})", "1 85 0 0"},
        {R"({"date_type":"7days","shop_mode":-1})", "4 285 135 190"},
    };
    // Works on the totals, where the data is one object; the shop rows are an array. An error
    // returns the body, which then shows in the failed comparison.
    const auto line = [](const std::string& body) {
        const auto a = Ask(RptSalesAnalyseGet, body);
        if (a.errcode() != 0) return a.body;
        const auto& o = a.data().as_object();
        std::string out;
        for (const char* k :
             {"sales_quantity", "sales_amount", "shangqi_sales_amount", "tongqi_sales_amount"})
            out += (out.empty() ? "" : " ") + zucommon::util::ToJson(o.at(k));
        return out;
    };
    for (const Case& c : cases)
        EXPECT_EQ(line(c.body), c.want) << c.body;
    // U2 sees H1 alone.
    LogIn("U2");
    EXPECT_EQ(line(R"({"date_type":"7days"})"), "2 160 90 100");
    LogIn("U1");

    // Own shops priced at their settlement price; franchise bills from retail orders left out.
    Configure([](auto& c) {
        // Both price settings are changed so that the bills of H1 and H3 are both repriced.
        c.custom.zyml_price_field = "BalancePrice";
        c.custom.zgml_price_field = "BalancePrice";
        c.custom.retail_rpt_exclude_retail_order_id = true;
    });
    // 2 x 70 + 30 = 170. The quantity falls from 4 to 3 because L1 is left out, although shop_mode
    // -1 reads its table.
    EXPECT_EQ(line(R"({"date_type":"7days","shop_mode":-1})"), "3 170 135 190");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::report

// The home cards on the T-SQL engine over seeded bills, members and stock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_card.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using namespace std::chrono;

// Checks the figures of the home cards (sales, members, goods classes, stock and stock warnings)
// against one small set of hand-countable rows. Fill inserts that set once for all tests of the
// class, and each test logs in, posts to a card handler through Data and compares the JSON text.
// Many rows exist only to be left out: unposted bills, closed places, a stopped member. One extra
// bill or stock row therefore shifts expected figures in several tests, and a test that adds rows
// has to remove them again.
class HomeCardsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Fixes the program's own day, which a period such as month is reckoned from. It does not
        // move the server's getdate(), so the wholesale deliveries in Fill are dated relative to
        // the server's clock instead.
        zucommon::util::SetLocalTodayForTest(year(2024) / March / 10);
        if (!filled_) Fill();
        filled_ = true;
    }
    // Runs after failed tests too, so neither the fixed day nor the ERP version a test switched to
    // reaches the next one.
    void TearDown() override {
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static void Fill() {
        auto& db = Db();
        // C1 is a franchise shop, C2 an own shop, C3 a wholesale customer and C9 a closed shop. A
        // null shutout, as on C2, counts as open; the warehouses and goods below follow the same
        // rule.
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Mathod, shutout, item) values ('C1', N'加盟', 0, 'W2'), "
            "('C2', N'自营', null, 'W1'), ('C3', N'批发', 0, null), ('C9', N'加盟', 1, 'W1')");
        db.Exec(
            "insert into dbo.Warehouse (Warehouse_No, ShutOut) values ('W1', 0), ('W2', null), ('W9', 1)");
        // G9 is closed and priced at 1000, so a card that wrongly took it in would be off by a
        // conspicuous amount.
        db.Exec(
            "insert into dbo.Goods (Goods_No, brand, category, UnitPrice, shutout, Size_Class) values "
            "('G1', 'B1', 'K1', 100, 0, 'Z'), ('G2', 'B2', 'K1', 50, null, 'Z'), ('G3', null, 'K2', 10, 0, "
            "'Z'), "
            "('G4', 'B3', 'K2', 30, 0, 'Z'), ('G9', 'B1', 'K1', 1000, 1, 'Z')");
        db.Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 60), ('G2', 30)");
        // U1 may see C1 and C2 but not C3, and the single row 全部 (all) opens the warehouses to U1.
        // U2 gets no rows, which the tests use for the case without rights.
        db.Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', 'C1'), ('U1', 'C2')");
        db.Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部')");

        // Wholesale deliveries: today, elsewhere in this month, last month; other types and modes.
        const std::string other_day_of_month =
            "case when day(getdate()) = 1 then dateadd(day, -1, dateadd(month, datediff(month, 0, getdate()) "
            "+ 1, 0)) "
            "else dateadd(month, datediff(month, 0, getdate()), 0) end";
        // The other day is the 1st of the month, or the month's last day when today is the 1st: on
        // 10 March it gives 1 March, on 1 March it gives 31 March. D5 thus counts for the month
        // but not for today, on whatever day the tests run.
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted, [Type]) values "
            "('D1', 'C1', getdate(), 1, 1), ('D2', 'C3', getdate(), 1, 3), ('D3', 'C2', getdate(), 1, 1), "
            "('D4', 'C1', getdate(), 0, 1), ('D5', 'C3', " +
            other_day_of_month + ", 1, 2), ('D6', 'C1', dateadd(month, -1, getdate()), 1, 1)");
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('DL1', 'D1', 'G1', 2, 80), ('DL2', 'D2', 'G1', 1, 80), ('DL3', 'D3', 'G1', 1, 80), "
            "('DL4', 'D4', 'G1', 1, 80), ('DL5', 'D5', 'G2', 3, 40), ('DL6', 'D6', 'G2', 1, 40)");

        // Members: V1..V3 in normal status, V4 stopped.
        db.Exec(
            "insert into dbo.CustomerVip (VipID, vip, [status], Input_Date, BirthDate) values "
            "('1', 'V1', null, '2024-03-05', '1990-12-25'), ('2', 'V2', N'正常', '2024-01-02', "
            "'1985-01-05'), "
            "('3', 'V3', '', '2023-06-01', null), ('4', 'V4', N'停用', '2024-03-05', '1990-12-28')");
        // K1 to K4 carry member cards and feed the member card; K5 to K7 have none and serve the
        // class card, as the period before (K5), the year-ago period (K6) and a bill with a time
        // of day (K7). K4 is unposted, and K8 belongs to C3, which U1 may not see.
        db.Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, vip_card) values "
            "('K1', 'C2', '2024-03-06', 1, 'V1'), ('K2', 'C2', '2024-01-03', 1, 'V2'), "
            "('K3', 'C2', '2024-03-06', 1, 'V4'), ('K4', 'C2', '2024-03-06', 0, 'V1'), "
            "('K5', 'C2', '2024-02-25', 1, null), ('K6', 'C2', '2023-03-05', 1, null), "
            "('K7', 'C2', '2024-03-08 15:30', 1, null), ('K8', 'C3', '2024-03-08', 1, null)");
        db.Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KG1', 'K1', 'G1', 1, 90), ('KG2', 'K2', 'G2', 2, 45), ('KG3', 'K3', 'G1', 1, 90), "
            "('KG4', 'K4', 'G1', 5, 90), ('KG5', 'K5', 'G4', 2, 30), ('KG6', 'K5', 'G1', 1, 100), "
            "('KG7', 'K6', 'G1', 1, 80), ('KG8', 'K7', 'G3', 3, 10), ('KG9', 'K8', 'G1', 9, 9)");
        // The bills of franchise shops live in their own tables. The member card adds them to the
        // others, while the class card reads them when shop_mode is 2.
        db.Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted, vip_card) values "
            "('KL1', 'C1', '2024-03-07', 1, 'V2')");
        db.Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('KLG1', 'KL1', 'G2', 1, 40)");
        // The first column is the row's own key and the third the payment kind, though both use
        // P1. A null Balance counts as no change given.
        db.Exec(
            "insert into dbo.CheckPay (CheckPayID, CheckID, PaymentID, PayMoney, Balance) values "
            "('P1', 'K1', 'P1', 100, 10), ('P2', 'K1', 'P2', 5, 0), ('P3', 'KL1', 'P1', 40, null)");
        // Only A1 and A2 count, 700 together: A3 belongs to the stopped member V4 and A4 is
        // unposted.
        db.Exec(
            "insert into dbo.VipAddValue (VipAddValueID, vip, VipAddValue_Date, Amount, Posted) values "
            "('A1', 'V1', '2024-03-06', 500, 1), ('A2', 'V2', '2024-02-01', 200, 1), "
            "('A3', 'V4', '2024-03-06', 999, 1), ('A4', 'V1', '2024-03-06', 50, 0)");
        db.Exec(
            "insert into dbo.VipAddValuePayment (VipAddValuePaymentID, VipAddValueID, PaymentID, Amount) "
            "values "
            "('AP1', 'A1', 'P1', 300), ('AP2', 'A1', 'P3', 200), ('AP3', 'A2', 'P1', 200)");

        // Stock of warehouses and shops, by colour and size.
        for (int k = 1; k <= 3; ++k)
            db.Exec(
                "insert into dbo.DictSize (Size_Class, [size], FieldName, DisplayIndex) values ('Z', ?, ?, "
                "?)",
                "Z" + std::to_string(k), "S" + std::to_string(k), k);
        db.Exec(
            "insert into dbo.GoodsColor (Goods_No, ColorID) values ('G1', '01'), ('G1', '02'), ('G2', '01')");
        // Quantity here is what the stock card sums, and it agrees with the sizes in the detail
        // rows: S1 holds 5, which is 2 + 1 in colour 01 and 2 in colour 02. S3 lies in the closed
        // warehouse and S4 is of closed goods.
        db.Exec(
            "insert into dbo.Stock (StockCode, Warehouse_No, Goods_No, Quantity) values ('S1', 'W1', 'G1', "
            "5), "
            "('S2', 'W2', 'G2', 3), ('S3', 'W9', 'G1', 7), ('S4', 'W1', 'G9', 4)");
        db.Exec(
            "insert into dbo.StockDetail (StockCode, ColorID, S1, S2, S3) values ('S1', '01', 2, null, 1), "
            "('S1', '02', 2, 0, 0), ('S2', '01', 3, null, null)");
        db.Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('CS1', 'C2', 'G1', "
            "2), "
            "('CS2', 'C9', 'G1', 9), ('CS3', 'C1', 'G2', 1)");
        db.Exec(
            "insert into dbo.CStockDetail (StockCode, ColorID, S1, S2, S3) values ('CS1', '01', 1, 1, null), "
            "('CS3', '01', null, 1, 0), ('CS2', '01', 9, 0, 0)");
        // The limits of 100 would swamp the result if they were applied: they name a colour G1
        // does not come in, a closed shop and a closed warehouse. C2's G1 has two rows for the
        // same colour, and C1 has a limit for G1 but no stock row of it.
        db.Exec(
            "insert into dbo.StockAlertSetting ([type], ChannelID, goods_no, colorid, LowerLimit, "
            "UpperLimit) "
            "values ('Customer', 'C2', 'G1', '01', 5, 10), ('Customer', 'C2', 'G1', '01', 4, null), "
            "('Customer', 'C1', 'G2', '01', 3, null), ('Customer', 'C1', 'G1', '01', 2, 9), "
            "('Customer', 'C2', 'G1', '99', 100, null), ('Customer', 'C9', 'G1', '01', 100, null), "
            "('Warehouse', 'W1', 'G1', '01', 5, 8), ('Warehouse', 'W2', 'G2', '01', null, 2), "
            "('Warehouse', 'W1', 'G1', '02', 1, 3), ('Warehouse', 'W9', 'G1', '01', 100, null)");
    }

    // For calls expected to succeed. On an error code it hands back the whole body, so the failed
    // comparison prints the error message; refusals are tested with Post directly.
    static std::string Data(ReplyFunc handler, const std::string& body) {
        const auto a = Post(handler, body);
        EXPECT_EQ(a.errcode(), 0) << a.body;
        return a.errcode() == 0 ? zucommon::util::ToJson(a.data()) : a.body;
    }

    static inline bool filled_ = false;
};

TEST_F(HomeCardsTsql, SalesCardCountsWholesaleDeliveriesOfTodayAndTheMonth) {
    LogIn("U1");
    // Today is D1 alone, 2 × 80 = 160; the month adds D5, 3 × 40 = 120, for 280, 5 pieces and 2
    // bills. D2 has another type, D3 goes to an own shop, D4 is unposted and D6 is of last month.
    // D5 counts although its customer C3 is outside U1's customer rights.
    EXPECT_EQ(
        Data(CardSalesTotalData, "{}"),
        R"({"today_amount":160,"month_amount":280,"month_quantity":5,"month_bill_count":2,)"
        R"("layout":{"top":{"label":"本日销售金额","field_name":"today_amount","value_type":"double3"},)"
        R"("bottom":[{"label":"本月销售金额","field_name":"month_amount","value_type":"double3"},)"
        R"({"label":"本月销售数量","field_name":"month_quantity","value_type":"int"},)"
        R"({"label":"本月销售笔数","field_name":"month_bill_count","value_type":"int"}]}})");
}

TEST_F(HomeCardsTsql, MemberCardByPeriod) {
    LogIn("U1");
    struct Case {
        const char* body;
        const char* want;
    };
    // Without a period the sales are K1 90, K2 90 and KL1 40, so 220 on 3 bills, and funds are 220
    // + 700 = 920. In March K2 and A2 drop out: 130 + 500 = 630. The unconsumed are members
    // without a bill in the period: V3 alone in March, V1 and V3 around the new year. V4 is in
    // none of the figures.
    const Case cases[] = {
        // No period: every member counts as new and as a birthday member.
        {R"({})",
         R"({"total_count":3,"add_count":3,"sales_amount":220,"sales_bill_count":3,"birthday_count":3,)"
         R"("birthday_sales_amount":220,"add_amount":700,"add_amount_bill_count":2,"fund_amount":920,)"
         R"("unconsumed_count":1})"},
        {R"({"date_type":"custom","begin_date":"2024-03-01","end_date":"2024-03-31"})",
         R"({"total_count":3,"add_count":1,"sales_amount":130,"sales_bill_count":2,"birthday_count":0,)"
         R"("birthday_sales_amount":0,"add_amount":500,"add_amount_bill_count":1,"fund_amount":630,)"
         R"("unconsumed_count":1})"},
        // Birthdays across the new year: 25 December and 5 January.
        {R"({"date_type":"custom","begin_date":"2023-12-20","end_date":"2024-01-10"})",
         R"({"total_count":3,"add_count":1,"sales_amount":90,"sales_bill_count":1,"birthday_count":2,)"
         R"("birthday_sales_amount":90,"add_amount":0,"add_amount_bill_count":0,"fund_amount":90,)"
         R"("unconsumed_count":2})"},
        // A reversed period holds no day, but sets no birthday filter: every member is a
        // birthday member, and none bought in it.
        {R"({"date_type":"custom","begin_date":"2024-03-31","end_date":"2024-03-01"})",
         R"({"total_count":3,"add_count":0,"sales_amount":0,"sales_bill_count":0,"birthday_count":3,)"
         R"("birthday_sales_amount":0,"add_amount":0,"add_amount_bill_count":0,"fund_amount":0,)"
         R"("unconsumed_count":3})"},
        // An end that is empty or no date is the zero time, the database's 1 January 1900: the
        // period runs backwards: its figures are 0 and every member is a birthday member.
        {R"({"date_type":"custom","begin_date":"2024-03-01","end_date":""})",
         R"({"total_count":3,"add_count":0,"sales_amount":0,"sales_bill_count":0,"birthday_count":3,)"
         R"("birthday_sales_amount":0,"add_amount":0,"add_amount_bill_count":0,"fund_amount":0,)"
         R"("unconsumed_count":3})"},
        {R"({"date_type":"custom","begin_date":"2024-03-01","end_date":"notadate"})",
         R"({"total_count":3,"add_count":0,"sales_amount":0,"sales_bill_count":0,"birthday_count":3,)"
         R"("birthday_sales_amount":0,"add_amount":0,"add_amount_bill_count":0,"fund_amount":0,)"
         R"("unconsumed_count":3})"},
        // An empty begin runs from 1900; the span of years sets no birthday filter.
        {R"({"date_type":"custom","begin_date":"","end_date":"2024-01-10"})",
         R"({"total_count":3,"add_count":2,"sales_amount":90,"sales_bill_count":1,"birthday_count":3,)"
         R"("birthday_sales_amount":90,"add_amount":0,"add_amount_bill_count":0,"fund_amount":90,)"
         R"("unconsumed_count":2})"},
        // Today is 10 March: the month so far.
        {R"({"date_type":"month"})",
         R"({"total_count":3,"add_count":1,"sales_amount":130,"sales_bill_count":2,"birthday_count":0,)"
         R"("birthday_sales_amount":0,"add_amount":500,"add_amount_bill_count":1,"fund_amount":630,)"
         R"("unconsumed_count":1})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Data(CardVipTotalData, c.body), c.want) << c.body;

    // The word all is refused as well, although leaving date_type out is accepted and means no
    // period.
    for (const char* word : {"all", "lastweek"}) {
        const auto a = Post(CardVipTotalData, std::string(R"({"date_type":")") + word + "\"}");
        EXPECT_EQ(a.body, R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})");
    }
}

TEST_F(HomeCardsTsql, MemberCardFundsByPaymentAndTheErpBalances) {
    LogIn("U1");
    Configure([](common::config::Config& c) {
        c.custom.income_payment_ids = {"P1"};
        c.custom.vip_card_show_vip_amount = true;
        c.custom.vip_card_show_vip_integral = true;
    });
    // The same March as in the test above, where funds were 630; counting by payment kind makes
    // them 430. The two balances are not cut to the period: 700 equals the top-ups of February and
    // March together, and 220 equals the members' sales over all dates.
    const std::string march = R"({"date_type":"custom","begin_date":"2024-03-01","end_date":"2024-03-31"})";
    // Retail payments by P1 (100 − 10 change, 40) and the top-up paid by P1 (300).
    EXPECT_EQ(Data(CardVipTotalData, march),
              R"({"total_count":3,"add_count":1,"sales_amount":130,"sales_bill_count":2,"birthday_count":0,)"
              R"("birthday_sales_amount":0,"add_amount":500,"add_amount_bill_count":1,"fund_amount":430,)"
              R"("showVipAmount":true,"sum_vip_amount":700,"showVipIntegral":true,"sum_vip_integral":220,)"
              R"("unconsumed_count":1})");
    // The older ERP generations keep sales plus top-ups and their own procedures.
    common::dbutil::SetErpVersionForTest("820");
    // Under this version the configured payment kinds have no effect on the funds, which are again
    // 130 + 500.
    EXPECT_NE(
        Data(CardVipTotalData, march).find(R"("fund_amount":630,"showVipAmount":true,"sum_vip_amount":700)"),
        std::string::npos);
}

TEST_F(HomeCardsTsql, ClassCardAgainstThePreviousAndTheYearAgoPeriods) {
    LogIn("U1");
    // B1's comparisons are percentages of change: (180 − 100) / 100 gives 80 and (180 − 80) / 80
    // gives 125. Its discount is 180 over the list value 2 × 100, so 0.9. Where the earlier period
    // has no sales the comparison is 0, not a division by zero, and its quantity stays null.
    const std::string period = R"("date_type":"custom","begin_date":"2024-03-01","end_date":"2024-03-10")";
    // B1 now 2 × 90 against 100 before and 80 a year ago; B3 sold only before; G3 has no brand.
    EXPECT_EQ(
        Data(CardGoodsClassSalesData, R"({"class_name":"brand","sum_type":"class_sum",)" + period + "}"),
        R"([{"avg_discount":1,"class_id":"","complete_pct":0,"goods_count":1,"ring_compare":0,)"
        R"("sales_amount":30,"sales_quantity":3,"same_compare":0,"shangqi_quantity":null,)"
        R"("shangqi_sales_amount":0,"target":0,"tongqi_quantity":null,"tongqi_sales_amount":0,"unit_amount":30},)"
        R"({"avg_discount":0.9,"class_id":"B1","complete_pct":0,"goods_count":1,"ring_compare":80,)"
        R"("sales_amount":180,"sales_quantity":2,"same_compare":125,"shangqi_quantity":1,)"
        R"("shangqi_sales_amount":100,"target":0,"tongqi_quantity":1,"tongqi_sales_amount":80,"unit_amount":200},)"
        R"({"avg_discount":0,"class_id":"B3","complete_pct":0,"goods_count":null,"ring_compare":-100,)"
        R"("sales_amount":0,"sales_quantity":null,"same_compare":0,"shangqi_quantity":2,)"
        R"("shangqi_sales_amount":60,"target":0,"tongqi_quantity":null,"tongqi_sales_amount":0,"unit_amount":0}])");
    // Without sum_type the classes fold into a single object: 210 now, 160 before and 80 a year
    // ago give 31.25 and 162.5, and 210 / 230 is rounded to 0.91.
    EXPECT_EQ(Data(CardGoodsClassSalesData, R"({"class_name":"brand",)" + period + "}"),
              R"({"avg_discount":0.91,"class_id":"","complete_pct":0,"goods_count":2,"ring_compare":31.25,)"
              R"("sales_amount":210,"sales_quantity":5,"same_compare":162.5,"shangqi_quantity":3,)"
              R"("shangqi_sales_amount":160,"target":0,"tongqi_quantity":1,"tongqi_sales_amount":80,)"
              R"("unit_amount":230,"show_gross_profit":false})");
    // Class ids are matched as given, a quote included.
    EXPECT_EQ(
        Data(CardGoodsClassSalesData, R"({"class_name":"category","class_ids":["K2","x'y"],)" + period + "}"),
        R"({"avg_discount":1,"class_id":"","complete_pct":0,"goods_count":1,"ring_compare":-50,)"
        R"("sales_amount":30,"sales_quantity":3,"same_compare":0,"shangqi_quantity":2,)"
        R"("shangqi_sales_amount":60,"target":0,"tongqi_quantity":null,"tongqi_sales_amount":0,)"
        R"("unit_amount":30,"show_gross_profit":false})");
    // Franchise shops: CheckL alone.
    EXPECT_NE(Data(CardGoodsClassSalesData, R"({"class_name":"brand","shop_mode":2,)" + period + "}")
                  .find(R"("sales_amount":40,"sales_quantity":1)"),
              std::string::npos);
    // A user without customer rights sees one row of zeros.
    LogIn("U2");
    // The current quantity and goods count are 0 here, but the quantities of the two earlier
    // periods are null; a reader of this reply has to accept both.
    EXPECT_EQ(Data(CardGoodsClassSalesData, R"({"class_name":"brand",)" + period + "}"),
              R"({"avg_discount":0,"class_id":"","complete_pct":0,"goods_count":0,"ring_compare":0,)"
              R"("sales_amount":0,"sales_quantity":0,"same_compare":0,"shangqi_quantity":null,)"
              R"("shangqi_sales_amount":0,"target":0,"tongqi_quantity":null,"tongqi_sales_amount":0,)"
              R"("unit_amount":0,"show_gross_profit":false})");

    // Class names are matched with their case, and an unknown one is refused here, whereas the
    // stock card ignores it.
    for (const char* body : {R"({"class_name":"Brand"})", R"({"class_name":"season"})"})
        EXPECT_EQ(Post(CardGoodsClassSalesData, body).body,
                  R"({"errcode":400,"errmsg":"无效的class_name参数","extra":null})");
    EXPECT_EQ(Post(CardGoodsClassSalesData, R"({"class_name":"brand","date_type":"all"})").body,
              R"({"errcode":400,"errmsg":"无效的date_type参数","extra":null})");
}

TEST_F(HomeCardsTsql, StockCardTotalsOpenPlacesAndGoods) {
    LogIn("U1");
    struct Case {
        const char* body;
        const char* want;
    };
    // Warehouses hold 5 of G1 and 3 of G2, worth 5 × 100 + 3 × 50 = 650; shops hold 2 and 1, worth
    // 250. The item count is goods per place, so G1 in W1 and in C2 makes two, and the total is 4
    // rather than the 2 distinct goods.
    const Case cases[] = {
        {"{}",
         R"({"warehouse_stock":8,"warehouse_count":2,"warehouse_stock_unit_amount":650,"shop_stock":3,)"
         R"("shop_count":2,"shop_stock_unit_amount":250,"stock":11,"stock_item_count":4,"stock_unit_amount":900})"},
        {R"({"class_name":"brand","class_ids":["B1"]})",
         R"({"warehouse_stock":5,"warehouse_count":1,"warehouse_stock_unit_amount":500,"shop_stock":2,)"
         R"("shop_count":1,"shop_stock_unit_amount":200,"stock":7,"stock_item_count":2,"stock_unit_amount":700})"},
        {R"({"class_name":"category","class_ids":["x'y"]})",
         R"({"warehouse_stock":0,"warehouse_count":0,"warehouse_stock_unit_amount":0,"shop_stock":0,)"
         R"("shop_count":0,"shop_stock_unit_amount":0,"stock":0,"stock_item_count":0,"stock_unit_amount":0})"},
        // Ids without a known class column are ignored.
        {R"({"class_name":"season","class_ids":["B1"]})",
         R"({"warehouse_stock":8,"warehouse_count":2,"warehouse_stock_unit_amount":650,"shop_stock":3,)"
         R"("shop_count":2,"shop_stock_unit_amount":250,"stock":11,"stock_item_count":4,"stock_unit_amount":900})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Data(CardGoodsStockData, c.body), c.want) << c.body;
}

TEST_F(HomeCardsTsql, StockWarningAgainstTheLimits) {
    LogIn("U1");
    // The figures are pieces short or over, not numbers of settings. W1 has 2 + 1 = 3 of G1 in
    // colour 01 against at least 5, so 2 short; W2 has 3 of G2 against at most 2, so 1 over.
    // Colour 02 with 2 lies within 1 and 3. An empty size counts as 0, and a null limit is not
    // checked.
    EXPECT_EQ(Data(CardGoodsStockWarning, ""),
              R"({"shop_less":4,"shop_more":0,"warehouse_less":2,"warehouse_more":1})");
    // Six pieces against the upper limit of 4 inserted below raise shop_more from 0 to 2 and leave
    // the other figures alone.
    Db().Exec(
        "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('CS4', 'C2', 'G2', 6)");
    Db().Exec("insert into dbo.CStockDetail (StockCode, ColorID, S1) values ('CS4', '01', 6)");
    Db().Exec(
        "insert into dbo.StockAlertSetting ([type], ChannelID, goods_no, colorid, LowerLimit, UpperLimit) "
        "values ('Customer', 'C2', 'G2', '01', null, 4)");
    EXPECT_EQ(Data(CardGoodsStockWarning, ""),
              R"({"shop_less":4,"shop_more":2,"warehouse_less":2,"warehouse_more":1})");
    // Asked while the extra stock is still there, so the zeros come from U2's missing rights and
    // not from missing rows.
    LogIn("U2");
    EXPECT_EQ(Data(CardGoodsStockWarning, ""),
              R"({"shop_less":0,"shop_more":0,"warehouse_less":0,"warehouse_more":0})");
    // The seeded rows are shared by the whole class, and the stock card would otherwise count
    // these 6 pieces too. The checks above use EXPECT, so a mismatch does not stop the test before
    // this point.
    Db().Exec("delete from dbo.CStockDetail where StockCode = 'CS4'");
    Db().Exec("delete from dbo.CStock where StockCode = 'CS4'");
    Db().Exec("delete from dbo.StockAlertSetting where ChannelID = 'C2' and goods_no = 'G2'");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

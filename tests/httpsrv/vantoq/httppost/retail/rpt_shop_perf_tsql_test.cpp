// The shop performance report on the T-SQL engine: p_rpt_shop_perf_list over stand-in shops,
// retail bills (a return line, a gift line, a payment that is no income), deliveries, top-ups,
// stock and targets, through its list handler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_perf.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_retailsales_perf.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Seeds a small ERP database and posts report requests to two list handlers, one giving a row per
// shop, the other summing shops by group or region. SetUp empties the tables, writes bills,
// payments, deliveries, stock and targets and logs in two users, so the tests share the same rows
// and differ in filter, paging and user. The seed mixes rows that count with rows that must not
// (not posted, out of the period, no income), so a figure that takes in a wrong row comes out as a
// different number.
constexpr const char* kPeriod = R"("date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-10"})";

// C1 is a shop of the company with its bills in Check, C2 a franchise shop with its bill in
// CheckL, and C3 a company shop whose one sale is in April. U1 sees all shops; U2 is held to C1
// and has no ztuser row. One changed seed value can move the shop rows, the totals and the group
// sums together.
class RptShopPerfTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the seeding would go on regardless.
        if (IsSkipped() || HasFatalFailure()) return;
        ::common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        EmptyTables({"Check",
                     "CheckGoods",
                     "CheckDetail",
                     "CheckL",
                     "CheckLGoods",
                     "CheckLDetail",
                     "CheckPay",
                     "Retailpayment",
                     "VipAddValue",
                     "Customer",
                     "CustBrand",
                     "Goods",
                     "Plan",
                     "Delivery",
                     "DeliveryGoods",
                     "CStock",
                     "CStockDetail",
                     "CustomerPerformanceGuide",
                     "CustomerPerformanceGuideDay",
                     "RightCust",
                     "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C1')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Customer_Na, Mathod, Region, [group]) values "
            "('C1', N'一店', N'一店公司', N'自营', 'R1', 'G1'), ('C2', N'二店', N'二店公司', N'加盟', 'R2', "
            "'G1'), "
            "('C3', N'三店', N'三店公司', N'自营', 'R1', 'G2')");
        Exec("insert into dbo.Goods (Goods_No, UnitPrice, buprice) values ('G1', 100, 55), ('G2', 50, 20)");
        Exec("insert into dbo.[Plan] (Goods_No, MachiningPrice) values ('G1', 30), ('G2', 10)");
        // K1 and K2 are the bills of C1 that count in the period. K3 lies past its end, K5 is not
        // posted, K4 falls in the same days a year earlier and feeds the tongqi figures, and K6
        // brings in C3 only when no period is given.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, Vip_Card) values "
            "('K1', 'C1', '2024-03-02 10:00', 1, 'V1'), ('K2', 'C1', '2024-03-05', 1, null), "
            "('K3', 'C1', '2024-03-20', 1, null), ('K4', 'C1', '2023-03-04', 1, null), "
            "('K5', 'C1', '2024-03-06', 0, null), ('K6', 'C3', '2024-04-06', 1, null)");
        // DiscountPrice, not BalancePrice, makes the sales amount: C1 gets 2*80 + 1*40 - 1*80 =
        // 120. The gift line counts in the amount and in quantity, 2 + 1 - 1 = 2, but not in
        // nongiveawayqty, which is 1.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "BalancePrice, Status) values "
            "('K1-1', 'K1', 'G1', 2, 80, 70, N'销售'), ('K1-2', 'K1', 'G2', 1, 40, 40, N'赠送'), "
            "('K2-1', 'K2', 'G1', -1, 80, 70, N'退货'), ('K3-1', 'K3', 'G1', 5, 80, 70, N'销售'), "
            "('K4-1', 'K4', 'G1', 1, 80, 70, N'销售'), ('K5-1', 'K5', 'G1', 9, 80, 70, N'销售'), "
            "('K6-1', 'K6', 'G2', 1, 50, 50, N'销售')");
        Exec(
            "insert into dbo.CheckDetail (CheckGoodsID, ColorID, S1) values ('K1-1', 'RED', 2), ('K1-2', "
            "'RED', 1), "
            "('K2-1', 'RED', -1)");
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted) values ('L1', 'C2', "
            "'2024-03-03', 1)");
        // L1 gets no CheckLDetail rows, so C2 sells 3 pieces for 270 yet adds no colour to the
        // SKCs sold.
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, Status) "
            "values "
            "('L1-1', 'L1', 'G1', 3, 90, N'销售')");
        Exec(
            "insert into dbo.Retailpayment (PaymentID, PaymentName, NotInCome) values ('P1', N'现金', 0), "
            "('P2', "
            "N'券', 1)");
        // Income is PayMoney less Balance, 210 - 10 = 200 for K1. The 40 paid by P2 stays out
        // because of NotInCome, and the -80 of K2 is reported as a backed_amount of 80.
        Exec(
            "insert into dbo.CheckPay (CheckID, PaymentID, PayMoney, Balance) values ('K1', 'P1', 210, 10), "
            "('K1', 'P2', 40, 0), ('K2', 'P1', -80, 0)");
        // The first delivery of G1 to the franchise shop sets its cost, not the latest.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted) values "
            "('D1', 'C2', '2024-01-01', 1), ('D2', 'C2', '2024-02-01', 1)");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('D1-1', 'D1', 'G1', 5, 60), ('D2-1', 'D2', 'G1', 5, 70)");
        // Only the posted 500 counts. It also enters received_money: 200 - 80 + 500 = 620.
        Exec(
            "insert into dbo.VipAddValue (VipAddValueID, Customer_ID, VipAddValue_Date, PayAmount, Posted) "
            "values "
            "('VA1', 'C1', '2024-03-04', 500, 1), ('VA2', 'C1', '2024-03-04', 900, 0)");
        Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No) values ('S1', 'C1', 'G1'), ('S2', "
            "'C1', 'G2'), ('S3', 'C2', 'G1')");
        // Stock is counted in pairs of goods and colour, three for C1 and one for C2.
        Exec(
            "insert into dbo.CStockDetail (StockCode, ColorID) values ('S1', 'RED'), ('S1', 'BLU'), ('S2', "
            "'RED'), ('S3', 'GRN')");
        Exec("insert into dbo.CustomerPerformanceGuide (ID, Customer_ID, [Year]) values (1, 'C1', 2024)");
        // Twelve days are stored but the period ends on the 10th, so the expected target is 10 *
        // 100 = 1000 and not 1200.
        for (int day = 1; day <= 12; ++day)
            Exec(
                "insert into dbo.CustomerPerformanceGuideDay (ParentID, [Month], [Day], Amount) values (1, "
                "3, " +
                std::to_string(day) + ", 100)");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    // GoogleTest calls this even when SetUp stopped early, so the version override is cleared
    // whether or not it was set; left in place it could reach later tests.
    void TearDown() override {
        ::common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }

    // Gives a string without its quotes and any other value as JSON text, so the number 2 and the
    // string "2" read the same. Checks that must tell them apart call ToJson directly.
    static std::string Field(const zucommon::util::Json& row, const char* key) {
        const auto& v = row.at(key);
        return v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v);
    }

    // What LogIn returned for U1 and U2; given to Post as its last argument, it decides which user
    // a request runs as.
    std::string admin_, clerk_;
};

TEST_F(RptShopPerfTsql, FiguresOfAShopOfTheCompanyAndAFranchiseShop) {
    const auto a = Post(RptShopPerfList, std::string(R"({"filter":{)") + kPeriod + "}}", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    ASSERT_EQ(a.data().as_array().size(), 2u) << a.body;  // C3 sold nothing in the period
    const auto& c1 = a.data().as_array()[0];
    // Worked from the seed: cost is 2*30 + 10 - 30 = 40 by MachiningPrice, gross profit 120 - 40 =
    // 80. vip_amount is K1 alone, 160 + 40 = 200, and passes 100% of the 120 because the return on
    // K2 has no card. liandailv is 3 pieces over the one bill with more than one, same_compare
    // (120 - 80) / 80, avg_discount 120 / 150. With no sales in the period before, ring_compare is
    // "-".
    struct Want {
        const char* key;
        const char* value;
    } wants[] = {
        {"id", "C1"},
        {"shop_code", "C1"},
        {"quantity", "2"},
        {"nongiveawayqty", "1"},
        {"sales_amount", "120"},
        {"cost_amount", "40"},
        {"unit_amount", "150"},
        {"gross_profit", "80"},
        {"gross_margin", "66.67%"},
        {"bill_count", "2"},
        {"bill_over1_count", "1"},
        {"skc_count", "2"},
        {"total_skc_count", "3"},
        {"dongxiaolv", "66.67%"},
        {"received_amount", "200"},
        {"backed_amount", "80"},
        {"vip_amount", "200"},
        {"vip_pct", "166.67%"},
        {"vip_add_amount", "500"},
        {"vip_add_amount_bill_count", "1"},
        {"received_money", "620"},
        {"ldv_bill_count", "1"},
        {"ldv_quantity", "3"},
        {"liandailv", "3.00"},
        {"tongqi_sales_amount", "80"},
        {"tongqi_quantity", "1"},
        {"same_compare", "50.00%"},
        {"shangqi_sales_amount", "0"},
        {"ring_compare", "-"},
        {"sales_target_amount", "1000"},
        {"sales_target_wcl", "12.00%"},
        {"avg_discount", "0.8"},
        {"kedanjia", "60"},
        {"jiandanjia", "60"},
        {"liandanlv", "50.00%"},
    };
    // The key is streamed into the message because the values alone would not tell which figure
    // failed.
    for (const auto& w : wants)
        EXPECT_EQ(Field(c1, w.key), w.value) << w.key;
    const auto& c2 = a.data().as_array()[1];
    EXPECT_EQ(Field(c2, "sales_amount"), "270");
    EXPECT_EQ(Field(c2, "cost_amount"), "180");  // the first delivery's 60 a piece
    EXPECT_EQ(Field(c2, "gross_margin"), "33.33%");
    const auto& total = a.extra().at("total").as_object();
    EXPECT_EQ(zucommon::util::ToJson(total.at("sales_amount")), "390");
    EXPECT_EQ(zucommon::util::ToJson(total.at("bill_count")), "3");
    // Amounts and bill counts add up over the shops, 120 + 270 = 390, but a margin does not, so it
    // must be absent from the total.
    EXPECT_FALSE(total.contains("gross_margin"));
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 1);
}

// U2 asks for the cost by name and still must not get it: the column has to vanish from the row,
// the total and the labels. The shop limit comes from RightCust, which leaves C1 alone.
TEST_F(RptShopPerfTsql, RightsLimitShopsAndCosts) {
    const auto a =
        Post(RptShopPerfList,
             std::string(R"({"extra":{"outitems":["shop_abbrev","sales_amount","cost_amount"]},"filter":{)") +
                 kPeriod + "}}",
             clerk_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    ASSERT_EQ(a.data().as_array().size(), 1u);
    const auto& row = a.data().as_array()[0].as_object();
    EXPECT_EQ(Field(row, "shop_code"), "C1");  // carried although not chosen
    EXPECT_FALSE(row.contains("cost_amount"));
    EXPECT_FALSE(a.extra().at("total").as_object().contains("cost_amount"));
    EXPECT_THAT(a.body, testing::Not(HasSubstr("成本额")));
}

// The first post builds the report and returns its rpttag; later posts send the tag with an offset
// to read the stored rows. The order matters: reading offset 2, the last of three rows, drops the
// table, so offset 3 must fail. The refused read by U2 in between must leave the table in place
// for U1.
TEST_F(RptShopPerfTsql, PagesThenDropsTheTable) {
    const auto first = Post(RptShopPerfList, R"({"limit":1})", admin_);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    const std::string tag(first.extra().at("rpttag").as_string());
    ASSERT_EQ(first.data().as_array().size(), 1u);
    EXPECT_EQ(Field(first.data().as_array()[0], "id"), "C1");
    EXPECT_EQ(first.extra().at("rptcount"), 3);  // all dates: C3 sold too
    const auto second = Post(RptShopPerfList, R"({"limit":1,"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(Field(second.data().as_array()[0], "id"), "C2");
    // The total comes with the first page and is not sent again.
    EXPECT_FALSE(second.extra().contains("total"));
    // Another user's run is not read.
    const auto theirs = Post(RptShopPerfList, R"({"limit":1,"offset":1,"rpttag":")" + tag + R"("})", clerk_);
    EXPECT_EQ(theirs.errmsg(), "报表数据不存在或已过期，请重新查询");
    const auto last = Post(RptShopPerfList, R"({"limit":1,"offset":2,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_EQ(Field(last.data().as_array()[0], "id"), "C3");
    const auto after = Post(RptShopPerfList, R"({"limit":1,"offset":3,"rpttag":")" + tag + R"("})", admin_);
    EXPECT_EQ(after.errcode(), 500) << after.body;
}

TEST_F(RptShopPerfTsql, SummariesByShopGroupAndRegion) {
    const auto group = Post(RptShopRetailsalesPerfList,
                            std::string(R"({"filter":{"sum_mode":"group",)") + kPeriod + "}}", admin_);
    ASSERT_EQ(group.errcode(), 0) << group.body;
    // G2 holds only C3, which has no bill in the period, so one group row is left.
    ASSERT_EQ(group.data().as_array().size(), 1u) << group.body;
    const auto& g1 = group.data().as_array()[0];
    EXPECT_EQ(Field(g1, "id"), "G1");
    EXPECT_EQ(Field(g1, "shop_group"), "G1");
    EXPECT_FALSE(g1.as_object().contains("shop_code"));
    EXPECT_EQ(Field(g1, "sales_amount"), "390");
    EXPECT_EQ(Field(g1, "bill_count"), "3");
    // Three pairs from C1 and one from C2. Two of the four were sold, which gives the 50% below.
    EXPECT_EQ(Field(g1, "total_skc_count"), "4");
    EXPECT_EQ(Field(g1, "dongxiaolv"), "50.00%");
    EXPECT_EQ(Field(g1, "same_compare"), "387.5");  // (390 - 80) / 80, a number here
    EXPECT_EQ(Field(g1, "tongqi_quantity"), "1");
    // 390 of 1000 as a plain number, where the shop report gives text with a percent sign. The
    // whole target belongs to C1.
    EXPECT_EQ(Field(g1, "sales_target_wcl"), "39");
    EXPECT_EQ(group.extra().at("sumMode"), "group");
    // 200 / 390, with the quotes in the expected text because the total holds a string. liandailv
    // below is (3 + 3) pieces over 2 bills.
    EXPECT_EQ(zucommon::util::ToJson(group.extra().at("total").at("vip_pct")), R"("51.28%")");
    EXPECT_EQ(zucommon::util::ToJson(group.extra().at("total").at("liandailv")), R"("3")");

    // The shops outside the filter count nowhere in the group: not in its stock, top-ups or targets.
    const auto one =
        Post(RptShopRetailsalesPerfList,
             std::string(R"({"filter":{"sum_mode":"group","shops":["C1"],)") + kPeriod + "}}", admin_);
    ASSERT_EQ(one.errcode(), 0) << one.body;
    const auto& only = one.data().as_array()[0];
    EXPECT_EQ(Field(only, "sales_amount"), "120");
    EXPECT_EQ(Field(only, "total_skc_count"), "3");
    EXPECT_EQ(Field(only, "dongxiaolv"), "66.67%");
    EXPECT_EQ(Field(only, "vip_add_amount"), "500");

    const auto region = Post(
        RptShopRetailsalesPerfList,
        std::string(R"({"filter":{"sum_mode":"region","order_rule":"qty_up",)") + kPeriod + "}}", admin_);
    ASSERT_EQ(region.errcode(), 0) << region.body;
    ASSERT_EQ(region.data().as_array().size(), 2u);
    EXPECT_EQ(Field(region.data().as_array()[0], "id"), "R1");  // 2 pieces before 3
    EXPECT_EQ(Field(region.data().as_array()[1], "id"), "R2");

    // A sum_mode the report does not take must fail without leaving an entry in rpttable.
    const auto brand = Post(RptShopRetailsalesPerfList, R"({"filter":{"sum_mode":"brand"}})", admin_);
    EXPECT_EQ(brand.errcode(), 500);
    EXPECT_EQ(
        Db().Query("select count(*) n from " + App("rpttable") + " where name like '%brand%'")[0].Int("n"),
        0);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

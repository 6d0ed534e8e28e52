// Sales-target achievement and retail indicators on the T-SQL engine: per shop the target, the
// sales and the same period a year back with their rates, under the user's shop rights; one row of
// indicators over the chosen shops and goods.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_zrxszz.h"
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_ztxszd.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds targets, bills of two years, a member and stock for two report handlers that share one
// request body. C1 has data for each figure, while C2 has a target and nothing else, so the same
// rows check both the rates and their zero cases. U1 sees both shops, U2 only C2.
class RptRetailTargetsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base SetUp can only skip or fail itself, so the seeding has to stop here by its own
        // check.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables(
            {"Check", "CheckGoods", "CheckL", "CheckLGoods", "Customer", "CustomerVip", "Goods", "CStock",
             "CustomerPerformanceGuide", "CustomerPerformanceGuideDay", "RightCust", "[Right]"},
            {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'自营'), "
            "('C2', N'二店', N'加盟')");
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, UnitPrice) values ('G1', N'衬衫', 100), ('G2', "
            "N'裤子', 50)");
        // March 2024: C1 a member bill of 2 pieces (the member new in March) and a walk-in bill of one;
        // March 2023: C1 a bill of 100. C2 has only a target.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, vip_card) values "
            "('K1', 'C1', '2024-03-02', 1, 'V1'), ('K2', 'C1', '2024-03-05', 1, null), "
            "('K0', 'C1', '2023-03-10', 1, null)");
        // K1 sells 2 x 80 = 160 and K2 sells 40, together 200 against a list value of 2 x 100 + 50
        // = 250. K0 gives the year before its 100.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, "
            "BusiManID) values "
            "('K1-1', 'K1', 'G1', 2, 80, 'B1'), ('K2-1', 'K2', 'G2', 1, 40, 'B1'), ('K0-1', 'K0', 'G1', 1, "
            "100, null)");
        // V1 is the card on K1, and its Input_Date falls in March. That makes K1 a new member's
        // bill, and V1 the one new member of the month.
        Exec(
            "insert into dbo.CustomerVip (VipID, Customer_ID, vip, Input_Date) values ('V1', 'C1', 'V1', "
            "'2024-03-01')");
        Exec(
            "insert into dbo.CustomerPerformanceGuide (ID, Customer_ID, [Year]) values (1, 'C1', 2024), (2, "
            "'C2', 2024)");
        // Targets are kept per day under a parent that holds the shop and year. C1's March target
        // is 300 + 100 = 400; the 999 of April would stand out if the month were not filtered.
        Exec(
            "insert into dbo.CustomerPerformanceGuideDay (ParentID, [Month], [Day], Amount) values "
            "(1, 3, 1, 300), (1, 3, 20, 100), (1, 4, 1, 999), (2, 3, 3, 50)");
        // The 12 pieces in stock matter only to the stock figure of the indicator report.
        Exec(
            "insert into dbo.CStock (StockCode, Customer_ID, Goods_No, Quantity) values ('T1', 'C1', 'G1', "
            "12)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Same flattening as a "|" line per row: strings bare, other values as JSON, and an exception
    // for a key the row does not have.
    static std::vector<std::string> Rows(const Answer& a, std::vector<const char*> keys) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (size_t i = 0; i < keys.size(); ++i) {
                const auto& v = row.at(keys[i]);
                line += (i == 0 ? "" : "|") +
                        (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            out.push_back(line);
        }
        return out;
    }
    std::string admin_, other_;
};

// A whole request body, used as it stands by both reports. The year before is not asked for; the
// report works out that period itself.
constexpr const char* kTargetsInMarch =
    R"({"filter":{"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-31"}}})";

TEST_F(RptRetailTargetsTsql, TargetsBesideSalesAndTheYearBefore) {
    const auto a = Post(RptRetailZRXSZZList, kTargetsInMarch, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // For C1, 200 of 400 is a rate of 50, growth from 100 to 200 is 100, and 200 / 250 is a
    // discount of 0.8. Two bills average 100 each; one has a single piece and one has two, so each
    // share is 50. C2 sold nothing now or a year ago, and its rates come out as 0 instead of null
    // or a division error.
    EXPECT_THAT(Rows(a, {"shop_code", "sales_target", "sales_amount", "sales_target_wcl",
                         "tongqi_sales_amount", "zengzhanglv", "zhekoulv", "kaidanshu", "huiyuandanshu",
                         "kedanjia", "qty1zhanbi", "qty2zhanbi", "xinkezhanbi"}),
                ElementsAre("C1|400|200|50|100|100|0.8|2|1|100|50|50|100", "C2|50|0|0|0|0|0|0|0|0|0|0|0"));
    // Only amounts and pieces are totalled, with the target at 400 + 50 = 450. The rates are left
    // out.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"quantity":3,"sales_amount":200,"sales_target":450,"tongqi_sales_amount":100})");
    const auto other = Post(RptRetailZRXSZZList, kTargetsInMarch, other_);
    EXPECT_THAT(Rows(other, {"shop_code"}), ElementsAre("C2"));
}

TEST_F(RptRetailTargetsTsql, IndicatorsInOneRow) {
    const auto a = Post(RptRetailZTXSZDList, kTargetsInMarch, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The 4.13 fits 12 pieces in stock against 3 sold in 31 days, scaled to 30 days: 12 / (3 / 31
    // x 30). Member sales are K1's 160. The closing 50 is a share of bills, one walk-in out of
    // two; by amount it would be 20.
    EXPECT_THAT(Rows(a, {"sales_amount", "zhekoulv", "sales_qty", "kucunzhouzhuanyue", "kaidanshu",
                         "rirenjunxiaoshou", "huiyuanxiaoshou", "feihuiyuandanshu", "xinzenghuiyuan",
                         "feihuiyuanzhanbi"}),
                ElementsAre("200|0.8|3|4.13|2|100|160|1|1|50"));
    EXPECT_EQ(a.extra().at("showSn"), false);
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 0);
    // With a single row there is nothing to add up, so the answer has no total key at all.
    EXPECT_FALSE(a.extra().contains("total"));
    const auto g2 = Post(
        RptRetailZTXSZDList,
        R"({"filter":{"goodses":["G2"],"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-31"}}})",
        admin_);
    // The goods filter works on lines: only K2's one piece of G2 at 40 is left.
    EXPECT_THAT(Rows(g2, {"sales_amount", "sales_qty"}), ElementsAre("40|1"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

// The goods ranking on the T-SQL engine: the ranking key and direction, the cut, the first and last
// shop receipt and the supplier and cost columns of a user without those rights.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_rank.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Checks the goods ranking against one posted bill with three goods, whose amounts and margins are
// easy to work out by hand. SetUp rebuilds the tables and opens two sessions: admin_ for a user
// flagged as administrator and clerk_ for a user without that flag. The first test uses admin_ to
// check order, cut, filter, receipt dates and totals. The second sends the same one-row request as
// clerk_ and expects the supplier and cost figures to be absent from the rows, the totals, the
// page layout and the filter form.
class RptGoodsRankTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base SetUp may have skipped or failed, and its return does not end this function, so
        // the seeding has to stop here by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"Check", "CheckGoods", "CheckL", "CheckLGoods", "Customer", "Goods", "Supply", "ShopTin",
                     "ShopTinGoods", "RightCust", "RightBrand", "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into " + App("ztuser") + " (id, isadmin) values ('U1', 1)");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', N'全部')");
        // Shop and brand rights are the same for both users, so the clerk's sales totals must
        // equal the administrator's and the two answers differ just in the hidden columns.
        Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', N'全部')");
        Exec("insert into dbo.Customer (Customer_ID, Mathod) values ('C1', N'自营')");
        Exec("insert into dbo.Supply (Supply_No, Supply_Abv) values ('S1', N'一厂')");
        // The three goods share a unit price of 100 and a WholeSalePrice of 40, which serves as
        // the cost in the expected margins.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, UnitPrice, WholeSalePrice, Supply_No) values "
            "('G1', 'A', 100, 40, 'S1'), ('G2', 'B', 100, 40, 'S1'), ('G3', 'C', 100, 40, 'S1')");
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values ('K1', 'C1', "
            "'2024-03-01', 1)");
        // Amounts G1 160 (2 pieces), G2 270 (3), G3 90 (1).
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K1-1', 'K1', 'G1', 2, 80), ('K1-2', 'K1', 'G2', 3, 90), ('K1-3', 'K1', 'G3', 1, 90)");
        // T3 is the earliest receipt but is not posted. If it were counted, the first shop date of
        // G2 would be 2024-01-01 instead of 2024-02-01.
        Exec(
            "insert into dbo.ShopTin (ShopTinID, Customer_ID, Tin_Date, Posted, [Type]) values "
            "('T1', 'C1', '2024-02-01', 1, 1), ('T2', 'C1', '2024-02-10', 1, 1), ('T3', 'C1', '2024-01-01', "
            "0, 1)");
        Exec(
            "insert into dbo.ShopTinGoods (ShopTinGoodsID, ShopTinID, Goods_No) values ('T1-1', 'T1', 'G2'), "
            "('T2-1', 'T2', 'G2'), ('T3-1', 'T3', 'G2')");
        admin_ = LogIn("U1");
        clerk_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Keeps the order of the rows, so comparing the result with a list checks the ranking as well
    // as the selection.
    static std::vector<std::string> Ids(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.at("id").as_string());
        return out;
    }
    std::string admin_, clerk_;
};

TEST_F(RptGoodsRankTsql, RankedByTheRuleAndCut) {
    struct Case {
        const char* filter;
        std::vector<std::string> ids;
    } cases[] = {
        {"{}", {"G2", "G1", "G3"}},
        {R"({"order_rule":"qty_up"})", {"G3", "G1", "G2"}},
        {R"({"order_rule":"amount_up","max_count":2})", {"G3", "G1"}},
        {R"({"max_count":-1,"goods_name":"B"})", {"G2"}},
    };
    for (const auto& c : cases) {
        // The limit of -1 asks for the rows without paging, so a short list can come only from the
        // filter or the cut.
        const auto a = Post(RptGoodsRetailsalesRankList,
                            std::string(R"({"limit":-1,"filter":)") + c.filter + "}", admin_);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(Ids(a), c.ids) << c.filter;
    }
    const auto a = Post(RptGoodsRetailsalesRankList, R"({"limit":1})", admin_);
    const auto& g2 = a.data().as_array()[0].as_object();
    EXPECT_EQ(g2.at("first_inshop_date"), "2024-02-01");
    EXPECT_EQ(g2.at("last_inshop_date"), "2024-02-10");
    // Three pieces sold for 270 cost 3 x 40 = 120, so the margin is 150 / 270, rounded to 55.56%.
    EXPECT_EQ(g2.at("gross_margin"), "55.56%");
    EXPECT_EQ(g2.at("supplier_abbrev"), "一厂");
    // The totals span all three goods although the page holds one row: 160 + 270 + 90 = 520 in
    // sales, 6 x 100 = 600 at unit price, and 520 - 6 x 40 = 280 profit.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"gross_profit":280,"sales_amount":520,"sales_quantity":6,"unit_amount":600})");
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 2);
}

TEST_F(RptGoodsRankTsql, WithoutTheRightsNoSupplierNorCost) {
    const auto a = Post(RptGoodsRetailsalesRankList, R"({"limit":1})", clerk_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto& row = a.data().as_array()[0].as_object();
    // The keys themselves must be missing; a null or empty value would still fail here.
    for (const char* hidden : {"supplier_abbrev", "cost_price", "gross_profit", "gross_margin"})
        EXPECT_FALSE(row.contains(hidden)) << hidden;
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"sales_amount":520,"sales_quantity":6,"unit_amount":600})");
    const auto ui = Post(RptGoodsRetailsalesRankUIGet, "", clerk_);
    EXPECT_THAT(ui.body, testing::Not(testing::HasSubstr("供应商: ")));
    EXPECT_THAT(ui.body, testing::Not(testing::HasSubstr("毛利金额")));
    const auto form = Post(RptGoodsRetailsalesRankFilterGet, "", clerk_);
    EXPECT_THAT(form.body, testing::Not(testing::HasSubstr(R"("id":"suppliers")")));
    // The administrator's form does contain this text, which shows that its absence from the
    // clerk's form is due to the rights and not to a changed field id.
    const auto admin_form = Post(RptGoodsRetailsalesRankFilterGet, "", admin_);
    EXPECT_THAT(admin_form.body, testing::HasSubstr(R"("id":"suppliers")"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

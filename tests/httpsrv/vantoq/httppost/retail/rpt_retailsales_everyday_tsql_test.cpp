// Daily retail sales on the T-SQL engine: day rows newest first, member and walk-in split, bills
// over one piece, joint-sale figures without exchange or return bills, received amounts of income
// payments, new members of the user's shops also on days without bills, and the totals' ratios.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_everyday.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds three March days that differ in kind: one with a member and a walk-in bill, one with a
// bill of the other shop, and one with new members but no bill. The report is then read as U1, who
// sees both shops, and as U2, who sees only C2, to check day rows, ratios and totals against
// figures worked out from the inserts.
class RptEverydayTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The check is needed because a skip in the base SetUp returns only from there.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"Check", "CheckGoods", "CheckL", "CheckLGoods", "CheckPay", "RetailPayment", "Customer",
                     "CustomerVip", "Goods", "RightCust", "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'自营'), "
            "('C2', N'二店', N'加盟')");
        Exec("insert into dbo.Goods (Goods_No, Goods_Name, UnitPrice) values ('G1', N'衬衫', 100)");
        Exec(
            "insert into dbo.RetailPayment (PaymentID, PaymentName, NotInCome) values ('P1', N'现金', 0), "
            "('P9', N'券', 1)");
        // March 2: a member bill of 2 pieces, a walk-in bill of one piece with an exchange line;
        // March 3: a walk-in bill of C2; March 4: new members only.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted, vip_card) values "
            "('K1', 'C1', '2024-03-02 10:00', 1, 'V1'), ('K2', 'C1', '2024-03-02 11:00', 1, ''), "
            "('K9', 'C1', '2024-03-02', 0, null)");
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted, vip_card) values "
            "('K3', 'C2', '2024-03-03', 1, null)");
        // K2 nets 2 - 1 = 1 piece and 90. It is therefore not a bill over one piece, even though
        // one of its lines has two.
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice, Status) "
            "values "
            "('K1-1', 'K1', 'G1', 2, 80, null), ('K2-1', 'K2', 'G1', 2, 90, null), "
            "('K2-2', 'K2', 'G1', -1, 90, N'换货'), ('K9-1', 'K9', 'G1', 5, 80, null)");
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K3-1', 'K3', 'G1', 3, 50)");
        // March 2 received 200 - 40 = 160; K2's 90 came by P9, which NotInCome keeps out.
        Exec(
            "insert into dbo.CheckPay (CheckID, PaymentID, PayMoney, Balance) values ('K1', 'P1', 200, 40), "
            "('K2', 'P9', 90, 0), ('K3', 'P1', 150, 0)");
        // March 4 has one new member per shop, so U1 should count 2 that day and U2 only 1.
        Exec(
            "insert into dbo.CustomerVip (VipID, Customer_ID, vip, Input_Date) values "
            "('V1', 'C1', 'V1', '2024-03-02 09:00'), ('V2', 'C2', 'V2', '2024-03-04'), "
            "('V3', 'C1', 'V3', '2024-03-04')");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Builds one "|" line per day. Null sums show as "null" and zero counts as "0", a difference
    // the day without bills depends on.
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

constexpr const char* kMarch =
    R"({"filter":{"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-31"}}})";

TEST_F(RptEverydayTsql, DaysNewestFirstWithTheirFigures) {
    const auto a = Post(RptRetailsalesEverydayList, kMarch, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // On March 4 the sums are null but the counts and ratios are 0. March 2 has 160 + 90 = 250
    // over two bills, or 125 a bill, and 250 / 3 = 83.33 a piece. Its joint-sale figures leave out
    // K2 for the exchange line, so 2 pieces on one bill give 2. rptid numbers the days in the
    // order shown.
    EXPECT_THAT(Rows(a, {"rptid", "bill_date", "quantity", "amount", "received_amount", "vip_quantity",
                         "sanke_quantity", "bill_count", "bill_over1_count", "vip_new_count", "kedanjia",
                         "jiandanjia", "ldv_bill_count", "ldv_quantity", "liandailv"}),
                ElementsAre("1|2024-03-04|null|null|null|0|0|0|0|2|0|0|0|0|0",
                            "2|2024-03-03|3|150|150|0|3|1|1|0|150|50|1|3|3",
                            "3|2024-03-02|3|250|160|2|1|2|1|1|125|83.33|1|2|2"));
    // The total ratios are taken from sums, not averaged over days: 5 pieces on 2 bills give 2.5,
    // and 400 over 3 bills gives 133.33, where the mean of 150 and 125 would be 137.5. New members
    // add up to 2 + 0 + 1 = 3.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total").at("liandailv")), "2.5");
    EXPECT_EQ(a.extra().at("total").at("vip_new_count"), 3);
    EXPECT_EQ(a.extra().at("total").at("kedanjia"), 133.33);
    // Another order asked for: still the newest day first.
    const auto b = Post(RptRetailsalesEverydayList,
                        R"({"orderby":[{"field":"bill_date","order":1}],"filter":{}})", admin_);
    EXPECT_EQ(std::string(b.data().as_array()[0].at("bill_date").as_string()), "2024-03-04");
}

TEST_F(RptEverydayTsql, ShopRightsNarrowBillsAndNewMembers) {
    const auto a = Post(RptRetailsalesEverydayList, kMarch, other_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // March 2 vanishes for U2, since both its bills and its new member belong to C1. March 4 stays
    // because of V2 alone.
    EXPECT_THAT(Rows(a, {"bill_date", "quantity", "vip_new_count"}),
                ElementsAre("2024-03-04|null|1", "2024-03-03|3|0"));
    const auto none =
        Post(RptRetailsalesEverydayList,
             R"({"filter":{"date_range":{"dtype":9,"start":"2023-01-01","end":"2023-01-02"}}})", admin_);
    // Without rows the total object is still there, holding nulls, so a reader of the totals must
    // cope with null.
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_TRUE(none.extra().at("total").at("quantity").is_null());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

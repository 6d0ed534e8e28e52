// Takings by payment method on the T-SQL engine: retail payments less their balance, top-ups by
// their payment lines, payment ids of one name as one row, the user's shop rights, the whole
// report as one page and its table dropped after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_receipt_details.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds retail payments and member top-ups for two shops and checks that they come out as one row
// per bill type and payment name. The bills left out of the sums carry large amounts, so a filter
// that lets one through is easy to spot. U1 sees both shops, U2 only C2.
class RptReceiptDetailsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // Leaves before seeding if the base SetUp skipped or failed, as that does not stop this
        // function.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"Check", "CheckL", "CheckPay", "RetailPayment", "VipAddValue", "VipAddValuePayment",
                     "Customer", "RightCust", "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'自营'), "
            "('C2', N'二店', N'加盟')");
        // P1 and P3 share the name 现金 (cash) on purpose, so grouping by id instead of name would
        // give two rows.
        Exec(
            "insert into dbo.RetailPayment (PaymentID, PaymentName, NotInCome) values ('P1', N'现金', 0), "
            "('P2', N'微信', 0), ('P3', N'现金', 0)");
        // K2 is not posted and K4 lies in April; their payments of 999 and 1000 must not reach a
        // sum.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values "
            "('K1', 'C1', '2024-03-02', 1), ('K2', 'C1', '2024-03-03', 0), ('K4', 'C1', '2024-04-01', 1)");
        // K3 comes from the second bill table and late on the last day, so it is lost if CheckL is
        // not read or the end date stops at midnight.
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, Posted) values ('K3', 'C2', "
            "'2024-03-31 "
            "20:00', 1)");
        // Cash for K1 is 100 - 20 + 50 = 130, with the null balance counted as 0. PX has no row in
        // RetailPayment, so its 7 must appear under an empty name instead of being lost in the
        // join.
        Exec(
            "insert into dbo.CheckPay (CheckID, PaymentID, PayMoney, Balance) values ('K1', 'P1', 100, 20), "
            "('K1', 'P3', 50, null), ('K1', 'PX', 7, 0), ('K2', 'P1', 999, 0), ('K3', 'P2', 30, 0), "
            "('K4', 'P2', 1000, 0)");
        Exec(
            "insert into dbo.VipAddValue (VipAddValueID, Customer_ID, VipAddValue_Date, Posted) values "
            "('V1', 'C1', '2024-03-05', 1), ('V2', 'C2', '2024-03-06', 1)");
        // V2 gets no payment line, which produces the top-up row with an empty name and a null
        // amount.
        Exec(
            "insert into dbo.VipAddValuePayment (VipAddValueID, PaymentID, Amount) values ('V1', 'P2', 200)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // The payment is read as a string, so a missing name has to arrive as an empty string. The
    // amount goes through ToJson and may be null.
    static std::vector<std::string> Rows(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array())
            out.push_back(std::string(row.at("id").as_string()) + "|" +
                          std::string(row.at("bill_type").as_string()) + "|" +
                          std::string(row.at("payment").as_string()) + "|" +
                          zucommon::util::ToJson(row.at("amount")));
        return out;
    }
    std::string admin_, other_;
};

// The limit of 2 is there to be overruled: the report has more rows than that and must still
// return them all.
constexpr const char* kMarchTwoAPage =
    R"({"limit":2,"filter":{"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-31"}}})";

TEST_F(RptReceiptDetailsTsql, TakingsPerBillTypeAndPaymentName) {
    const auto a = Post(RptRetailsalesReceiptDetailsList, kMarchTwoAPage, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    std::vector<std::string> rows = Rows(a);
    // The test does not fix the order of the report, so both sides are compared sorted. The sort
    // goes by the bytes of the text, which is the order the expected values are written in.
    std::sort(rows.begin(), rows.end());
    // Each id is the bill type followed by the payment name, so it equals the bare bill type when
    // the name is empty. WeChat payments (微信) stay apart by type: 200 from the top-up and 30 from
    // K3.
    EXPECT_THAT(rows, ElementsAre("充值单|充值单||null", "充值单微信|充值单|微信|200", "核销单|核销单||7",
                                  "核销单微信|核销单|微信|30", "核销单现金|核销单|现金|130"));
    // The answer reports the limit it really used, not the 2 that was asked for, and the 5 rows
    // fit on that one page.
    EXPECT_EQ(a.extra().at("limit"), 100000);
    EXPECT_EQ(a.extra().at("rptcount"), 5);
    // The one page was the last: its table is gone.
    const std::string tag(a.extra().at("rpttag").as_string());
    EXPECT_FALSE(Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag).has_value());
    EXPECT_FALSE(a.extra().contains("total"));
    EXPECT_FALSE(a.extra().contains("showSn"));

    const auto other = Post(RptRetailsalesReceiptDetailsList, kMarchTwoAPage, other_);
    rows = Rows(other);
    std::sort(rows.begin(), rows.end());
    // For C2 only V2 without a payment and K3 are left; the cash, the unnamed 7 and the top-up of
    // 200 all belong to C1.
    EXPECT_THAT(rows, ElementsAre("充值单|充值单||null", "核销单微信|核销单|微信|30"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

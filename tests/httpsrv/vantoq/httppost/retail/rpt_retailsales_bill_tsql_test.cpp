// Retail bills on the T-SQL engine: one row per posted bill with the sums of its matching lines,
// what was received (income payments only), the two discounts, each row's goods in one query per
// page (also without `id` among the output fields), the totals only for a run with rows, and a
// later page after the first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_bill.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

// Seeds bills, lines and payments, then follows a report run across its pages. The first answer
// returns a tag, later requests send that tag with an offset, and the tables behind the run
// disappear after the last page. U1 sees all bills, U2 only those of C2.
class RptRetailsalesBillTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // Stops here when the base SetUp skipped or failed, since its own return does not end this
        // function.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"Check", "CheckGoods", "CheckL", "CheckLGoods", "CheckPay", "RetailPayment", "Customer",
                     "Goods", "RightCust", "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C2')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'一店', N'自营'), "
            "('C2', N'二店', N'加盟')");
        // G2 has a list price of 0, which makes K2's list value 0 and tests the discounts against
        // a division by zero.
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, UnitPrice, Brand) values ('G1', N'衬衫', 100, "
            "'B1'), "
            "('G2', N'裤子', 0, 'B2')");
        // NotInCome decides whether a payment counts as received: P1 does, P9 does not.
        Exec(
            "insert into dbo.RetailPayment (PaymentID, PaymentName, NotInCome) values ('P1', N'现金', 0), "
            "('P9', N'券', 1)");
        // K9 matches K2 in shop and time but is not posted, so only that flag can keep it out.
        Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, CheckTime, Posted, manual_id) values "
            "('K1', 'C1', '2024-03-02', '2024-03-02 10:15', 1, 'M1'), "
            "('K2', 'C1', '2024-03-04', '2024-03-04 09:00', 1, null), "
            "('K9', 'C1', '2024-03-04', '2024-03-04 09:00', 0, null)");
        Exec(
            "insert into dbo.CheckL (CheckID, Customer_ID, CheckDate, CheckTime, Posted) values "
            "('K3', 'C2', '2024-03-05', '2024-03-05 12:00', 1)");
        Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K1-1', 'K1', 'G1', 2, 80), ('K1-2', 'K1', 'G2', 1, 10), ('K2-1', 'K2', 'G2', 1, 5), "
            "('K9-1', 'K9', 'G1', 9, 80)");
        Exec(
            "insert into dbo.CheckLGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K3-1', 'K3', 'G1', 1, 50)");
        // K1 received 200 - 30 = 170, its 50 by P9 left out. K2 was paid by P9 alone and so
        // received 0. K3 has a null balance, which must count as 0 and not turn the whole amount
        // into null.
        Exec(
            "insert into dbo.CheckPay (CheckID, PaymentID, PayMoney, Balance) values ('K1', 'P1', 200, 30), "
            "('K1', 'P9', 50, 0), ('K2', 'P9', 5, 0), ('K3', 'P1', 50, null)");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    // Besides the chosen keys, each line ends with the goods codes in brackets, in the order of
    // the answer. The goods are read from each row whether or not a test asked for them, so a row
    // without them fails.
    static std::vector<std::string> Rows(const Answer& a, std::vector<const char*> keys) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array()) {
            std::string line;
            for (size_t i = 0; i < keys.size(); ++i) {
                const auto& v = row.at(keys[i]);
                line += (i == 0 ? "" : "|") +
                        (v.is_string() ? std::string(v.as_string()) : zucommon::util::ToJson(v));
            }
            std::string goods;
            for (const auto& g : row.at("goods").as_array())
                goods += (goods.empty() ? "" : ",") + std::string(g.at("code").as_string());
            out.push_back(line + "|[" + goods + "]");
        }
        return out;
    }
    std::string admin_, other_;
};

TEST_F(RptRetailsalesBillTsql, BillsWithTheirGoodsReceiptsAndDiscounts) {
    // A limit of 2 splits the three bills over two pages. The order rule is set so that it is
    // certain which bills fall on which page.
    const auto a =
        Post(RptRetailsalesBillList, R"({"limit":2,"filter":{"order_rule":"bill_code_up"}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // K1 sells 2 x 80 + 10 = 170 against a list value of 200, so both discounts are 0.85. K2 has a
    // list value of 0 and shows 0 for both.
    EXPECT_THAT(Rows(a, {"id", "bill_date", "manual_code", "quantity", "amount", "unit_amount",
                         "received_amount", "sales_discount", "received_discount"}),
                ElementsAre("K1|2024-03-02 10:15|M1|3|170|200|170|0.85|0.85|[G1,G2]",
                            "K2|2024-03-04 09:00|null|1|5|0|0|0|0|[G2]"));
    // The totals cover the whole run, not the page: 170 + 5 + 50 = 225, though K3 is not among
    // these two rows. The row count rptcount comes along in the same object.
    EXPECT_EQ(zucommon::util::ToJson(a.extra().at("total")),
              R"({"amount":225,"quantity":5,"received_amount":220,"unit_amount":300,"rptcount":3})");
    EXPECT_EQ(a.extra().at("showSn"), true);
    // The later page: the next bill, its goods, no first-page keys; the tables go after it.
    const std::string tag(a.extra().at("rpttag").as_string());
    // Neither the filter nor the order is sent again; the tag alone leads back to the run.
    const auto b =
        Post(RptRetailsalesBillList, R"({"limit":2,"offset":2,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(Rows(b, {"id", "quantity"}), ElementsAre("K3|1|[G1]"));
    EXPECT_FALSE(b.extra().contains("total"));
    // object_id gives NULL for a table that does not exist, which arrives as an empty optional.
    // Both the result table and its side table must be gone.
    EXPECT_FALSE(Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag).has_value());
    EXPECT_FALSE(Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag + "_tmp").has_value());
}

TEST_F(RptRetailsalesBillTsql, RunWithoutItsSideTablePagesOnFromTheBillLines) {
    // A run made before the goods numbers were kept beside it has only its result table.
    const auto a =
        Post(RptRetailsalesBillList, R"({"limit":1,"filter":{"order_rule":"bill_code_up"}})", admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const std::string tag(a.extra().at("rpttag").as_string());
    // The drop comes after the first page, once the run exists, and before any page that would
    // read the side table.
    Exec("drop table kxrpt.r" + tag + "_tmp");
    const auto b = Post(RptRetailsalesBillList, R"({"limit":1,"offset":1,"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(b.errcode(), 0) << b.body;
    EXPECT_THAT(Rows(b, {"id", "quantity"}), ElementsAre("K2|1|[G2]"));
    // Asks for bill_code only, so the goods must be found without the side table and without id in
    // the output.
    const auto c = Post(RptRetailsalesBillList,
                        R"({"limit":1,"offset":2,"outfields":["bill_code"],"rpttag":")" + tag + R"("})", admin_);
    ASSERT_EQ(c.errcode(), 0) << c.body;
    EXPECT_THAT(Rows(c, {"bill_code"}), ElementsAre("K3|[G1]"));
    // The last page still drops the result table although its companion was already gone.
    EXPECT_FALSE(Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag).has_value());
}

TEST_F(RptRetailsalesBillTsql, GoodsWithoutIdAmongTheOutputFieldsAndFilters) {
    const auto a = Post(
        RptRetailsalesBillList,
        R"({"outfields":["bill_code","quantity"],"filter":{"keywords":"G1","order_rule":"bill_code_up"}})",
        admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // The keyword keeps the matching lines only; the goods are the bill's.
    EXPECT_THAT(Rows(a, {"bill_code", "quantity"}), ElementsAre("K1|2|[G1,G2]", "K3|1|[G1]"));
    EXPECT_FALSE(a.data().as_array()[0].as_object().contains("id"));
    // A filter with no match is an ordinary answer with a count of 0, not an error.
    const auto none = Post(RptRetailsalesBillList, R"({"filter":{"bill_code":"NOPE"}})", admin_);
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_FALSE(none.extra().contains("total"));
    // An empty object is a valid request without filters; the shop right alone leaves U2 with K3.
    const auto other = Post(RptRetailsalesBillList, "{}", other_);
    EXPECT_THAT(Rows(other, {"id"}), ElementsAre("K3|[G1]"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

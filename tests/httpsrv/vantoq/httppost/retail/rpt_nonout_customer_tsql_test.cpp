// Customers without purchases on the T-SQL engine: a posted delivery of type 1 or 2 in the period
// (the last day included) takes a customer out, unposted or other deliveries do not, goods filters
// count only deliveries of those goods, and the user's customer rights hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/retail/post_rpt_nonout_customer.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using testing::ElementsAre;

class RptNonoutCustomerTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"Delivery", "DeliveryGoods", "Customer", "Goods", "RightCust", "[Right]"},
                    {"ztuser", "rpttable"});
        Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'马克')");
        Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C3')");
        Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', N'甲', N'批发'), "
            "('C2', N'乙', N'批发'), ('C3', N'丙', N'自营'), ('C4', N'丁', N'批发'), ('C5', N'戊', N'批发')");
        Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, Brand) values ('G1', N'衬衫', 'B1'), ('G2', "
            "N'裤子', 'B2')");
        // C1 on the last day of March in the evening, C2 unposted, C4 a transfer (type 3), C5 in
        // February and of the other goods.
        Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
            "('D1', 'C1', '2024-03-31 18:30', 1, 1), ('D2', 'C2', '2024-03-10', 2, 0), "
            "('D3', 'C4', '2024-03-10', 3, 1), ('D4', 'C5', '2024-02-10', 2, 1), ('D5', 'C5', '2024-03-10', "
            "2, 1)");
        Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No) values ('D1-1', 'D1', "
            "'G1'), "
            "('D2-1', 'D2', 'G1'), ('D3-1', 'D3', 'G1'), ('D4-1', 'D4', 'G1'), ('D5-1', 'D5', 'G2')");
        admin_ = LogIn("U1");
        other_ = LogIn("U2");
    }
    static void Exec(const std::string& sql) { Db().Exec(sql); }
    static std::vector<std::string> Ids(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.at("id").as_string());
        return out;
    }
    std::string admin_, other_;
};

TEST_F(RptNonoutCustomerTsql, CustomersWithoutADeliveryInThePeriod) {
    const char* march = R"({"filter":{"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-31"}}})";
    const auto a = Post(RptNonoutCustomerList, march, admin_);
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_THAT(Ids(a), ElementsAre("C2", "C3", "C4"));
    EXPECT_EQ(a.extra().at("fixedLeftColumns"), 2);
    EXPECT_FALSE(a.extra().contains("total"));
    // Only deliveries of the chosen goods count.
    const auto g1 = Post(
        RptNonoutCustomerList,
        R"({"nocolumns":true,"filter":{"goodses":["G1"],"date_range":{"dtype":9,"start":"2024-03-01","end":"2024-03-31"}}})",
        admin_);
    EXPECT_THAT(Ids(g1), ElementsAre("C2", "C3", "C4", "C5"));
    EXPECT_EQ(g1.extra().at("allowSorting"), false);
    // No period: every posted delivery counts.
    EXPECT_THAT(Ids(Post(RptNonoutCustomerList, R"({"filter":{"date_range":{"dtype":10}}})", admin_)),
                ElementsAre("C2", "C3", "C4"));
    EXPECT_THAT(Ids(Post(RptNonoutCustomerList, march, other_)), ElementsAre("C3"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

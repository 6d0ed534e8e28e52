// Bill-line prices on the T-SQL engine over the stand-in ERP and the installer's option rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/post_goods_prices.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

class GoodsPricesTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        auto& db = Db();
        db.Exec("insert into dbo.Goods (Goods_No, UnitPrice, WholeSalePrice, buprice) values "
                "('G1', 100, 50, 80), ('G2', 90, 40, 70), ('G3', 30, 20, 0)");
        db.Exec("insert into dbo.Customer (Customer_ID) values ('C1')");
        db.Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted, [Type]) values "
                "('D1', 'C1', '2024-01-01', 1, 1), ('D2', 'C1', '2024-02-01', 1, 2), ('D3', 'C1', '2024-03-01', 0, 1)");
        db.Exec("insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, UnitPrice) values "
                "('L1', 'D1', 'G1', 55), ('L2', 'D2', 'G1', 65), ('L3', 'D2', 'G1', 60), ('L4', 'D3', 'G1', 1)");
        db.Exec("insert into dbo.options ([name], [data]) values ('PriceByQuantitySetting', '1')");
        db.Exec("insert into dbo.PriceByQuantitySetting (Goods_No, LowerLimit, UpperLimit, DiscountPrice) values "
                "('G3', 0, 10, 9), ('G3', 10, 0, 8)");
    }
    std::string Prices(const std::string& body) {
        const auto reply = Post(GoodsPrices, body);
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        return zucommon::util::ToJson(reply.data());
    }
    static inline bool filled_ = false;
};

TEST_F(GoodsPricesTsql, PricesBySourceAndPrecedence) {
    LogIn("U1");
    struct Case {
        const char* body;
        const char* want;
    };
    const Case cases[] = {
        // Other kinds: the goods' own column by mode or kind.
        {R"({"from":"purchase_inbound","detail":[{"goods_id":"G1","quantity":1}]})", R"([{"goods_id":"G1","price":50}])"},
        {R"({"from":"purchase_inbound","mode":" 补货 ","detail":[{"goods_id":"G1"}]})", R"([{"goods_id":"G1","price":80}])"},
        // Quantity breaks by band; a zero break price falls back to the goods' column.
        {R"({"from":"purchase_inbound","detail":[{"goods_id":"G3","quantity":5.7},{"goods_id":"G3","quantity":"12"}]})",
         R"([{"goods_id":"G3","price":9},{"goods_id":"G3","price":8}])"},
        // Outbound: the last posted bill's lowest line price; goods without history take the
        // customer's price (buprice by default).
        {R"({"from":"sale_outbound","customer_id":"C1","detail":[{"goods_id":"G1"},{"goods_id":"G2"}]})",
         R"([{"goods_id":"G1","price":60},{"goods_id":"G2","price":70}])"},
        // Returns with both options: the lowest outbound price wins.
        {R"({"from":"sale_inbound_return","customer_id":"C1","detail":[{"goods_id":"G1"}]})",
         R"([{"goods_id":"G1","price":55}])"},
        // No option rows for the company kinds: the customer's price only.
        {R"({"from":"company_sale_outbound","customer_id":"C1","detail":[{"goods_id":"G1"}]})",
         R"([{"goods_id":"G1","price":80}])"},
        {R"({"from":"sale_outbound","detail":[{"quantity":1}]})", R"([{"goods_id":null,"price":0}])"},
    };
    for (const Case& c : cases) EXPECT_EQ(Prices(c.body), c.want) << c.body;
    EXPECT_EQ(Post(GoodsPrices, R"({"from":"sale_outbound","detail":[]})").body, R"({"errcode":0})");
}

TEST_F(GoodsPricesTsql, WalkInCustomersAndAccountGroups) {
    LogIn("U1");
    // C2 and C3 are accounted to P; C3's later bill holds G1 and G2.
    Db().Exec("insert into dbo.Customer (Customer_ID, AccountCustomer_ID) values ('P', null), ('C2', 'P '), "
              "('C3', 'P') ");
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted, [Type]) values "
              "('D4', 'C3', '2024-05-01', 1, 1)");
    Db().Exec("insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, UnitPrice) values "
              "('L5', 'D4', 'G1', 44), ('L6', 'D4', 'G2', 33)");
    const std::string g1g2 = R"("detail":[{"goods_id":"G1"},{"goods_id":"G2"}]})";
    const std::string out_c2 = R"({"from":"sale_outbound","customer_id":"C2",)" + g1g2;
    const std::string out_c1 = R"({"from":"sale_outbound","customer_id":"C1",)" + g1g2;
    // Alone, C2 has no history.
    EXPECT_EQ(Prices(out_c2), R"([{"goods_id":"G1","price":80},{"goods_id":"G2","price":70}])");

    Configure([](auto& c) { c.custom.use_same_parent_customer_last_out_price = true; });
    // Over the account group: the group's latest bill. A customer without an account customer
    // keeps to its own bills.
    EXPECT_EQ(Prices(out_c2), R"([{"goods_id":"G1","price":44},{"goods_id":"G2","price":33}])");
    EXPECT_EQ(Prices(out_c1), R"([{"goods_id":"G1","price":60},{"goods_id":"G2","price":70}])");

    // A walk-in customer: no last outbound price, but the lowest one where its option is on.
    Configure([](auto& c) {
        c.custom.sanke_ids = {"C1"};
        c.custom.use_last_outprice = true;
    });
    EXPECT_EQ(Prices(out_c1), R"([{"goods_id":"G1","price":80},{"goods_id":"G2","price":70}])");
    EXPECT_EQ(Prices(R"({"from":"sale_inbound_return","customer_id":"C1",)" + g1g2),
              R"([{"goods_id":"G1","price":55},{"goods_id":"G2","price":70}])");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

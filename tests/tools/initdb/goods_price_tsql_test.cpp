// The goods-price functions and the batch tag-price update as the installer makes them, run on
// a T-SQL server over the stand-in ERP.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/dbutil/db.h"
#include "support/tsql_engine.h"

namespace tools::initdb {
namespace {

class GoodsPriceTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || filled_) return;
        filled_ = true;
        auto& db = Db();
        db.Exec("insert into dbo.Customer (Customer_ID, BalancePriceType) values "
                "('C2', N'吊牌价2'), ('C12', N'吊牌价12'), ('CN', null), ('CX', N'批发价')");
        db.Exec("insert into dbo.Goods (Goods_No, UnitPrice, DpPrice2, DpPrice12) values "
                "('G1', 100, 80, 60), ('G2', 50, null, 30)");
        // Posted bills of C2 (types 1 and 2), an earlier unposted one and a bill of another customer.
        db.Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, Posted, [Type]) values "
                "('D3', 'C2', '2024-03-01', 1, 2), ('D2', 'C2', '2024-03-01', 1, 1), "
                "('D1', 'C2', '2024-01-01', 0, 1), ('D9', 'CN', '2023-01-01', 1, 1)");
        db.Exec("insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, UnitPrice) values "
                "('L1', 'D1', 'G1', 11), ('L2', 'D2', 'G1', 22), ('L3', 'D3', 'G1', 33), ('L9', 'D9', 'G1', 99)");
    }

    static inline bool filled_ = false;

    std::string Scalar(const std::string& sql, const std::string& a) {
        return Db().QueryScalar(sql, a).value_or("<null>");
    }
};

TEST_F(GoodsPriceTsql, PriceColumnOfTheCustomersSettlementPriceType) {
    const std::string sql = "select vantoq.f_get_goods_unitprice_field_by_batch(?) text1";
    EXPECT_EQ(Scalar(sql, "C2"), "DpPrice2");
    EXPECT_EQ(Scalar(sql, "C12"), "DpPrice12");
    EXPECT_EQ(Scalar(sql, "CN"), "UnitPrice");  // no price type
    EXPECT_EQ(Scalar(sql, "CX"), "UnitPrice");  // a type that is no tag price
    EXPECT_EQ(Scalar(sql, "NOBODY"), "<null>");
}

TEST_F(GoodsPriceTsql, FirstPostedOutboundPriceByDateThenBillNumber) {
    auto price = [&](const char* goods, const char* customer) {
        return Db().QueryScalar("select vantoq.f_get_first_sale_outbound_goods_price(?, ?) text1", goods, customer)
            .value_or("<null>");
    };
    EXPECT_EQ(price("G1", "C2"), "22.00");  // D1 is not posted; D2 comes before D3 on the same day
    EXPECT_EQ(price("G1", "CN"), "99.00");
    EXPECT_EQ(price("G2", "C2"), "0.00");
    EXPECT_EQ(price("G1", "NOBODY"), "0.00");
}

TEST_F(GoodsPriceTsql, BatchUpdateWritesEachLinesTagPriceForItsCustomer) {
    auto& db = Db();
    db.Exec("create table ##goods_price_batch (n int, customer_code varchar(50), goods_no varchar(50), "
            "unit_price decimal(18, 2))");
    db.Exec("insert into ##goods_price_batch values (1, 'C2', 'G1', -1), (2, 'C2', 'G2', -1), (3, 'C12', 'G1', -1), "
            "(4, 'CN', 'G2', -1), (5, 'NOBODY', 'G1', -1), (6, 'C2', 'NOGOODS', -1)");
    db.Exec("exec vantoq.p_update_goods_unitprice_by_batch @table = ?, @price_field = ?, @customerid_field = ?, "
            "@goodsid_field = ?",
            "##goods_price_batch", "unit_price", "customer_code", "goods_no");
    const auto rows = db.Query("select n, unit_price from ##goods_price_batch order by n");
    db.Exec("drop table ##goods_price_batch");
    ASSERT_EQ(rows.size(), 6u);
    const char* want[] = {"80.00",   // C2 settles at 吊牌价2
                          "0.00",    // G2 has no 吊牌价2: 0
                          "60.00",   // C12 at 吊牌价12
                          "50.00",   // no price type: the tag price
                          "-1.00",   // unknown customer: kept
                          "-1.00"};  // unknown goods: kept
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Text("unit_price"), want[i]) << "row " << i + 1;
}

}  // namespace
}  // namespace tools::initdb

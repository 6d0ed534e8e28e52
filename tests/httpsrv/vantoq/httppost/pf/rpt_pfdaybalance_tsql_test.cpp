// The wholesale day balance through its handler on the T-SQL engine with the stand-in ERP: the
// three tables over a small month of posted bills and receipts, by calendar day; the walk-in
// customers; the warehouse filter and the user's warehouse rights; the ERP version's return lines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfdaybalance.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/cast.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;

// Customers C1 (加盟) and C2 (批发), the walk-ins S1 (批发) and S2 (自营), the own shop K1 (自营).
// U1 may use every warehouse, U2 only W1, U3 none.
// November: outbound D1 (C1, W1: 4 x 100 and 1 x 20.1), D2 (C2, W2, Type 2: 2 x 50.1), D3 (S1, W1,
// the last day in the evening: 1 x 60), D4 (K1: 5), D8 (S2: 2), transfer-out D7 (7); D5 never
// audited, D6 in December. Customer returns R1 (C2, W1: 1 x 50; 3 on the 635 lines), R2 (S1, W2:
// 1 x 30), R3 (K1: 2); R4 never audited. Purchase receipt P1 (10), purchase return PR1 (W2: 3).
// Receipts M1 and M2 (现金, 0.1 and 0.2 with trailing blanks), M3 (no method, 5); M4 never
// audited, M5 in December.
class RptPfDayBalanceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("820");
        WalkIns({"S1", "S2"});
        EmptyTables({"Customer", "RightWare", "Delivery", "DeliveryGoods", "PuReceipt", "PuReceiptGoods",
                     "PuReceiptSSGoods", "PuReturn", "PuReturnGoods", "Payment"},
                    {"ztuser"});
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0),('U3',0)");
        Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部'),('U2','W1')");
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,Mathod) values('C1','c1',N'加盟'),"
            "('C2','c2',N'批发'),('S1','s1',N'批发'),('S2','s2',N'自营'),('K1','k1',N'自营')");
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted) values"
            "('D1','C1','W1','2026-11-02',1,1),('D2','C2','W2','2026-11-03 15:00',2,1),"
            "('D3','S1','W1','2026-11-30 18:30',1,1),('D4','K1','W1','2026-11-05',1,1),"
            "('D5','C1','W1','2026-11-05',1,null),('D6','C1','W1','2026-12-01',1,1),"
            "('D7',null,'W1','2026-11-06',3,1),('D8','S2','W1','2026-11-07',1,1)");
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
            "('D1-1','D1','A',4,100),('D1-2','D1','B',1,20.1),('D2-1','D2','B',2,50.1),('D3-1','D3','A',1,60)"
            ","
            "('D4-1','D4','A',5,100),('D5-1','D5','A',9,100),('D6-1','D6','A',9,100),('D7-1','D7','A',7,100),"
            "('D8-1','D8','A',2,100)");
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Customer_ID,Warehouse_No,Receipt_Date,[Type],Posted) values"
            "('R1','C2','W1','2026-11-04',3,1),('R2','S1','W2','2026-11-08',3,1),"
            "('R3','K1','W1','2026-11-09',3,1),('R4','C1','W1','2026-11-10',3,0),"
            "('P1',null,'W1','2026-11-11',1,1)");
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PuReceiptID,Goods_No,Quantity,BalancePrice) "
            "values('R1-1','R1','B',1,50),('R2-1','R2','A',1,30),('R3-1','R3','A',2,10),('R4-1','R4','A',9,"
            "10)");
        Db().Exec(
            "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,Quantity,BalancePrice) values"
            "('R1-1','R1','B',3,50),('P1-1','P1','A',10,0)");
        Db().Exec(
            "insert into PuReturn(PuReturnID,Warehouse_No,Receipt_Date,Posted) values"
            "('PR1','W2','2026-11-12',1)");
        Db().Exec(
            "insert into PuReturnGoods(PuReturnGoodsID,PuReturnID,Goods_No,Quantity) "
            "values('PR1-1','PR1','A',3)");
        Db().Exec(
            "insert into Payment(Payment_No,Payment,Amount,Posted,Received_Date) values"
            "('M1',N'现金',0.1,1,'2026-11-02'),('M2',N'现金  ',0.2,1,'2026-11-30 20:00'),"
            "('M3',null,5,1,'2026-11-03'),('M4',N'微信',7,0,'2026-11-03'),('M5',N'微信',9,1,'2026-12-01')");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    void WalkIns(std::vector<std::string> ids) const {
        Configure([&](::common::config::Config& c) { c.custom.sanke_ids = ids; });
    }

    static std::string Cell(const Json& v) {
        return v.is_string() ? std::string(v.as_string()) : zucommon::util::CastString(v);
    }
    // Table `n`'s body rows as "label c q [a]", joined by "; ", the header left out.
    static std::string Table(const Answer& a, size_t n) {
        std::string out;
        const auto& rows = a.data().as_array().at(n).at("datas").as_array();
        for (size_t i = 1; i < rows.size(); ++i) {
            std::string line;
            for (const Json& cell : rows[i].at("datas").as_array())
                line += (&cell == rows[i].at("datas").as_array().begin() ? "" : " ") + Cell(cell);
            out += (out.empty() ? "" : "; ") + line;
        }
        return out;
    }
    static std::string Body(const std::string& filter_members = "") {
        return R"({"filter":{"date_range":{"dtype":9,"start":"2026-11-01","end":"2026-11-30"})" +
               filter_members + "}}";
    }
};

TEST_F(RptPfDayBalanceTsql, SalesTakingsAndBillsOfThePeriod) {
    const auto a = Post(RptPfDayBalanceList, Body());
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_TRUE(a.envelope.at("extra").is_null());
    ASSERT_EQ(a.data().as_array().size(), 3u);
    // The subtotals are exact: 520.3 - 50 as floating numbers would be 470.29999999999995.
    EXPECT_EQ(Table(a, 0),
              "批发出货 2 7 520.3; 批发退货 -1 -1 -50; 批发小计 1 6 470.3; 散客出货 1 1 60; "
              "散客退货 -1 -1 -30; 散客小计 0 0 30; 合计 1 6 500.3");
    // Trailing blanks and no method group apart; 0.1 + 0.2 is 0.3.
    EXPECT_EQ(Table(a, 1), " 1 5; 现金 2 0.3; 合计 3 5.3");
    // No transfer-in: no row of its own.
    EXPECT_EQ(Table(a, 2),
              "采购收货 1 10; 采购退货 1 3; 仓库调出 1 7; 销售出货 3 8; 销售退货 -2 -2; 自营出货 2 7; "
              "自营退货 -1 -2");

    // Without walk-in customers the wholesale rows take S1 too; S2 (自营) is in none of them.
    WalkIns({});
    EXPECT_EQ(Table(Post(RptPfDayBalanceList, Body()), 0),
              "批发出货 3 8 580.3; 批发退货 -2 -2 -80; 批发小计 1 6 500.3; 散客出货 0 0 0; "
              "散客退货 0 0 0; 散客小计 0 0 0; 合计 1 6 500.3");

    // The earlier ERP keeps its customer return lines elsewhere.
    dbutil::SetErpVersionForTest("635");
    EXPECT_THAT(Table(Post(RptPfDayBalanceList, Body()), 0), testing::HasSubstr("批发退货 -1 -3 -150"));
}

TEST_F(RptPfDayBalanceTsql, WarehousesOfTheFilterAndOfTheUserRights) {
    struct Case {
        const char* user;
        const char* filter;
        const char* sales;
        const char* bills;
    } cases[] = {
        {"U2", "",
         "批发出货 1 5 420.1; 批发退货 -1 -1 -50; 批发小计 0 4 370.1; 散客出货 1 1 60; 散客退货 0 0 0; "
         "散客小计 1 1 60; 合计 1 5 430.1",
         "采购收货 1 10; 仓库调出 1 7; 销售出货 2 6; 销售退货 -1 -1; 自营出货 2 7; 自营退货 -1 -2"},
        {"U1", R"(,"warehouses":["W2"])",
         "批发出货 1 2 100.2; 批发退货 0 0 0; 批发小计 1 2 100.2; 散客出货 0 0 0; 散客退货 -1 -1 -30; "
         "散客小计 -1 -1 -30; 合计 0 1 70.2",
         "采购退货 1 3; 销售出货 1 2; 销售退货 -1 -1"},
        {"U2", R"(,"warehouses":["W2"])",
         "批发出货 0 0 0; 批发退货 0 0 0; 批发小计 0 0 0; 散客出货 0 0 0; 散客退货 0 0 0; 散客小计 0 0 0; "
         "合计 0 0 0",
         ""},
        {"U3", "",
         "批发出货 0 0 0; 批发退货 0 0 0; 批发小计 0 0 0; 散客出货 0 0 0; 散客退货 0 0 0; 散客小计 0 0 0; "
         "合计 0 0 0",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + c.filter);
        LogIn(c.user);
        const auto a = Post(RptPfDayBalanceList, Body(c.filter));
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(Table(a, 0), c.sales);
        // Receipt bills name no warehouse.
        EXPECT_EQ(Table(a, 1), " 1 5; 现金 2 0.3; 合计 3 5.3");
        EXPECT_EQ(Table(a, 2), c.bills);
    }
}

TEST_F(RptPfDayBalanceTsql, PeriodsAndFailures) {
    // Without a period (no filter, no dtype, a dtype outside the types) every posted bill counts.
    for (const char* body :
         {R"({})", R"({"filter":{"date_range":{}}})", R"({"filter":{"date_range":{"dtype":99}}})"}) {
        SCOPED_TRACE(body);
        const auto a = Post(RptPfDayBalanceList, body);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_THAT(Table(a, 0), testing::StartsWith("批发出货 3 16 1420.3;"));
        EXPECT_EQ(Table(a, 1), " 1 5; 微信 1 9; 现金 2 0.3; 合计 4 14.3");
    }
    // One day: bills of the day count whatever their time.
    EXPECT_EQ(Table(Post(RptPfDayBalanceList,
                         R"({"filter":{"date_range":{"dtype":9,"start":"2026-11-30","end":"2026-11-30"}}})"),
                    0),
              "批发出货 0 0 0; 批发退货 0 0 0; 批发小计 0 0 0; 散客出货 1 1 60; 散客退货 0 0 0; "
              "散客小计 1 1 60; 合计 1 1 60");
    // A period without bills, whole.
    EXPECT_EQ(
        Post(RptPfDayBalanceList,
             R"({"filter":{"date_range":{"dtype":9,"start":"2025-01-01","end":"2025-01-31"}}})")
            .body,
        R"({"data":[{"datas":[{"bgColor":"tableh","datas":["销售类型","单数","数量","金额"]},)"
        R"({"datas":["批发出货",0,0,0],"textAligns":["center","center","right","right"]},)"
        R"({"datas":["批发退货",0,0,0],"textAligns":["center","center","right","right"]},)"
        R"({"bgColor":"tableh","datas":["批发小计",0,0,0],"textAligns":["center","center","right","right"]},)"
        R"({"datas":["散客出货",0,0,0],"textAligns":["center","center","right","right"]},)"
        R"({"datas":["散客退货",0,0,0],"textAligns":["center","center","right","right"]},)"
        R"({"bgColor":"tableh","datas":["散客小计",0,0,0],"textAligns":["center","center","right","right"]},)"
        R"({"bgColor":"tableh","datas":["合计",0,0,0],"textAligns":["center","center","right","right"]}]},)"
        R"({"datas":[{"datas":["收款方式","单数","金额"],"textAligns":["center","center","center"]},)"
        R"({"datas":["合计",0,0],"textAligns":["center","center","right"]}]},)"
        R"({"datas":[{"bgColor":"tableh","datas":["单据类型","单数","数量"],"textAligns":["center","center","center"]}]}],)"
        R"("errcode":0,"extra":null})");

    // A warehouse named twice, also in another letter case or with a trailing blank, is one
    // warehouse: the day of W1.
    const auto once = Post(RptPfDayBalanceList, Body(R"(,"warehouses":["W1"])"));
    ASSERT_EQ(once.errcode(), 0) << once.body;
    for (const char* twice : {R"(["W1","W1"])", R"(["W1","w1"])", R"(["W1","W1 "])"})
        EXPECT_EQ(Post(RptPfDayBalanceList, Body(std::string(R"(,"warehouses":)") + twice)).body, once.body)
            << twice;
    EXPECT_EQ(Post(RptPfDayBalanceList, R"({"filter":[1]})").errcode(), 400);
    // An empty object names no warehouses: the day of every warehouse the user may see.
    EXPECT_EQ(Post(RptPfDayBalanceList, Body(R"(,"warehouses":{})")).body, Post(RptPfDayBalanceList, Body("")).body);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf

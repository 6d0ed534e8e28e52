// The batch purchase return on the T-SQL engine with the stand-in ERP: the split by supplier and
// sign, the numbering, the refusals, and that a failing batch leaves nothing behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/purchase/post_purchase_return_batch.h"
#include "support/bill_tables.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = common::dbutil;

// Goods A and D of supplier V1, B of V2, C of V3, X of none; the largest return number is 41.
class PurchaseReturnBatchTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        EmptyTables({"DictSize", "DictColor", "Goods", "Supply", "Warehouse", "HStock", "options", "[Right]", "PuReturn",
                     "PuReturnGoods", "PuReturnDetail", "Pureceipt", "PureceiptGoods", "PuReceiptDetail"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail"});
        Db().Exec(
            "insert into DictSize(Size_Class,[size],FieldName) values('C2','M1','S1'),('C2','M2','S2')");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红'),('BLUE',N'蓝')");
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,Supply_No) values('A','a','C2','V1'),"
            "('D','d','C2','V1'),('B','b','C2','V2'),('C','c','C2','V3'),('X','x','C2',null)");
        testsupport::GiveGoodsEveryColour(Db());
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('V1','1'),('V2','2'),('V3','3')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        Db().Exec("insert into PuReturn(PuReturnID,Supply_No,Posted) values('Q000000041','V9',1)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // The rows of a query, "a|b;" each.
    static std::string Rows(const std::string& sql) {
        std::string out;
        for (const auto& row : Db().Query(sql)) {
            for (size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + std::string(row.Get(i).value_or("(null)"));
            out += ";";
        }
        return out;
    }
    static std::string Body(const std::string& data) { return R"({"fields":[],"data":{)" + data + "}}"; }
    static std::string Line(const std::string& goods, const std::string& cells, const std::string& more = "",
                            int price = 10) {
        return R"({"goods_id":")" + goods + R"(","price":)" + std::to_string(price) + more +
               R"(,"detail":[)" + cells + "]}";
    }
    static std::string Cell(const std::string& color, const std::string& size, int qty) {
        return R"({"color_id":")" + color + R"(","size_id":")" + size + R"(","quantity":)" +
               std::to_string(qty) + "}";
    }
    static std::string Written() {
        return Scalar("select count(*) from PuReturn") + "/" + Scalar("select count(*) from PuReturnGoods") +
               "/" + Scalar("select count(*) from PuReturnDetail") + "/" +
               Scalar("select count(*) from Pureceipt") + "/" +
               Scalar("select count(*) from PureceiptGoods") + "/" +
               Scalar("select count(*) from PuReceiptDetail");
    }
};

TEST_F(PurchaseReturnBatchTsql, SplitsBySupplierAndSign) {
    const std::string detail = "[" + Line("C", Cell("RED", "M1", 1)) + "," +
                               Line("A", Cell("RED", "M1", 2) + "," + Cell("BLUE", "M2", 1)) + "," +
                               Line("D", Cell("RED", "M1", 1)) + "," + Line("B", Cell("RED", "M2", 2)) + "," +
                               Line("A", Cell("RED", "M2", -3), R"(,"remark":"back")") + "]";
    const auto a = Post(PurchaseReturnBatchAdd,
                        Body(R"("warehouse_id":"W1","bill_date":"2030-05-02 10:00","detail":)" + detail));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(a.body, R"({"data":{},"errcode":0})");
    // Returns numbered after 41 in supplier order; the negative line is V1's receipt, the first.
    EXPECT_EQ(
        Rows("select PuReturnID,rtrim(Supply_No),Warehouse_No,convert(char(10),Receipt_Date,120),Operator,"
             "cast(isnull(Posted,0) as int) from PuReturn where PuReturnID<>'Q000000041' order by 1"),
        "Q000000042|V1|W1|2030-05-02|U1|0;Q000000043|V2|W1|2030-05-02|U1|0;"
        "Q000000044|V3|W1|2030-05-02|U1|0;");
    EXPECT_EQ(
        Rows("select PuReturnGoodsID,Goods_No,Quantity,cast(UnitPrice as int) from PuReturnGoods order by 1"),
        "Q00000004200001|A|3|10;Q00000004200002|D|1|10;Q00000004300001|B|2|10;Q00000004400001|C|1|10;");
    EXPECT_EQ(Rows("select PuReturnGoodsID,ColorID,S1,S2 from PuReturnDetail where PuReturnGoodsID like "
                   "'Q00000004200001' order by 2"),
              "Q00000004200001|BLUE|0|1;Q00000004200001|RED|2|0;");
    EXPECT_EQ(Rows("select PureceiptID,rtrim(Supply_No),[Type] from Pureceipt"), "U000000001|V1|1;");
    EXPECT_EQ(Rows("select PureceiptGoodsID,Goods_No,Quantity,Explain from PureceiptGoods"),
              "U00000000100001|A|3|back;");
    EXPECT_EQ(Rows("select ColorID,S1,S2 from PuReceiptDetail"), "RED|0|3;");
}

TEST_F(PurchaseReturnBatchTsql, TwoPricesOfOneGoodsAreTwoRowsAndAnEmptyDateIsToday) {
    const std::string detail =
        "[" + Line("A", Cell("RED", "M1", 2)) + "," + Line("A", Cell("RED", "M1", 1), "", 12) + "]";
    const auto a = Post(PurchaseReturnBatchAdd, Body(R"("warehouse_id":"W1","detail":)" + detail));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    EXPECT_EQ(Rows("select PuReturnGoodsID,Quantity,cast(UnitPrice as int) from PuReturnGoods order by 1"),
              "Q00000004200001|2|10;Q00000004200002|1|12;");
    EXPECT_EQ(Rows("select PuReturnGoodsID,S1 from PuReturnDetail order by 1"),
              "Q00000004200001|2;Q00000004200002|1;");
    EXPECT_EQ(Scalar("select count(*) from PuReturn where convert(char(10),Receipt_Date,120)="
                     "convert(char(10),getdate(),120)"),
              "1");
}

TEST_F(PurchaseReturnBatchTsql, RefusalsWriteNothing) {
    Db().Exec("insert into HStock(Warehouse_No,StockDate) values('W1','2030-05-01')");
    const std::string lines = R"("detail":[)" + Line("A", Cell("RED", "M1", 1)) + "]";
    struct Case {
        std::string user, data, errmsg;
    };
    const Case cases[] = {
        {"U1", R"("warehouse_id":"","bill_date":"2030-05-02",)" + lines, "退货仓库不能为空"},
        {"U1", R"("warehouse_id":"W1","bill_date":"2030-05-02","detail":[])", "退货明细不能为空"},
        {"U1", R"("warehouse_id":"W1","bill_date":"2030-2-30",)" + lines, "无效的日期格式: bill_date"},
        {"U2", R"("warehouse_id":"W1","bill_date":"2030-05-02",)" + lines, "没有新增权限"},
        {"U1", R"("warehouse_id":"W9","bill_date":"2030-05-02",)" + lines, "仓库[W9]不存在"},
        {"U1", R"("warehouse_id":"W1","bill_date":"2030-05-01",)" + lines,
         "在2030-05-01存在库存结存，此日期之前的单据不能保存"},
        // One goods without a supplier refuses the others' bills too.
        {"U1",
         R"("warehouse_id":"W1","bill_date":"2030-05-02","detail":[)" + Line("B", Cell("RED", "M1", 1)) +
             "," + Line("X", Cell("RED", "M1", 1)) + "," + Line("A", Cell("RED", "M1", -1)) + "]",
         "货品X没有设置供应商"},
    };
    for (const Case& c : cases) {
        LogIn(c.user);
        const auto a = Post(PurchaseReturnBatchAdd, Body(c.data));
        // A value that does not read is the request's fault (400); the others the bill's (500).
        EXPECT_EQ(a.errcode(), c.errmsg.starts_with("无效的") ? 400 : 500) << c.data;
        EXPECT_EQ(a.errmsg(), c.errmsg) << c.data;
        EXPECT_EQ(Written(), "1/0/0/0/0/0") << c.data;
    }
}

TEST_F(PurchaseReturnBatchTsql, AFailureHalfwayLeavesNoBillAndTheNextBatchSaves) {
    // A stray receipt line under the number the receipt will get: its goods row clashes after the
    // return was written.
    Db().Exec(
        "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,Quantity) values"
        "('U00000000100001','U000000001','A',1)");
    const std::string body =
        Body(R"("warehouse_id":"W1","bill_date":"2030-05-02","detail":[)" + Line("A", Cell("RED", "M1", 2)) +
             "," + Line("A", Cell("RED", "M2", -1)) + "]");
    EXPECT_EQ(Post(PurchaseReturnBatchAdd, body).errcode(), 500);
    EXPECT_EQ(Written(), "1/0/0/0/1/0");
    Db().Exec("delete from PureceiptGoods");
    ASSERT_EQ(Post(PurchaseReturnBatchAdd, body).errcode(), 0);
    EXPECT_EQ(Written(), "2/1/1/1/1/1");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase

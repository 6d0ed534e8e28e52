// The wholesale line reports and the distribution tracking through their handlers and procedures on
// the T-SQL engine with the stand-in ERP: the rows of seeded outbound, return, distribution and
// sorting bills with sizes and tag prices, the data rights, the money trim, the paging and the
// procedure contract.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute_track.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_outbound.h"
#include "support/bill_run_pages.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = common::dbutil;
using ::common::dbutil::Value;
using zucommon::util::Json;

// Goods A (tag 200, brand BR) and B (tag 100, brand BR2) in the size class M1..M3; customers C1 and
// C2, warehouses W1 and W2. Outbound D1 (C1/W1, audited, 补货, from S1: A 2+3 at 50), D2 (C2/W2,
// never audited, from S1: B 1 at 30), D3 a warehouse transfer-out of S1 (A 7), D4 (C1/W1, audited,
// from S1: A 1 at 50), D5 (C1/W1, audited, no distribution: A 2 at 50). Distribution S1 (C1/W1,
// audited, 补货: A 4+3 at 50) and S2 (C2/W2, not audited, 铺货: B 2 at 30). Customer return R1
// (Type 3: A at 40, one size on the 635 lines, 2+2 on the other) and receipt R2 (Type 1).
class SaleLineReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("820");
        EmptyTables({"DictSize",       "DictColor",       "GoodsColor",       "Goods",
                     "Customer",       "Warehouse",       "RightCust",        "RightWare",
                     "RightBrand",     "Delivery",        "DeliveryGoods",    "DeliveryDetail",
                     "Sorting",        "SortingGoods",    "SortingDetail",    "PuReceipt",
                     "PuReceiptGoods", "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail",
                     "[Right]"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,Brand) "
            "values('A',N'衬衫','C3',200,'BR'),"
            "('B',N'裤子','C3',100,'BR2')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('B','RED')");
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) "
            "values('C1',N'一号客户',N'一号',N'加盟'),"
            "('C2',N'二号客户',N'二号',N'批发')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓'),('W2',N'分仓')");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部'),('U2','C1')");
        Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部'),('U2','W1')");
        Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部'),('U2',N'全部')");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec(
            "insert into "
            "Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted,[Mode],SortingID,"
            "OrderID) values('D1','C1','W1','2030-05-02',1,1,N'补货','S1','O1'),"
            "('D2','C2','W2','2030-05-03',2,null,N'期货','S1',null),('D3','C1','W1','2030-05-02',3,1,null,'"
            "S1',null),"
            "('D4','C1','W1','2030-06-20',1,1,N'补货','S1',null),('D5','C1','W1','2030-05-04',1,1,N'铺货',"
            "null,null)");
        Db().Exec(
            "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,UnitPrice) "
            "values('D1-1','D1','A',50),"
            "('D2-1','D2','B',30),('D3-1','D3','A',50),('D4-1','D4','A',50),('D5-1','D5','A',50)");
        Db().Exec(
            "insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S2) "
            "values('D1-1','RED',2,3),('D2-1','RED',1,0),"
            "('D3-1','RED',7,0),('D4-1','RED',1,0),('D5-1','RED',2,0)");
        Db().Exec(
            "insert into Sorting(SortingID,Customer_ID,Warehouse_No,Sorting_Date,Posted,[Type]) values"
            "('S1','C1','W1','2030-05-01',1,N'补货'),('S2','C2','W2','2030-05-01',0,N'铺货')");
        Db().Exec(
            "insert into SortingGoods(SortingGoodsID,SortingID,Goods_No,UnitPrice) "
            "values('S1-1','S1','A',50),"
            "('S2-1','S2','B',30)");
        Db().Exec(
            "insert into SortingDetail(SortingGoodsID,ColorID,S1,S2) "
            "values('S1-1','RED',4,3),('S2-1','RED',2,0)");
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Customer_ID,Warehouse_No,Receipt_Date,[Type],Posted,PriceType,"
            "DealereturnID) "
            "values('R1','C1','W1','2030-05-05',3,1,N'补货','DR1'),('R2','C1','W1','2030-05-05',1,1,"
            "null,null)");
        Db().Exec(
            "insert into PuReceiptGoods(PuReceiptGoodsID,PuReceiptID,Goods_No,BalancePrice) "
            "values('R1-1','R1','A',40),"
            "('R2-1','R2','A',40)");
        Db().Exec(
            "insert into PuReceiptDetail(PuReceiptGoodsID,ColorID,S1) "
            "values('R1-1','RED',1),('R2-1','RED',9)");
        Db().Exec(
            "insert into PuReceiptSSGoods(PuReceiptSSGoodsID,PuReceiptID,Goods_No,BalancePrice) values"
            "('R1-1','R1','A',40),('R2-1','R2','A',40)");
        Db().Exec(
            "insert into PuReceiptSSDetail(PuReceiptSSGoodsID,ColorID,S1,S2) values('R1-1','RED',2,2),"
            "('R2-1','RED',9,0)");
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // "<key>:<figure>;" of each row, in page order.
    static std::string Rows(const Answer& a, const char* key, const char* figure) {
        std::string out;
        for (const Json& row : a.data().as_array()) {
            const Json& k = row.at(key);
            out += (k.is_string() ? std::string(k.as_string()) : zucommon::util::CastString(k)) + ":" +
                   zucommon::util::CastString(row.at(figure)) + ";";
        }
        return out;
    }
    static std::string Body(const std::string& outitems, const std::string& filter = "{}") {
        return R"({"limit":-1,"filter":)" + filter + R"(,"extra":{"outitems":[)" + outitems + "]}}";
    }
};

TEST_F(SaleLineReportsTsql, OutboundLinesBySizeWithTagPricesAndTheUsersRights) {
    const auto a =
        Post(RptSaleOutboundList, Body(R"("bill_code","outbound_mode","size","quantity","unit_price")"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Sale outbound bills only (no D3); every size of the class; A at its tag price 200.
    EXPECT_EQ(Rows(a, "bill_code", "quantity"),
              "D1:2;D1:3;D1:0;D2:1;D2:0;D2:0;D4:1;D4:0;D4:0;D5:2;D5:0;D5:0;");
    EXPECT_EQ(a.data().as_array()[0].at("outbound_mode"), Json("补货"));
    EXPECT_EQ(zucommon::util::TryCastFloat64(a.data().as_array()[0].at("unit_price")).value_or(-1), 200);
    EXPECT_EQ(a.extra().at("total").at("quantity"), 9);
    EXPECT_EQ(a.extra().at("total").at("rptcount"), 12);
    EXPECT_EQ(a.extra().at("detail_page"), Json("/client_sale_outbound_detail"));
    // Only figures: one row; a bill never audited counts as not audited.
    const auto grand = Post(RptSaleOutboundList, Body(R"("quantity","amount")"));
    ASSERT_EQ(grand.data().as_array().size(), 1u) << grand.body;
    EXPECT_EQ(zucommon::util::TryCastFloat64(grand.data().as_array()[0].at("amount")).value_or(-1), 430);
    // Only figures without lines: no row, not one of nulls.
    const auto none = Post(RptSaleOutboundList, Body(R"("quantity","amount")", R"({"bill_code":"NONE"})"));
    ASSERT_EQ(none.errcode(), 0) << none.body;
    EXPECT_EQ(none.extra().at("rptcount"), 0);
    EXPECT_TRUE(none.data().as_array().empty()) << none.body;
    EXPECT_EQ(Rows(Post(RptSaleOutboundList, Body(R"("bill_code","quantity")", R"({"state":0})")),
                   "bill_code", "quantity"),
              "D2:1;");
    EXPECT_EQ(
        Rows(Post(RptSaleOutboundList, Body(R"("bill_code","quantity")", R"({"outbound_modes":["铺货"]})")),
             "bill_code", "quantity"),
        "D5:2;");
    // U2 sees customer C1 in warehouse W1 only, and no money without the amount right.
    LogIn("U2");
    const auto u2 =
        Post(RptSaleOutboundList, Body(R"("bill_code","price","quantity","amount","unit_amount")"));
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_EQ(Rows(u2, "bill_code", "quantity"), "D1:5;D4:1;D5:2;");
    EXPECT_FALSE(u2.data().as_array()[0].as_object().contains("price"));
    EXPECT_FALSE(u2.extra().at("total").as_object().contains("amount"));
    EXPECT_FALSE(u2.extra().contains("detail_page"));
}

// The days of a line are the calendar day of each time, as "yyyy-mm-dd", whatever its time of day.
TEST_F(SaleLineReportsTsql, DaysReadAsTheCalendarDay) {
    Db().Exec(
        "update Delivery set Delivery_Date='2030-05-02 23:59:59.997',Input_Date='2030-04-30 08:30',"
        "PostedDate='2030-05-03 00:00:01' where DeliveryID='D1'");
    const auto a = Post(RptSaleOutboundList, Body(R"("bill_code","bill_date","created_at","audited_at","quantity")",
                                                  R"({"bill_code":"D1"})"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    ASSERT_EQ(a.data().as_array().size(), 1u) << a.body;
    const Json& row = a.data().as_array()[0];
    EXPECT_EQ(row.at("bill_date"), Json("2030-05-02"));
    EXPECT_EQ(row.at("created_at"), Json("2030-04-30"));
    EXPECT_EQ(row.at("audited_at"), Json("2030-05-03"));
}

TEST_F(SaleLineReportsTsql, PagesReadTheRunAndTheLastPageDropsIt) {
    const auto first =
        Post(RptSaleOutboundList, R"({"limit":2,"extra":{"outitems":["bill_code","quantity"]}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(Rows(first, "bill_code", "quantity"), "D1:5;D2:1;");
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto second = Post(RptSaleOutboundList, R"({"limit":2,"offset":2,"rpttag":")" + tag +
                                                      R"(","extra":{"outitems":["bill_code","quantity"]}})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(Rows(second, "bill_code", "quantity"), "D4:1;D5:2;");
    EXPECT_FALSE(second.extra().contains("total"));
    EXPECT_FALSE(second.extra().contains("showSn"));
    EXPECT_EQ(Db().QueryScalar("select count(*) from sys.tables where name = ?", "r" + tag).value_or(""),
              "0");
    // Another user's run is not read.
    const auto again =
        Post(RptSaleOutboundList, R"({"limit":2,"extra":{"outitems":["bill_code","quantity"]}})");
    const std::string other(again.extra().at("rpttag").as_string());
    LogIn("U2");
    const auto stolen = Post(RptSaleOutboundList, R"({"limit":2,"offset":2,"rpttag":")" + other + R"("})");
    EXPECT_EQ(stolen.errmsg(), "报表数据不存在或已过期，请重新查询");
    EXPECT_EQ(Post(RptSaleOutboundList, R"({"rpttag":"x';drop"})").errmsg(), "Rpttag不能包含特殊字符");
}

TEST_F(SaleLineReportsTsql, CustomerReturnsReadTheLinesOfTheErpGeneration) {
    const std::string body = Body(R"("bill_code","return_code","outbound_mode","quantity","amount")");
    const auto other = Post(RptSaleInboundReturnList, body);
    ASSERT_EQ(other.errcode(), 0) << other.body;
    EXPECT_EQ(Rows(other, "bill_code", "quantity"), "R1:4;");
    EXPECT_EQ(other.data().as_array()[0].at("return_code"), Json("DR1"));
    EXPECT_EQ(zucommon::util::TryCastFloat64(other.data().as_array()[0].at("amount")).value_or(-1), 160);
    dbutil::SetErpVersionForTest("635");
    EXPECT_EQ(Rows(Post(RptSaleInboundReturnList, body), "bill_code", "quantity"), "R1:1;");
}

TEST_F(SaleLineReportsTsql, DistributionLinesCountOnceWhateverTheOutboundBills) {
    const auto a = Post(RptSaleDistributeList,
                        Body(R"("bill_code","outbound_code","outbound_mode","finished","quantity")"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // S1 is named by four outbound bills; its lines still count once.
    EXPECT_EQ(Rows(a, "bill_code", "quantity"), "S1:7;S2:2;");
    EXPECT_EQ(a.data().as_array()[0].at("outbound_code"), Json("D1"));
    EXPECT_EQ(a.data().as_array()[1].at("outbound_mode"), Json("铺货"));
    EXPECT_EQ(Rows(Post(RptSaleDistributeList, Body(R"("bill_code","quantity")", R"({"finished":0})")),
                   "bill_code", "quantity"),
              "S1:7;S2:2;");
    EXPECT_EQ(Rows(Post(RptSaleDistributeList, Body(R"("bill_code","quantity")", R"({"state":0})")),
                   "bill_code", "quantity"),
              "S2:2;");
    EXPECT_EQ(
        Rows(Post(RptSaleDistributeList, Body(R"("bill_code","quantity")", R"({"outbound_code":"D4"})")),
             "bill_code", "quantity"),
        "S1:7;");
}

// With every column (no choice of columns) each size line of a bill, goods and colour is a row of
// its own, with the names of its bill, customer, goods and colour, in the order of the columns.
TEST_F(SaleLineReportsTsql, EveryColumnGivesOneRowPerSizeLine) {
    struct Case {
        decltype(&RptSaleOutboundList) list;
        const char* rows;
        const char* figure_column;
        const char* figure;
    };
    const Case cases[] = {
        {RptSaleOutboundList, "D1:2;D1:3;D1:0;D2:1;D2:0;D2:0;D4:1;D4:0;D4:0;D5:2;D5:0;D5:0;", "dist_code", "S1"},
        {RptSaleDistributeList, "S1:4;S1:3;S1:0;S2:2;S2:0;S2:0;", "outbound_code", "D1"},
        {RptSaleInboundReturnList, "R1:2;R1:2;R1:0;", "return_code", "DR1"},
    };
    for (const Case& c : cases) {
        const auto a = Post(c.list, R"({"limit":-1,"filter":{}})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(Rows(a, "bill_code", "quantity"), c.rows);
        const Json& row = a.data().as_array()[0];
        EXPECT_EQ(row.at(c.figure_column), Json(c.figure)) << a.body;
        EXPECT_EQ(row.at("customer_abbrev"), Json("一号"));
        EXPECT_EQ(row.at("warehouse_name"), Json("总仓"));
        EXPECT_EQ(row.at("goods_name"), Json("衬衫"));
        EXPECT_EQ(row.at("color_name"), Json("红"));
        EXPECT_EQ(row.at("size"), Json("M1"));
    }
}

// A second goods line of D1 with the same goods, price and colour adds to the first, size by size,
// whatever the chosen columns and the order; an order by some columns, either way, ranks the rows
// as those columns do; a user without every brand sees the lines of his brands only.
TEST_F(SaleLineReportsTsql, LinesAddUpAndSortByTheChosenOrder) {
    Db().Exec("insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,UnitPrice) values('D1-2','D1','A',50)");
    Db().Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S3) values('D1-2','RED',1,4)");
    struct Case {
        const char* fields;
        const char* orderby;
        const char* key;
        const char* rows;  // key:size:quantity; or, without a size, key:quantity;
    };
    const Case cases[] = {
        {"", "", "bill_code",
         "D1:M1:3;D1:M2:3;D1:M3:4;D2:M1:1;D2:M2:0;D2:M3:0;D4:M1:1;D4:M2:0;D4:M3:0;D5:M1:2;D5:M2:0;D5:M3:0;"},
        {R"(a."bill_code",a."size",a."quantity")", R"(a."quantity" desc,a."bill_code",a."size" desc)", "bill_code",
         "D1:M3:4;D1:M2:3;D1:M1:3;D5:M1:2;D2:M1:1;D4:M1:1;D2:M3:0;D2:M2:0;D4:M3:0;D4:M2:0;D5:M3:0;D5:M2:0;"},
        // 一号 (C1) sorts after 二号 (C2) under the database's collation.
        {R"(a."customer_abbrev",a."bill_code",a."goods_name",a."quantity")",
         R"(a."customer_abbrev" desc,a."goods_name",a."bill_code" desc)", "bill_code", "D5:2;D4:1;D1:10;D2:1;"},
        {R"(a."bill_date",a."quantity")", "", "bill_date", "2030-05-02:10;2030-05-03:1;2030-05-04:2;2030-06-20:1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orderby);
        const auto rows = Db().Query("exec " + App("p_rpt_sale_outbound_list") +
                                         " @userid = 'U1', @rpttag = 'sorted', @reset = 1, @limit = -1,"
                                         " @rawoutfields = ?, @orderby = ?",
                                     {Value(c.fields), Value(c.orderby)});
        std::string got;
        for (size_t i = 0; i < rows.size(); ++i)
            got += rows[i].Text(c.key) + ":" + (rows.FindColumn("size") >= 0 ? rows[i].Text("size") + ":" : "") +
                   std::to_string(rows[i].Int("quantity")) + ";";
        EXPECT_EQ(got, c.rows);
    }
    Db().Exec("drop table kxrpt.rsorted");
    Db().Exec("update RightBrand set Brand='BR2' where UserNo='U1'");
    EXPECT_EQ(Rows(Post(RptSaleOutboundList, R"({"limit":-1,"filter":{}})"), "bill_code", "quantity"),
              "D2:1;D2:0;D2:0;");
}

// In the default order a run keeps its names apart and each page names its own rows. Every
// page, at every page size, equals the rows of the whole result numbered at once (the same order
// sent as the client's own, which numbers every row when the run is made), with the same count and
// totals, for a user with 全部 and for one with rows of his own, for each of the three reports; the
// last page drops the run with its side tables.
TEST_F(SaleLineReportsTsql, APageBeforeTheCountIsWrittenCountsTheRowsOfARunKeptByBill) {
    // The first page writes the run's count in the background; until it lands a further page
    // counts the run itself. Four bills, twelve rows: counted by its bills, the sixth row's page
    // would look like the last one and drop the run.
    const auto first = Post(RptSaleOutboundList, R"({"limit":1,"filter":{}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    const std::string tag(first.extra().at("rpttag").as_string());
    ASSERT_TRUE(Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag + "_tmp1"));
    const Json count = first.extra().at("rptcount");
    ASSERT_EQ(count, Json(12));
    Db().Exec("update " + App("rpttable") + " set rptcount = 0 where id = ?", tag);
    const auto page = Post(RptSaleOutboundList, R"({"limit":1,"offset":5,"rpttag":")" + tag + R"(","filter":{}})");
    ASSERT_EQ(page.errcode(), 0) << page.body;
    EXPECT_EQ(page.extra().at("rptcount"), count);
    EXPECT_EQ(page.data().as_array().size(), 1u);
    EXPECT_TRUE(Db().QueryScalar("select object_id(?, 'U')", "kxrpt.r" + tag));
}

TEST_F(SaleLineReportsTsql, RunsOfTheDefaultOrderPageAsTheWholeResult) {
    // Twelve more bills of each kind of one to three lines: both goods, two colours, prices with cents.
    Db().Exec("insert into DictColor(ColorID,Color) values('BLU',N'蓝')");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','BLU'),('B','BLU')");
    for (int b = 1; b <= 12; ++b) {
        const std::string n = (b < 10 ? "0" : "") + std::to_string(b);
        const std::string customer = b % 3 == 0 ? "C2" : "C1", warehouse = b % 4 == 0 ? "W2" : "W1";
        const std::string day = "2030-05-" + n;
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted,[Mode]) "
            "values(?,?,?,?,1,?,N'补货')",
            "E" + n, customer, warehouse, day, b % 2);
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Customer_ID,Warehouse_No,Receipt_Date,[Type],Posted) "
            "values(?,?,?,?,3,1)",
            "Q" + n, customer, warehouse, day);
        Db().Exec(
            "insert into Sorting(SortingID,Customer_ID,Warehouse_No,Sorting_Date,Posted,[Type]) "
            "values(?,?,?,?,1,N'补货')",
            "T" + n, customer, warehouse, day);
        for (int l = 1; l <= 1 + b % 3; ++l) {
            const std::string line = n + "-" + std::to_string(l), goods = l % 2 ? "A" : "B";
            const std::string color = (b + l) % 2 ? "RED" : "BLU", price = std::to_string(10 + b) + ".25";
            for (const auto& [bill, goods_table, detail_table, key, price_column] :
                 {std::tuple{"E", "DeliveryGoods", "DeliveryDetail", "DeliveryGoodsID,DeliveryID",
                             "UnitPrice"},
                  std::tuple{"Q", "PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID,PuReceiptID",
                             "BalancePrice"},
                  std::tuple{"T", "SortingGoods", "SortingDetail", "SortingGoodsID,SortingID",
                             "UnitPrice"}}) {
                const std::string k(key);
                Db().Exec(std::string("insert into ") + goods_table + "(" + k + ",Goods_No," + price_column +
                              ") values(?,?,?,?)",
                          bill + line, bill + n, goods, price);
                Db().Exec(std::string("insert into ") + detail_table + "(" + k.substr(0, k.find(',')) +
                              ",ColorID,S1,S2,S3) values(?,?,?,?,?)",
                          bill + line, color, b, l, (b * l) % 5);
            }
        }
    }
    // U3 may see every column, but only customer C1, warehouse W1 and brand BR.
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U3','C1')");
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U3','W1')");
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U3','BR')");
    Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U3',1)");
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U3','Own',1)");

    for (const auto list : {RptSaleOutboundList, RptSaleInboundReturnList, RptSaleDistributeList}) {
        for (const char* user : {"U1", "U3"}) {
            SCOPED_TRACE(user);
            LogIn(user);
            // One row a page, where each page cuts a bill, for the first report and user only.
            const bool each_row = list == RptSaleOutboundList && user == std::string_view("U1");
            testsupport::ExpectPagesAsTheWholeResult(
                {[&](const std::string& body) { return Post(list, body).envelope; },
                 [](const std::string& sql, const std::string& arg) { return Db().QueryScalar(sql, arg); }},
                each_row ? std::vector<int>{1, 5, 1000} : std::vector<int>{5, 1000}, 20);
        }
    }
}

TEST_F(SaleLineReportsTsql, TrackingSetsDeliveredAgainstDistributed) {
    // D1 and D4 count against S1 (D4 after the period too); D2 is not audited, D3 a transfer-out; D5
    // names no distribution bill. S2 is not audited.
    const auto a = Post(RptSaleDistributeTrackList,
                        Body(R"("bill_code","dist_qty","outbound_qty","diff_qty","diff_amount")",
                             R"({"date_range":{"dtype":9,"start":"2030-05-01","end":"2030-05-31"}})"));
    ASSERT_EQ(a.errcode(), 0) << a.body;
    std::string rows;
    for (const Json& row : a.data().as_array())
        rows += std::string(row.at("bill_code").as_string()) + ":" +
                zucommon::util::CastString(row.at("dist_qty")) + "/" +
                zucommon::util::CastString(row.at("outbound_qty")) + "/" +
                zucommon::util::CastString(row.at("diff_qty")) + ";";
    EXPECT_EQ(rows, ":0/2/-2;S1:7/6/1;");
    EXPECT_EQ(a.extra().at("total").at("outbound_qty"), 8);
    // Without the bill and with every day judged by its own bill, D4 falls outside the period.
    const auto own =
        Post(RptSaleDistributeTrackList,
             Body(R"("dist_qty","outbound_qty")",
                  R"({"date_scope":1,"date_range":{"dtype":9,"start":"2030-05-01","end":"2030-05-31"}})"));
    ASSERT_EQ(own.errcode(), 0) << own.body;
    EXPECT_EQ(Rows(own, "dist_qty", "outbound_qty"), "7:7;");
    // Customer rights: U2 holds C1 only, which every bill here names but D2.
    LogIn("U2");
    const auto u2 =
        Post(RptSaleDistributeTrackList, Body(R"("customer_code","outbound_qty","outbound_amount")"));
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_EQ(Rows(u2, "customer_code", "outbound_qty"), "C1:8;");
    EXPECT_FALSE(u2.data().as_array()[0].as_object().contains("outbound_amount"));
}

// Each filter of the three line reports and the tracking narrows its report by its own column: a
// value that matches and one that does not. D1 alone has a salesman, a manual number and entry and
// audit days; C1 alone a region, province and city; S2 alone is finished and names an order.
TEST_F(SaleLineReportsTsql, EachFilterNarrowsItsList) {
    Db().Exec("update Customer set Region='R1',Province='P1',City='Y1' where Customer_ID='C1'");
    Db().Exec("update Goods set Category='CA',[Year]='2030',Season='SP' where Goods_No='A'");
    Db().Exec("update Goods set Category='CB',[Year]='2031',Season='SU' where Goods_No='B'");
    Db().Exec(
        "update Delivery set Saleman='M1',Manual_ID='MA1',Input_Date='2030-05-10',PostedDate='2030-05-11' "
        "where DeliveryID='D1'");
    Db().Exec("update Sorting set Flag=1,OrderID='O2' where SortingID='S2'");
    struct Case {
        Reply (*list)(Request&);
        const char* filter;
        const char* bills;
    };
    const Case cases[] = {
        {RptSaleOutboundList, "{}", "D1 D2 D4 D5"},
        {RptSaleOutboundList, R"({"keywords":"D4"})", "D4"},
        {RptSaleOutboundList, R"({"keywords":"二号"})", "D2"},
        {RptSaleOutboundList, R"({"keywords":"ZZ"})", ""},
        {RptSaleOutboundList, R"({"bill_code":"D5"})", "D5"},
        {RptSaleOutboundList, R"({"bill_code":"DX"})", ""},
        {RptSaleOutboundList, R"({"manual_code":"MA"})", "D1"},
        {RptSaleOutboundList, R"({"manual_code":"MB"})", ""},
        {RptSaleOutboundList, R"({"dist_code":"S1"})", "D1 D2 D4"},
        {RptSaleOutboundList, R"({"dist_code":"S9"})", ""},
        {RptSaleOutboundList, R"({"order_code":"O1"})", "D1"},
        {RptSaleOutboundList, R"({"order_code":"O9"})", ""},
        {RptSaleOutboundList, R"({"date_range":{"dtype":9,"start":"2030-06-01","end":"2030-06-30"}})", "D4"},
        {RptSaleOutboundList, R"({"date_range":{"dtype":9,"start":"2030-07-01","end":"2030-07-31"}})", ""},
        {RptSaleOutboundList, R"({"warehouses":["W2"]})", "D2"},
        {RptSaleOutboundList, R"({"warehouses":["W9"]})", ""},
        {RptSaleOutboundList, R"({"customers":["C2"]})", "D2"},
        {RptSaleOutboundList, R"({"customers":["C9"]})", ""},
        // A text of ids is its words.
        {RptSaleOutboundList, R"({"customers":"C2 C9"})", "D2"},
        {RptSaleOutboundList, R"({"customers":"C9"})", ""},
        // An empty object names no customers: as without the filter.
        {RptSaleOutboundList, R"({"customers":{}})", "D1 D2 D4 D5"},
        // A text filter reads a list or an object as the empty text: no such condition.
        {RptSaleOutboundList, R"({"bill_code":["D5"]})", "D1 D2 D4 D5"},
        {RptSaleOutboundList, R"({"keywords":{"k":"D4"}})", "D1 D2 D4 D5"},
        {RptSaleOutboundList, R"({"salesmans":["M1"]})", "D1"},
        {RptSaleOutboundList, R"({"salesmans":["M9"]})", ""},
        {RptSaleOutboundList, R"({"outbound_modes":["铺货"]})", "D5"},
        {RptSaleOutboundList, R"({"outbound_modes":["买断"]})", ""},
        {RptSaleOutboundList, R"({"opn_modes":["批发"]})", "D2"},
        {RptSaleOutboundList, R"({"opn_modes":["直营"]})", ""},
        {RptSaleOutboundList, R"({"regions":["R1"]})", "D1 D4 D5"},
        {RptSaleOutboundList, R"({"regions":["R9"]})", ""},
        {RptSaleOutboundList, R"({"provinces":["P1"]})", "D1 D4 D5"},
        {RptSaleOutboundList, R"({"provinces":["P9"]})", ""},
        {RptSaleOutboundList, R"({"cities":["Y1"]})", "D1 D4 D5"},
        {RptSaleOutboundList, R"({"cities":["Y9"]})", ""},
        {RptSaleOutboundList, R"({"goodses":["B"]})", "D2"},
        {RptSaleOutboundList, R"({"goodses":["Q"]})", ""},
        {RptSaleOutboundList, R"({"brands":["BR2"]})", "D2"},
        {RptSaleOutboundList, R"({"brands":["BX"]})", ""},
        {RptSaleOutboundList, R"({"categories":["CA"]})", "D1 D4 D5"},
        {RptSaleOutboundList, R"({"categories":["CX"]})", ""},
        {RptSaleOutboundList, R"({"years":["2031"]})", "D2"},
        {RptSaleOutboundList, R"({"years":["2029"]})", ""},
        {RptSaleOutboundList, R"({"seasons":["SP"]})", "D1 D4 D5"},
        {RptSaleOutboundList, R"({"seasons":["WI"]})", ""},
        {RptSaleOutboundList, R"({"state":0})", "D2"},
        {RptSaleOutboundList, R"({"state":1})", "D1 D4 D5"},
        {RptSaleOutboundList, R"({"created_begin":"2030-05-10"})", "D1"},
        {RptSaleOutboundList, R"({"created_begin":"2030-05-11"})", ""},
        {RptSaleOutboundList, R"({"created_end":"2030-05-10"})", "D1"},
        {RptSaleOutboundList, R"({"created_end":"2030-05-09"})", ""},
        {RptSaleOutboundList, R"({"audited_begin":"2030-05-11"})", "D1"},
        {RptSaleOutboundList, R"({"audited_begin":"2030-05-12"})", ""},
        {RptSaleOutboundList, R"({"audited_end":"2030-05-11"})", "D1"},
        {RptSaleOutboundList, R"({"audited_end":"2030-05-10"})", ""},
        {RptSaleInboundReturnList, R"({"return_code":"DR"})", "R1"},
        {RptSaleInboundReturnList, R"({"return_code":"DX"})", ""},
        {RptSaleInboundReturnList, R"({"bill_code":"R1"})", "R1"},
        {RptSaleInboundReturnList, R"({"bill_code":"R2"})", ""},
        {RptSaleDistributeList, R"({"outbound_code":"D4"})", "S1"},
        {RptSaleDistributeList, R"({"outbound_code":"D9"})", ""},
        {RptSaleDistributeList, R"({"order_code":"O2"})", "S2"},
        {RptSaleDistributeList, R"({"order_code":"O9"})", ""},
        {RptSaleDistributeList, R"({"finished":1})", "S2"},
        {RptSaleDistributeList, R"({"finished":0})", "S1"},
        {RptSaleDistributeList, R"({"outbound_modes":["铺货"]})", "S2"},
        {RptSaleDistributeList, R"({"outbound_modes":["期货"]})", ""},
    };
    for (const Case& c : cases) {
        const auto a = Post(c.list, Body(R"("bill_code","quantity")", c.filter));
        ASSERT_EQ(a.errcode(), 0) << c.filter << a.body;
        std::string bills;
        for (const Json& row : a.data().as_array())
            bills += (bills.empty() ? "" : " ") + std::string(row.at("bill_code").as_string());
        EXPECT_EQ(bills, c.bills) << c.filter;
    }
    // An id list that names ids no list can read is refused, naming it, never read as no filter.
    const auto wrong_kind =
        Post(RptSaleOutboundList, Body(R"("bill_code","quantity")", R"({"warehouses":{"id":"W2"}})"));
    EXPECT_EQ(wrong_kind.errcode(), 400) << wrong_kind.body;
    EXPECT_EQ(wrong_kind.errmsg(), "无效的warehouses参数");

    // The tracking by customer and goods, with S2 audited: S1 and the deliveries of C1 give C1/A,
    // S2 gives C2/B. The period is the distribution day (May) or, for a delivery without its
    // distribution bill in the run, its own (D4 in June).
    Db().Exec("update Sorting set Posted=1 where SortingID='S2'");
    const Case tracking[] = {
        {RptSaleDistributeTrackList, "{}", "C1/A C2/B"},
        {RptSaleDistributeTrackList, R"({"keywords":"S2"})", "C2/B"},
        {RptSaleDistributeTrackList, R"({"keywords":"一号"})", "C1/A"},
        {RptSaleDistributeTrackList, R"({"keywords":"ZZ"})", ""},
        {RptSaleDistributeTrackList, R"({"bill_code":"S2"})", "C2/B"},
        {RptSaleDistributeTrackList, R"({"bill_code":"S9"})", ""},
        {RptSaleDistributeTrackList, R"({"date_range":{"dtype":9,"start":"2030-06-01","end":"2030-06-30"}})",
         "C1/A"},
        {RptSaleDistributeTrackList, R"({"date_range":{"dtype":9,"start":"2030-07-01","end":"2030-07-31"}})",
         ""},
        {RptSaleDistributeTrackList, R"({"customers":["C2"]})", "C2/B"},
        {RptSaleDistributeTrackList, R"({"customers":["C9"]})", ""},
        {RptSaleDistributeTrackList, R"({"regions":["R1"]})", "C1/A"},
        {RptSaleDistributeTrackList, R"({"regions":["R9"]})", ""},
        {RptSaleDistributeTrackList, R"({"provinces":["P1"]})", "C1/A"},
        {RptSaleDistributeTrackList, R"({"provinces":["P9"]})", ""},
        {RptSaleDistributeTrackList, R"({"cities":["Y1"]})", "C1/A"},
        {RptSaleDistributeTrackList, R"({"cities":["Y9"]})", ""},
        {RptSaleDistributeTrackList, R"({"goodses":["B"]})", "C2/B"},
        {RptSaleDistributeTrackList, R"({"goodses":["Q"]})", ""},
        {RptSaleDistributeTrackList, R"({"brands":["BR2"]})", "C2/B"},
        {RptSaleDistributeTrackList, R"({"brands":["BX"]})", ""},
        {RptSaleDistributeTrackList, R"({"categories":["CA"]})", "C1/A"},
        {RptSaleDistributeTrackList, R"({"categories":["CX"]})", ""},
        {RptSaleDistributeTrackList, R"({"years":["2031"]})", "C2/B"},
        {RptSaleDistributeTrackList, R"({"years":["2029"]})", ""},
        {RptSaleDistributeTrackList, R"({"seasons":["SP"]})", "C1/A"},
        {RptSaleDistributeTrackList, R"({"seasons":["WI"]})", ""},
    };
    for (const Case& c : tracking) {
        const auto a = Post(c.list, Body(R"("customer_code","goods_code","dist_qty")", c.filter));
        ASSERT_EQ(a.errcode(), 0) << c.filter << a.body;
        std::string rows;
        for (const Json& row : a.data().as_array())
            rows += (rows.empty() ? "" : " ") + std::string(row.at("customer_code").as_string()) + "/" +
                    std::string(row.at("goods_code").as_string());
        EXPECT_EQ(rows, c.bills) << c.filter;
    }
}

// The procedures as the runner calls them: a reset's first page, a later page, @columns, @limit -1,
// a reset above offset 0 and an empty id table.
TEST_F(SaleLineReportsTsql, EveryProcedureKeepsTheContract) {
    const std::string tag = "fedcba9876543210fedcba9876543210";
    for (const char* p : {"p_rpt_sale_outbound_list", "p_rpt_sale_inbound_return_list",
                          "p_rpt_sale_distribute_list", "p_rpt_sale_distribute_track_list"}) {
        SCOPED_TRACE(p);
        const auto call = [&](bool reset, int offset, int limit, const std::string& more = "",
                              std::vector<Value> args = {}) {
            std::vector<Value> all = {Value("U1"), Value(tag), Value(reset), Value(offset), Value(limit)};
            all.insert(all.end(), args.begin(), args.end());
            return Db().Query("exec " + App(p) +
                                  " @userid = ?, @rpttag = ?, @reset = ?, @offset = ?, @limit = ?,"
                                  " @rawoutfields = 'a.\"customer_code\",a.\"size\"'" +
                                  more,
                              all);
        };
        const auto first = call(true, 40, 1);  // a reset always starts on the first page
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].Int("rptid"), 1);
        EXPECT_EQ(first[0].Int("ordidx"), 1);
        const auto second = call(false, 1, 1);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].Int("rptid"), 2);
        const auto all = call(false, 0, -1);
        EXPECT_GE(all.size(), 3u);
        const auto narrow = call(false, 0, 1, ", @columns = ?", {Value("\"size\"")});
        ASSERT_EQ(narrow.size(), 1u);
        EXPECT_EQ(narrow[0].Text("size"), "M1");
        EXPECT_THROW(narrow[0].Text("customer_code"), std::exception);
        EXPECT_EQ(call(true, 0, -1, ", @customers = null").size(), all.size());
        EXPECT_EQ(call(true, 0, -1, ", @customers = ''").size(), all.size());
        Db().Exec("drop table kxrpt.r" + tag);
    }
}

// A column named twice among the output items or the output fields is one column, where it was
// first named: the run's table has one column of each name.
TEST_F(SaleLineReportsTsql, AColumnNamedTwiceIsShownOnce) {
    for (const auto list : {RptSaleOutboundList, RptSaleDistributeTrackList}) {
        const auto items = Post(list, Body(R"("bill_code","goods_code","bill_code")"));
        ASSERT_EQ(items.errcode(), 0) << items.body;
        ASSERT_EQ(items.extra().at("columns").as_array().size(), 2u) << items.body;
        EXPECT_EQ(items.extra().at("columns").as_array()[0].at("field"), "bill_code");
        const auto fields = Post(list, R"({"limit":-1,"outfields":["bill_code","bill_code"],)"
                                       R"("extra":{"outitems":["bill_code","goods_code"]}})");
        ASSERT_EQ(fields.errcode(), 0) << fields.body;
        EXPECT_EQ(fields.extra().at("columns").as_array().size(), 1u) << fields.body;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf

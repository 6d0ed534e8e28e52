// Bills derived from audited ones, on the T-SQL engine with the stand-in ERP: each derivation
// runs in one transaction with the source bill it copies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "services/derived_bill.h"
#include "support/error_text.h"
#include "support/tsql_engine.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Rows;
using testing::ElementsAre;
using testsupport::ErrorText;

// Each test starts from emptied tables plus a fixed set of sizes, customers, a user and orders,
// and works on real rows, so a derivation is judged by what it leaves in the tables. SourceRows
// writes the goods and detail rows to be copied; Column and Scalar turn results into text for
// comparison.
class DerivedBillTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Numbers on the first generation's rule: the engine hands back no OUTPUT parameter of a
        // procedure called through FreeTDS, so the later generations' numbering cannot be read here.
        Manual(true);
        dbutil::SetErpVersionForTest("635");
        // Tests commit, so their rows outlast them. Whole tables are emptied because the expected
        // bill numbers start at 1 and several checks count rows without a where clause. Right is a
        // reserved word in T-SQL, hence the brackets.
        for (const char* table : {"DictSize",
                                  "Customer",
                                  "Right",
                                  "Orders",
                                  "Delivery",
                                  "DeliveryGoods",
                                  "DeliveryDetail",
                                  "ShopTin",
                                  "ShopTinGoods",
                                  "ShopTinDetail",
                                  "ShopTinSSGoods",
                                  "ShopTinSSDetail",
                                  "Pureceipt",
                                  "PuReceiptGoods",
                                  "PuReceiptDetail",
                                  "PuReceiptSSGoods",
                                  "PuReceiptSSDetail",
                                  "Dealereturn",
                                  "DealereturnGoods",
                                  "DealereturnDetail",
                                  "Sorting",
                                  "SortingGoods",
                                  "SortingDetail",
                                  "Stock",
                                  "StockDetail",
                                  "CStock",
                                  "CStockDetail",
                                  "options"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "C3-" + std::to_string(k), "S" + std::to_string(k));
        // Mathod decides the type of a delivery derived from a sorting: C1 leads to 1, C2 to 2.
        Db().Exec(
            "insert into Customer(Customer_ID,abbrev,Mathod) "
            "values('C1','wholesale','批发'),('C2','own','自营')");
        Db().Exec("insert into [Right](UserNo,UserName) values('U1','Zhang')");
        // O1 names an operator found in [Right], O2 one that is not, which gives both branches of
        // the manual id update.
        Db().Exec("insert into Orders(OrderID,Customer_ID,Operator) values('O1','C1','U1'),('O2','C1','U9')");
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    static void Manual(bool on) {
        common::config::Config c;
        c.custom.auto_delivery_write_order_maker_to_manualid = on;
        common::config::SetConfigForTest(c);
    }
    // Two goods rows (keys bill + 00001 and + 00002) with their colour x size rows, and a row of
    // another bill that must not be copied.
    static void SourceRows(dbutil::Session& tx, const std::string& table, const std::string& bill_column,
                           const std::string& bill, const std::string& price_column) {
        // table is the prefix shared by goods and detail: PuReceiptSS gives PuReceiptSSGoods,
        // PuReceiptSSDetail and the key PuReceiptSSGoodsID.
        const std::string key = table + "GoodsID";
        // The foreign row's key also ends in 00001. If it were copied, it would get the same new
        // key as the first row, or show up as an extra one.
        const std::vector<std::pair<std::string, int>> rows = {{bill, 1}, {bill, 2}, {"X" + bill, 1}};
        for (const auto& [b, n] : rows) {
            const std::string id = b + "0000" + std::to_string(n);
            tx.Exec("insert into " + table + "Goods(" + key + "," + bill_column +
                        ",Goods_No,Quantity,Explain," + price_column + ") values(?,?,?,?,?,?)",
                    id, b, n == 2 ? "B" : "A", n == 2 ? 3 : 5, "row" + std::to_string(n),
                    dbutil::Decimal{"9.50"});
            // The sizes add up to the goods quantity: row 1 has 2+3=5, row 2 has 3+0=3. The stock
            // checks rely on the total of 8.
            tx.Exec("insert into " + table + "Detail(" + key +
                        ",ColorID,Long,S1,S2,S3) values(?,'RED','0',?,?,0)",
                    id, n == 2 ? 3 : 2, n == 2 ? 0 : 3);
        }
    }
    // Keeps the order of the rows, so queries compared with ElementsAre need an order by.
    static std::vector<std::string> Column(const Rows& rows, const char* column) {
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(row.Text(column));
        return out;
    }
    static std::string Scalar(dbutil::Session& tx, const std::string& sql) {
        // An absent value becomes <null>, which no check can mistake for an empty string or a 0.
        return tx.QueryScalar(sql).value_or("<null>");
    }
};

TEST_F(DerivedBillTsql, ShopReceiptFromDeliveryWithReceivedCopiesAndShopStock) {
    auto tx = Db().Begin();
    tx->Exec(
        "insert into "
        "Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type],Operator,OrderID,Posted,"
        "PostUser,PostedDate) values('D000000001','W1','S1','2025-03-04',1,'U1','O1',1,'boss','2025-03-05')");
    SourceRows(*tx, "Delivery", "DeliveryID", "D000000001", "UnitPrice");
    // The last argument asks for a posted receipt: posting user and date come from the delivery,
    // and the shop's stock is moved in the same transaction.
    const std::string id = CreateShopTinFromDelivery(*tx, "D000000001", "S1", kShopTinRemark, true);
    EXPECT_EQ(id, "I000000001");

    // Read through tx, since nothing is committed yet. Style 120 cut to ten characters leaves
    // yyyy-mm-dd; Input_Date comes from the clock, so only its presence is compared.
    const Rows head = tx->Query(
        "select FmWarehouse_No,TinShop,convert(char(10),Tin_Date,120) "
        "day,Operator,Remark,[Type],DeliveryID,OrderID,"
        "cast(Posted as int) posted,PostUser,convert(char(10),PostedDate,120) posted_day,"
        "case when Input_Date is null then 0 else 1 end has_input from ShopTin where ShopTinID=?",
        id);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].Text("FmWarehouse_No"), "W1");
    EXPECT_EQ(head[0].Text("TinShop"), "S1");
    EXPECT_EQ(head[0].Text("day"), "2025-03-04");
    EXPECT_EQ(head[0].Text("Remark"), "仓库出货审核时自动生成");
    EXPECT_EQ(head[0].Text("Type"), "1");
    EXPECT_EQ(head[0].Text("DeliveryID"), "D000000001");
    EXPECT_EQ(head[0].Text("OrderID"), "O1");
    EXPECT_EQ(head[0].Text("posted"), "1");
    EXPECT_EQ(head[0].Text("PostUser"), "boss");
    EXPECT_EQ(head[0].Text("posted_day"), "2025-03-05");
    EXPECT_EQ(head[0].Text("has_input"), "1");

    // Runs once for the booked tables and once for the SS ones, which must hold the same rows
    // under the same keys.
    for (const char* pair : {"", "SS"}) {
        const std::string goods = std::string("ShopTin") + pair + "Goods", key = goods + "ID";
        const Rows rows = tx->Query("select " + key + " k,Goods_No,Quantity,Explain,BalancePrice from " +
                                        goods + " where ShopTinID=? order by 1",
                                    id);
        EXPECT_THAT(Column(rows, "k"), ElementsAre(id + "00001", id + "00002")) << goods;
        EXPECT_THAT(Column(rows, "Goods_No"), ElementsAre("A", "B"));
        EXPECT_THAT(Column(rows, "Quantity"), ElementsAre("5", "3"));
        EXPECT_THAT(Column(rows, "BalancePrice"), ElementsAre("9.50", "9.50"));
        // There is no where clause, so a copied detail of the foreign bill would appear here as an
        // extra row.
        const Rows detail =
            tx->Query("select " + key + " k,ColorID,S1,S2 from ShopTin" + pair + "Detail order by 1");
        EXPECT_THAT(Column(detail, "k"), ElementsAre(id + "00001", id + "00002"));
        EXPECT_THAT(Column(detail, "S1"), ElementsAre("2", "3"));
        EXPECT_THAT(Column(detail, "S2"), ElementsAre("3", "0"));
    }
    // The shop's stock rises by the received rows.
    const Rows stock = tx->Query("select Customer_ID,Goods_No,Quantity from CStock order by StockCode");
    EXPECT_THAT(Column(stock, "Customer_ID"), ElementsAre("S1", "S1"));
    EXPECT_THAT(Column(stock, "Quantity"), ElementsAre("5", "3"));
    EXPECT_EQ(Scalar(*tx, "select sum(S1+S2) from CStockDetail"), "8");
    tx->Commit();
}

TEST_F(DerivedBillTsql, ShopReturnFromTheReceivedRowsOfACustomerReturn) {
    auto tx = Db().Begin();
    tx->Exec(
        "insert into Pureceipt(PureceiptID,Warehouse_No,Customer_ID,Receipt_Date,[Type],Operator) "
        "values('W000000001','W1','C1','2025-04-01',3,'U1')");
    // Only the SS tables get the two goods rows. The bill column has no SS in its name, which is
    // why it is passed separately.
    SourceRows(*tx, "PuReceiptSS", "PureceiptID", "W000000001", "BalancePrice");
    // The booked rows differ from the received ones: only the received ones are copied.
    tx->Exec(
        "insert into PuReceiptGoods(PuReceiptGoodsID,PureceiptID,Goods_No,Quantity) values('W00000000100009',"
        "'W000000001','Z',99)");
    const std::string remark = std::string("W000000001") + std::string(kDealereturnRemarkSuffix);
    const std::string id = CreateDealereturnFromPureceipt3(*tx, "W000000001", "S1", remark, false);
    EXPECT_EQ(id, "N000000001");
    const Rows head = tx->Query(
        "select PriceType,Warehouse_No,Customer_ID,convert(char(10),Return_Date,120) day,Remark,[Type],"
        "isnull(cast(Posted as int),-1) posted from Dealereturn where DealereturnID=?",
        id);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head[0].Text("PriceType"), "期货");
    EXPECT_EQ(head[0].Text("Customer_ID"), "S1");
    EXPECT_EQ(head[0].Text("day"), "2025-04-01");
    EXPECT_EQ(head[0].Text("Remark"), "W000000001,仓库收退货审核时自动生成");
    EXPECT_EQ(head[0].Text("posted"), "-1");  // unposted: the posted columns are not written
    const Rows goods = tx->Query(
        "select DealereturnGoodsID k,Goods_No,BalancePrice from DealereturnGoods where DealereturnID=? order "
        "by 1",
        id);
    EXPECT_THAT(Column(goods, "k"), ElementsAre(id + "00001", id + "00002"));
    EXPECT_THAT(Column(goods, "Goods_No"), ElementsAre("A", "B"));
    EXPECT_THAT(Column(goods, "BalancePrice"), ElementsAre("9.50", "9.50"));
    EXPECT_EQ(Scalar(*tx, "select count(*) from DealereturnDetail"), "2");
    EXPECT_EQ(Scalar(*tx, "select count(*) from CStock"), "0");

    // Posted, the shop's stock falls by the returned rows.
    const std::string posted = CreateDealereturnFromPureceipt3(*tx, "W000000001", "S1", remark, true);
    // A second return from the same receipt is accepted and takes the next number, as the first
    // one is already visible inside this transaction.
    EXPECT_EQ(posted, "N000000002");
    // Stock was empty, so it goes below zero: -5 for A and -3 for B. The goods need not be on
    // hand.
    EXPECT_EQ(Scalar(*tx, "select sum(Quantity) from CStock where Customer_ID='S1'"), "-8");
    EXPECT_EQ(Scalar(*tx, "select sum(S1+S2) from CStockDetail"), "-8");
    tx->Commit();
}

TEST_F(DerivedBillTsql, DeliveryFromSortingTypeManualIdAndSourceFlag) {
    struct Case {
        const char* order;     // the distribution bill's sales order, nullptr: none
        const char* customer;  // C2 runs as a self-run shop
        bool posted;
        const char* type;
        const char* manual_id;  // expected on the new delivery
    };
    // Every source carries M-7, yet the last case expects NULL: the header copy leaves Manual_ID
    // out, and only the update that goes through the order fills it.
    const Case cases[] = {
        {"O1", "C1", false, "1", "U1Zhang"},    // order operator code and name
        {"O2", "C2", true, "2", "M-7"},         // operator without a [Right] row: the source's value stays
        {nullptr, "C1", false, "1", "<null>"},  // no order: no change
    };
    int n = 0;
    for (const Case& c : cases) {
        // n is still the zero-based index of the case here; the next line raises it for the bill
        // number, so the first case uses S000000001.
        SCOPED_TRACE(n);
        const std::string sorting = "S00000000" + std::to_string(++n);
        auto tx = Db().Begin();
        // The sorting's own Type text lands in the delivery's Mode, while the delivery's Type is
        // worked out from the customer. A default Value binds NULL for the case without an order.
        tx->Exec(
            "insert into "
            "Sorting(SortingID,Warehouse_No,Customer_ID,Sorting_Date,[Type],Operator,OrderID,Saleman,"
            "FreightMode,Manual_ID,Posted,PostUser,flag) "
            "values(?,'W1',?,'2025-05-06','补货','U1',?,'SM','air','M-7',1,"
            "'boss',0)",
            sorting, c.customer, c.order ? dbutil::Value(c.order) : dbutil::Value());
        SourceRows(*tx, "Sorting", "SortingID", sorting, "UnitPrice");
        const std::string id =
            CreateDeliveryFromSorting(*tx, sorting, c.customer, kDeliveryFromSortingRemark, c.posted);
        // The exact number is not compared, because the committed deliveries of earlier cases
        // raise it.
        ASSERT_FALSE(id.empty());
        const Rows head = tx->Query(
            "select Warehouse_No,Customer_ID,convert(char(10),Delivery_Date,120) "
            "day,Remark,[Type],[Mode],Saleman,"
            "isnull(OrderID,'') OrderID,SortingID,FreightMode,isnull(Manual_ID,'<null>') manual,"
            "isnull(cast(Posted as int),-1) posted from Delivery where DeliveryID=?",
            id);
        ASSERT_EQ(head.size(), 1u);
        EXPECT_EQ(head[0].Text("Customer_ID"), c.customer);
        EXPECT_EQ(head[0].Text("day"), "2025-05-06");
        EXPECT_EQ(head[0].Text("Remark"), "仓库配货审核时自动生成");
        EXPECT_EQ(head[0].Text("Type"), c.type);
        EXPECT_EQ(head[0].Text("Mode"), "补货");
        EXPECT_EQ(head[0].Text("Saleman"), "SM");
        EXPECT_EQ(head[0].Text("OrderID"), c.order ? c.order : "");
        EXPECT_EQ(head[0].Text("SortingID"), sorting);
        EXPECT_EQ(head[0].Text("FreightMode"), "air");
        EXPECT_EQ(head[0].Text("manual"), c.manual_id);
        // NULL reads as -1, which separates posted columns left unwritten from a stored 0.
        EXPECT_EQ(head[0].Text("posted"), c.posted ? "1" : "-1");
        const Rows goods = tx->Query(
            "select DeliveryGoodsID k,UnitPrice from DeliveryGoods where DeliveryID=? order by 1", id);
        EXPECT_THAT(Column(goods, "k"), ElementsAre(id + "00001", id + "00002"));
        // Limited to this delivery's keys, since earlier cases have committed details of their
        // own.
        EXPECT_EQ(Scalar(*tx, "select count(*) from DeliveryDetail where DeliveryGoodsID like '" + id + "%'"),
                  "2");
        // Done whether or not the delivery is posted.
        EXPECT_EQ(Scalar(*tx, "select flag from Sorting where SortingID='" + sorting + "'"), "1");
        // A posted delivery takes its goods out of the warehouse.
        EXPECT_EQ(Scalar(*tx, "select isnull(sum(Quantity),0) from Stock where Warehouse_No='W1'"),
                  c.posted ? "-8" : "0");
        tx->Commit();
        // The cases share warehouse W1 and the check sums its whole stock. Without this, the -8 of
        // the second case would still be there when the third expects 0.
        Db().Exec("delete from Stock");
        Db().Exec("delete from StockDetail");
    }
}

TEST_F(DerivedBillTsql, RollbackOfTheCallersTransactionLeavesNothing) {
    // Inserted outside the transaction below, so the row survives the rollback and its flag can be
    // checked afterwards.
    Db().Exec(
        "insert into Sorting(SortingID,Warehouse_No,Customer_ID,Sorting_Date,flag) "
        "values('S000000009','W1','C1','2025-05-06',0)");
    {
        auto tx = Db().Begin();
        tx->Exec(
            "insert into Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type],Posted) "
            "values('D000000001','W1','S1','2025-03-04',1,1)");
        SourceRows(*tx, "Delivery", "DeliveryID", "D000000001", "UnitPrice");
        CreateShopTinFromDelivery(*tx, "D000000001", "S1", kShopTinRemark, true);
        // This sorting has no goods rows, so what counts here is the new header and the flag set
        // to 1, both of which the rollback must undo.
        CreateDeliveryFromSorting(*tx, "S000000009", "C1", kDeliveryFromSortingRemark, true);
        // A source that is not there fails before a number is taken.
        EXPECT_EQ(ErrorText([&] {
                      CreateDeliveryFromSorting(*tx, "S404", "C1", kDeliveryFromSortingRemark, false);
                  }),
                  "配货单[S404]不存在");
        tx->Rollback();
    }
    // Counted through Db() after tx has ended. Delivery is listed too, because the source bill was
    // inserted in the same transaction as its copy.
    for (const char* table : {"Delivery", "DeliveryGoods", "ShopTin", "ShopTinGoods", "ShopTinSSGoods",
                              "ShopTinSSDetail", "CStock", "Stock"})
        EXPECT_EQ(Db().QueryScalar(std::string("select count(*) from ") + table), "0") << table;
    // The flag is back to 0, so the source is not marked done for a delivery that does not exist.
    EXPECT_EQ(Db().QueryScalar("select flag from Sorting where SortingID='S000000009'"), "0");
}

}  // namespace
}  // namespace services

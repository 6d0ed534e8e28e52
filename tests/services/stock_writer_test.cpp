/*
 * Runs the stock and accounting writers against FakeDb, which answers statements by pattern and
 * records their text, arguments and transaction events. A test picks the ERP version, scripts the
 * answers, calls the writer and then checks what was sent. Booking stock collects signed rows in a
 * work table, checks the resulting stock against the int range, inserts into the stock table and
 * its detail, and drops the work table. Version, schema and config live outside the fixture, so
 * TearDown resets them all.
 */
#include "services/stock_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "support/error_text.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::ErrorText;
using testsupport::FakeDb;

// The column probe of the accounting tables' shape.
constexpr const char* kExistColumnSql =
    R"(^select case when col_length\(quotename\(\?\) \+ '\.' \+ quotename\(\?\), \?\) is null then 0 else 1 end$)";

// The version held apart from the config is cleared as well, so a test can switch versions midway,
// as the accounting test does.
void UseVersion(const char* version) {
    common::config::Config c;
    c.custom.erp_version = version;
    common::config::SetConfigForTest(c);
    common::dbutil::SetErpVersionForTest(std::nullopt);
}

class StockWriterTest : public testing::Test {
protected:
    void SetUp() override { common::dbutil::SetAppSchemaForTest("app1"); }
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::dbutil::SetAppSchemaForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    // Scripts the numbering of new stock rows: the zone, the lock and the highest number in use.
    // New codes count on from max, so with 41 the row with ordidx 1 gets 42, padded to 00000000042
    // behind the prefix. The pattern accepts Stock and CStock, so warehouse and shop tests share
    // it.
    void Serials(int64_t max) {
        db.On("zone from options").Return(Rows({{"zone", "varchar"}}));
        // sp_getapplock returns 0 when the lock is granted at once.
        db.On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
        db.On(R"(^select max\(cast\(right\(StockCode,11\) as bigint\)\) maxid from (C?Stock) )")
            .Return(Rows({{"maxid", "bigint"}}).Add(max));
    }
    FakeDb db;
};

TEST_F(StockWriterTest, MovementRowsNegatedOnAuditOfAnOutboundBill) {
    UseVersion("zavudodo");
    Serials(41);
    db.On("^select row_number\\(\\) over");
    // This is the range check. Without a row in the answer no cell leaves the int range and
    // booking goes on; the refusal test below returns a row here.
    db.On("^select top 1 goods_id,color_id from \\(");
    db.On("^insert into Stock\\(");
    db.On("^insert into StockDetail\\(");
    db.On("^if object_id\\(\\?\\) is not null drop table ##").Fail("gone");  // a failed drop changes nothing
    auto tx = db.Begin();
    // The 2 is the number of size columns, which is why the detail insert names S1 and S2 and no
    // more.
    WriteBillStock(*tx, GetBillKind("sale_outbound"), "D0001", 2, /*unaudit=*/false);
    tx->Commit();

    const auto st = db.Statements();
    // The work table's name is not predicted: its 34 characters are taken from the statement
    // itself, so the comparison pins down all the text around it.
    EXPECT_EQ(
        st[0].sql,
        "select row_number() over (order by a.DeliveryGoodsID) ordidx, a.DeliveryGoodsID,b.Warehouse_No,"
        "a.Goods_No,- a.Quantity Quantity into " +
            st[0].sql.substr(st[0].sql.find("into ") + 5, 34) +
            " from [DeliveryGoods] a inner join [Delivery] b on a.DeliveryID=b.DeliveryID where "
            "a.DeliveryID=?");
    EXPECT_EQ(st[0].tx_depth, 2);  // its own savepoint inside the caller's transaction
    // Counted from the end, where the order is fixed: stock insert, detail insert, drop. The
    // numbering statements before them then don't matter to the index.
    const auto& insert = st[st.size() - 3];
    EXPECT_THAT(insert.sql,
                HasSubstr("insert into Stock(StockCode,Warehouse_No,Goods_No,Quantity) select ? + "
                          "right('00000000000'+cast(? + ordidx as varchar(11)),11), Warehouse_No"));
    EXPECT_THAT(insert.args, ElementsAre(Value("000X"), Value(41)));
    EXPECT_THAT(st[st.size() - 2].sql,
                HasSubstr("insert into StockDetail(StockCode,ColorID,Long,S1,S2) select "));
    EXPECT_THAT(st[st.size() - 2].sql, HasSubstr("a.ColorID,a.Long,-a.S1,-a.S2 from [DeliveryDetail] a"));
    EXPECT_THAT(db.Events(), ElementsAre("begin", "savepoint", "release", "commit"));
}

TEST_F(StockWriterTest, ReversalAndShopStock) {
    UseVersion("zavudodo");
    Serials(0);
    db.On("^select row_number\\(\\) over");
    db.On("^select top 1 goods_id,color_id from \\(");
    db.On("^insert into CStock");
    db.On("^if object_id\\(\\?\\) is not null drop table ##");
    // Un-auditing a shop receipt takes the goods out of the shop again.
    WriteBillStock(db, GetBillKind("shop_receipt"), "I0001", 1, /*unaudit=*/true);
    const auto sql = db.Sql();
    EXPECT_THAT(sql[0], HasSubstr(",b.TinShop,a.Goods_No,- a.Quantity Quantity"));
    EXPECT_THAT(sql[sql.size() - 3],
                HasSubstr("insert into CStock(StockCode,Customer_ID,Goods_No,Quantity)"));
    EXPECT_THAT(sql[sql.size() - 2], HasSubstr("a.ColorID,a.Long,-a.S1 from [ShopTinSSDetail] a"));
    // Called on the database itself, the writer opens a transaction of its own; inside a caller's
    // transaction, as in the test above, it uses a savepoint.
    EXPECT_THAT(db.Events(), ElementsAre("begin", "commit"));

    FakeDb none;  // a kind that moves no stock sends nothing
    WriteBillStock(none, GetBillKind("sale_order"), "O1", 3, false);
    EXPECT_TRUE(none.Statements().empty());
}

// The stock after the bill, per goods and per colour x size cell at the place, must stay within
// the ledger's int columns: otherwise nothing is booked.
TEST_F(StockWriterTest, AStockPushedOutOfTheIntRangeIsRefusedBeforeAnyRow) {
    UseVersion("zavudodo");
    db.On("^select row_number\\(\\) over");
    // The row names the first cell that would leave the range, and both of its values go into the
    // error text.
    db.On("^select top 1 goods_id,color_id from \\(")
        .Return(Rows({{"goods_id", "varchar"}, {"color_id", "varchar"}}).Add("A", "RED"));
    db.On("^if object_id\\(\\?\\) is not null drop table ##");
    EXPECT_EQ(ErrorText([&] { WriteBillStock(db, GetBillKind("sale_outbound"), "D0001", 2, false); }),
              "货品[A]颜色[RED]的库存数量超出范围");
    // The prefix matches StockDetail too, so neither table got a row.
    EXPECT_TRUE(db.All("insert into Stock").empty());
    const std::string check = db.Only("select top 1 goods_id,color_id").sql;
    // Outbound: the bill's cells count negated against the warehouse's stock of the same cell.
    EXPECT_THAT(check, HasSubstr("or -b.S2+isnull(c.S2,0) not between -2147483648 and 2147483647"));
    EXPECT_THAT(check, HasSubstr("from StockDetail d inner join Stock s on d.StockCode=s.StockCode"));
    EXPECT_THAT(db.Events(), ElementsAre("begin", "rollback"));
}

// Versions 635 and 820 send nothing. Otherwise the tables decide: with an AccountingID column a
// procedure in the app schema named after the module does the work; without it the old rows are
// deleted by module and bill and pn_WriteAccountingData writes them anew.
TEST_F(StockWriterTest, AccountingByErpGeneration) {
    for (const char* version : {"635", "820"}) {
        UseVersion(version);
        FakeDb fake;
        WriteAccountingData(fake, "Delivery", "D1");
        EXPECT_TRUE(fake.Statements().empty()) << version;
    }

    UseVersion("zavudodo");
    FakeDb mq31;
    mq31.On(kExistColumnSql)
        .WithArgs({Value("dbo"), Value("Accounting"), Value("AccountingID")})
        .Return(Rows({{"n", "int"}}).Add(1));
    mq31.On(R"(^exec app1\.p_update_accounting_pureceipt @BillID = \?$)").WithArgs({"W1"});
    WriteAccountingData(mq31, "Pureceipt", "W1");
    EXPECT_EQ(ErrorText([&] { WriteAccountingData(mq31, "ShopTout", "T1"); }), "未实现ShopTout");
    // Probe and procedure for the first call, then the probe again for the refused one, since this
    // fake has no database name under which the answer could be kept.
    EXPECT_EQ(mq31.Sql().size(), 3u);  // the refused module ran nothing but the generation test

    FakeDb older;
    // Neither table has AccountingID: the rows are keyed by module and bill.
    older.On(kExistColumnSql).Return(Rows({{"n", "int"}}).Add(0));
    older.On("^delete from AccountingList where ModuleID = \\? and BillID = \\?$");
    older.On("^delete from Accounting where ModuleID = \\? and BillID = \\?$");
    older.On("^exec pn_WriteAccountingData @ModuleID = \\?, @BillID = \\?$").WithArgs({"Sorting", "S1"});
    WriteAccountingData(older, "Sorting", "S1");
    const auto st = older.Statements();
    // Two probes, two deletes and the procedure, so index 2 is the first delete. The second table
    // is probed because the first answered 0.
    ASSERT_EQ(st.size(), 5u);
    EXPECT_THAT(st[2].args, ElementsAre(Value("Sorting"), Value("S1")));
}

// The shape of the accounting tables is read once per database, never again by a later write and
// never inside its transaction.
TEST_F(StockWriterTest, TheAccountingShapeIsReadOncePerDatabase) {
    UseVersion("zavudodo");
    FakeDb named;
    // The name is what lets the shape be remembered from one call to the next.
    named.NameDatabase();
    named.On(kExistColumnSql).Return(Rows({{"n", "int"}}).Add(0));
    named.On("^delete from AccountingList where ModuleID = \\? and BillID = \\?$");
    named.On("^delete from Accounting where ModuleID = \\? and BillID = \\?$");
    named.On("^exec pn_WriteAccountingData @ModuleID = \\?, @BillID = \\?$");
    for (const char* bill : {"S1", "S2", "S3"}) {
        auto tx = named.Begin();
        WriteAccountingData(*tx, "Sorting", bill);
        DeleteAccountingData(*tx, "Sorting", bill);
        tx->Commit();
    }
    const auto probes = named.All("col_length(quotename(?)");
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_THAT(probes[0].args, ElementsAre(Value("dbo"), Value("Accounting"), Value("AccountingID")));
    EXPECT_THAT(probes[1].args, ElementsAre(Value("dbo"), Value("AccountingList"), Value("AccountingID")));
    // Three bills, each deleted once by the write, which clears old rows before writing, and once
    // by the delete.
    EXPECT_EQ(named.All("delete from AccountingList where ModuleID").size(), 6u);
}

TEST_F(StockWriterTest, WarehouseClosingForUnaudit) {
    db.On(R"(^select top 1 convert\(char\(10\),StockDate,120\) text1 from hstock where Warehouse_No=\? order by )"
          R"(StockDate DESC$)")
        .WithArgs({"W1"})
        .Return(Rows({{"text1", "char"}}).Add("2024-12-31"));
    // The wider pattern comes second and catches whatever the W1 script does not, so W2 finds no
    // closing and gets an empty date instead of an error.
    db.On("from hstock").Return(Rows({{"text1", "char"}}));
    EXPECT_EQ(GetWarehouseHStockSaveDate(db, "W1"), "2024-12-31");
    EXPECT_EQ(GetWarehouseHStockSaveDate(db, "W2"), "");
}

}  // namespace
}  // namespace services

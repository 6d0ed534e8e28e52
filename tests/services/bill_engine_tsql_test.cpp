// The bill save, posting and guards on the T-SQL engine, with the stand-in ERP and the installer's
// objects (among them the accounting procedures).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "common/dbutil/transaction.h"
#include "services/bill_kind.h"
#include "services/bill_save.h"
#include "services/closing.h"
#include "services/stock_writer.h"
#include "support/bill_tables.h"
#include "support/error_text.h"
#include "support/tsql_engine.h"
#include "zucommon/util/json.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using dbutil::Rows;
using testing::ElementsAre;
using testsupport::ErrorText;

class BillEngineTest : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Bills are numbered on the first generation's rule (largest number plus one under an
        // application lock): the engine hands back no OUTPUT parameter of a procedure called
        // through FreeTDS, so the ERP numbering procedure of the later generations cannot be read
        // here. Accounting is run on the third generation by itself (AccountingOfTheThirdGeneration).
        common::config::Config c;
        c.custom.billSaveGoodsUseInputOrder = true;
        common::config::SetConfigForTest(c);
        dbutil::SetErpVersionForTest("635");
        Reset();
    }
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    dbutil::Db& db() { return Db(); }

    // A small ERP: classes of 5, 12 and 8 sizes, two goods, a wholesale and a self-run customer.
    void Reset() {
        for (const char* table :
             {"DictSize",       "Goods",           "GoodsLong",        "Customer",
              "Warehouse",      "Delivery",        "DeliveryGoods",    "DeliveryDetail",
              "Stock",          "StockDetail",     "CStock",           "CStockDetail",
              "Accounting",     "AccountingList",  "HStock",           "HCStock",
              "HReceivable",    "HPayable",        "options",          "PuReceipt",
              "PuReceiptGoods", "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail"})
            db().Exec(std::string("delete from dbo.[") + table + "]");
        const std::pair<const char*, int> classes[] = {{"C5", 5}, {"C12", 12}, {"C8", 8}};
        for (const auto& [cls, n] : classes)
            for (int k = 1; k <= n; ++k)
                db().Exec("insert into DictSize(Size_Class,[size],FieldName) values(?,?,?)", cls,
                          std::string(cls) + "-" + std::to_string(k), dbutil::SizeField(k));
        db().Exec("insert into Goods(Goods_No,Size_Class) values('A','C5'),('B','C12')");
        db().Exec(
            "insert into Customer(Customer_ID,abbrev,Mathod) "
            "values('C1','批发一','批发'),('C2','自营二','自营')");
        db().Exec("insert into Warehouse(Warehouse_No) values('W1')");
        // The user the bills are made by, held by every save as the records a bill names are.
        db().Exec(
            "if not exists (select 1 from dbo.[Right] where UserNo = 'u1') "
            "insert into dbo.[Right](UserNo,UserName) values('u1','u1')");
        db().Exec("delete from DictColor");
        db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红'),('BLU',N'蓝'),('GRN',N'绿')");
        testsupport::GiveGoodsEveryColour(db());
    }

    std::vector<GoodsLine> Lines(std::string_view json) {
        return GoodsLinesFromJson(boost::json::parse(json));
    }

    BillSave Outbound(std::string_view lines, std::string customer = "C1", std::string day = "2025-01-10") {
        BillSave save;
        save.lines = Lines(lines);
        save.user_id = "u1";
        save.write_header = [customer, day](dbutil::Session& tx, const std::string& id) {
            tx.Exec(
                "insert into Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type],[Mode]) "
                "values(?,'W1',?,?,1,'补货')",
                id, customer, day);
        };
        return save;
    }

    static std::vector<std::string> Column(const Rows& rows, const char* column) {
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(row.Text(column));
        return out;
    }
};

constexpr const char* kThreeLines = R"([
    {"goods_id":"B","price":10,"remark":"b1","detail":[{"color_id":"RED","size_id":"C12-1","quantity":1},
                                                        {"color_id":"RED","size_id":"C12-12","quantity":4}]},
    {"goods_id":"A","price":5,"detail":[{"color_id":"BLU","size_id":"C5-2","quantity":2},
                                         {"color_id":"BLU","size_id":"C5-2","quantity":3}]},
    {"goods_id":"B","price":12,"detail":[{"color_id":"RED","size_id":"C12-3","quantity":7}]}
])";

TEST_F(BillEngineTest, SizeCountAndBillQuantityTable) {
    EXPECT_EQ(dbutil::GetSizeCount(db()), 12);
    const std::string id = SaveBill(db(), GetBillKind("sale_outbound"), Outbound(kThreeLines));
    auto tx = db().Begin();
    const std::string table = dbutil::WriteBillQtyDataToTmpDetail(*tx, id, "DeliveryGoods", "DeliveryDetail",
                                                                  "DeliveryID", "DeliveryGoodsID", 0);
    const Rows rows = tx->Query("select goods_id,color_id,size_id,size_field from " + table +
                                " where goods_id='B' and color_id='RED' order by size_id");
    // One row per size of B's class (12 of them) and colour row: two RED rows of B (other prices).
    EXPECT_EQ(rows.size(), 24u);
    EXPECT_EQ(tx->QueryScalar("select size_field from " + table + " where goods_id='A' and size_id='C5-2'"),
              "S2");
}

TEST_F(BillEngineTest, SaveTracedEndToEnd) {
    BillSave save = Outbound(kThreeLines);
    save.post = true;
    const std::string id = SaveBill(db(), GetBillKind("sale_outbound"), save);
    EXPECT_EQ(id, "D000000001");

    // Goods rows in input order (B before A), a goods on two lines of other prices keeps two rows.
    const Rows goods = db().Query(
        "select DeliveryGoodsID,Goods_No,Quantity,UnitPrice,Explain from DeliveryGoods where DeliveryID=? "
        "order by 1",
        id);
    EXPECT_THAT(Column(goods, "DeliveryGoodsID"), ElementsAre(id + "00001", id + "00002", id + "00003"));
    EXPECT_THAT(Column(goods, "Goods_No"), ElementsAre("B", "B", "A"));
    EXPECT_THAT(Column(goods, "Quantity"), ElementsAre("5", "7", "5"));
    EXPECT_THAT(Column(goods, "UnitPrice"), ElementsAre("10.00", "12.00", "5.00"));

    // Each goods row keeps its own cells, in the size column of its size.
    const Rows detail = db().Query(
        "select DeliveryGoodsID,ColorID,Long,S1,S2,S3,S12 from DeliveryDetail where DeliveryGoodsID like ? "
        "order by 1",
        id + "%");
    ASSERT_EQ(detail.size(), 3u);
    EXPECT_EQ(detail[0].Text("S1"), "1");
    EXPECT_EQ(detail[0].Text("S12"), "4");
    EXPECT_EQ(detail[0].Text("S3"), "0");
    EXPECT_EQ(detail[1].Text("S3"), "7");
    EXPECT_EQ(detail[1].Text("S1"), "0");
    EXPECT_EQ(detail[2].Text("S2"), "5");  // two entries of one size add up
    EXPECT_EQ(detail[2].Text("Long"), "0");

    // Posted once, stock taken out of the warehouse with serials in goods-row key order.
    EXPECT_EQ(db().QueryScalar("select cast(Posted as int) from Delivery where DeliveryID=?", id), "1");
    const Rows stock =
        db().Query("select StockCode,Warehouse_No,Goods_No,Quantity from Stock order by StockCode");
    EXPECT_THAT(Column(stock, "StockCode"),
                ElementsAre("000X00000000001", "000X00000000002", "000X00000000003"));
    EXPECT_THAT(Column(stock, "Goods_No"), ElementsAre("B", "B", "A"));
    EXPECT_THAT(Column(stock, "Quantity"), ElementsAre("-5", "-7", "-5"));
    const Rows cells = db().Query("select StockCode,S1,S3,S12 from StockDetail order by StockCode");
    EXPECT_THAT(Column(cells, "S12"), ElementsAre("-4", "0", "0"));
    EXPECT_THAT(Column(cells, "S3"), ElementsAre("0", "-7", "0"));

    // The first generation keeps no accounting rows.
    EXPECT_EQ(db().QueryScalar("select count(*) from Accounting"), "0");

    // A second audit posts nothing more.
    auto tx = db().Begin();
    EXPECT_EQ(ErrorText([&] { PostBill(*tx, GetBillKind("sale_outbound"), id, "u1", 12); }),
              "出货单已经审核过了，不能重复审核");
    tx.reset();
    EXPECT_EQ(db().QueryScalar("select count(*) from Stock"), "3");

    // Un-audit writes the opposite movement.
    auto back = db().Begin();
    WriteBillStock(*back, GetBillKind("sale_outbound"), id, 12, true);
    back->Commit();
    EXPECT_EQ(db().QueryScalar("select sum(Quantity) from Stock"), "0");
    EXPECT_EQ(db().QueryScalar("select max(StockCode) from Stock"), "000X00000000006");
}

TEST_F(BillEngineTest, SetReplacesTheLinesAndDeleteTakesThem) {
    const BillKind& kind = GetBillKind("sale_outbound");
    const std::string id = SaveBill(db(), kind, Outbound(kThreeLines, "C2"));
    BillSave set = Outbound(
        R"([{"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"C5-5","quantity":9}]}])", "C2");
    set.id = id;
    set.write_header = [](dbutil::Session& tx, const std::string& bill) {
        tx.Exec("update Delivery set Delivery_Date='2025-01-11' where DeliveryID=?", bill);
    };
    set.post = true;
    EXPECT_EQ(SaveBill(db(), kind, set), id);
    EXPECT_EQ(db().QueryScalar("select count(*) from DeliveryGoods where DeliveryID=?", id), "1");
    EXPECT_EQ(db().QueryScalar("select S5 from DeliveryDetail where DeliveryGoodsID=?", id + "00001"), "9");
    EXPECT_EQ(db().QueryScalar("select count(*) from DeliveryDetail"), "1");

    // A posted bill is not deleted; an unposted one takes its lines with it.
    auto tx = db().Begin();
    EXPECT_EQ(ErrorText([&] { DeleteBill(*tx, kind, id); }), "出货单已经审核过了，不能被删除");
    EXPECT_EQ(tx->QueryScalar("select count(*) from DeliveryGoods where DeliveryID=?", id), "1");
    tx->Exec("update Delivery set Posted=0 where DeliveryID=?", id);
    DeleteBill(*tx, kind, id);
    EXPECT_EQ(ErrorText([&] { DeleteBill(*tx, kind, "D999"); }), "出货单[D999]不存在");
    // A bill without goods rows moves nothing, and that is no error.
    WriteBillStock(*tx, kind, id, 12, false);
    tx->Commit();
    EXPECT_EQ(db().QueryScalar("select count(*) from DeliveryGoods"), "0");
    EXPECT_EQ(db().QueryScalar("select count(*) from DeliveryDetail"), "0");
    EXPECT_EQ(db().QueryScalar("select count(*) from Stock"), "1");  // the audit's row of the set alone
}

TEST_F(BillEngineTest, AccountingOfTheThirdGeneration) {
    BillSave wholesale = Outbound(kThreeLines, "C1");
    wholesale.post = true;
    const std::string d1 = SaveBill(db(), GetBillKind("sale_outbound"), wholesale);
    BillSave own_shop = Outbound(kThreeLines, "C2");
    own_shop.post = true;
    const std::string d2 = SaveBill(db(), GetBillKind("sale_outbound"), own_shop);

    dbutil::SetErpVersionForTest("zavudodo");
    // A customer return of the third generation: its lines go to the staging tables too.
    const BillKind& ret = GetBillKind("sale_inbound_return");
    auto tx = db().Begin();
    tx->Exec(
        "insert into PuReceipt(PureceiptID,Warehouse_No,Customer_ID,Receipt_Date,[Type],PriceType) "
        "values('W000000001','W1','C1','2025-01-10',3,'补货')");
    const auto work = LoadBillLines(
        *tx,
        Lines(R"([{"goods_id":"A","price":4,"detail":[{"color_id":"BLU","size_id":"C5-1","quantity":2}]}])"),
        12);
    WriteBillLines(*tx, ret, "W000000001", work, 12, false);
    WriteAccountingData(*tx, "Delivery", d1);
    WriteAccountingData(*tx, "Delivery", d1);  // replaced, not added
    WriteAccountingData(*tx, "Delivery", d2);
    WriteAccountingData(*tx, ret.accounting_module, "W000000001");
    EXPECT_EQ(ErrorText([&] { WriteAccountingData(*tx, "ShopTout", "T1"); }), "未实现ShopTout");
    tx->Commit();

    EXPECT_EQ(db().QueryScalar("select count(*) from PuReceiptGoods where PureceiptID='W000000001'"), "1");
    EXPECT_EQ(db().QueryScalar("select count(*) from PuReceiptSSDetail"), "1");
    const Rows acc =
        db().Query("select BillID,AccountingType,RegistrationID,PriceType from Accounting order by BillID");
    // The self-run customer's delivery raises no receivable.
    EXPECT_THAT(Column(acc, "BillID"), ElementsAre(d1, "W000000001"));
    EXPECT_THAT(Column(acc, "AccountingType"), ElementsAre("1", "2"));
    EXPECT_THAT(Column(acc, "RegistrationID"), ElementsAre("C1", "C1"));
    const Rows lines = db().Query(
        "select a.BillID,l.Goods_No,l.Price,l.Quantity,l.Amount from AccountingList l inner join Accounting "
        "a on "
        "a.AccountingID=l.AccountingID order by a.BillID,l.Amount");
    EXPECT_THAT(Column(lines, "Amount"), ElementsAre("25.00", "50.00", "84.00", "8.00"));
}

TEST_F(BillEngineTest, NewOrRestockMarksAndGoodsLength) {
    common::config::Config c;
    c.custom.billSaveGoodsUseInputOrder = true;
    c.custom.goods_has_one_long = true;
    common::config::SetConfigForTest(c);
    db().Exec("insert into GoodsLong(Goods_No,[long]) values('A','0'),('A','175')");
    db().Exec("update Goods set Supply_No='P1' where Goods_No='B'");
    const BillKind& kind = GetBillKind("sale_outbound");
    BillSave earlier = Outbound(
        R"([{"goods_id":"B","price":1,"detail":[{"color_id":"RED","size_id":"C12-1","quantity":1}]}])");
    earlier.post = true;
    SaveBill(db(), kind, earlier);
    const std::string id = SaveBill(db(), kind, Outbound(R"([
        {"goods_id":"B","price":1,"remark":"上新加急","detail":[{"color_id":"RED","size_id":"C12-1","quantity":1},
                                                              {"color_id":"GRN","size_id":"C12-2","quantity":1}]},
        {"goods_id":"A","price":1,"detail":[{"color_id":"BLU","size_id":"C5-1","quantity":1}]}])"));

    auto tx = db().Begin();
    UpdateBillGoodsNewStatus(*tx, id, "Delivery", "DeliveryGoods", "DeliveryID", "Customer_ID", id);
    UpdateBillColorNewStatus(*tx, id, "Delivery", "DeliveryGoods", "DeliveryDetail", "DeliveryID",
                             "DeliveryGoodsID", "Customer_ID", id);
    tx->Commit();
    const Rows goods =
        db().Query("select Goods_No,Explain from DeliveryGoods where DeliveryID=? order by 1", id);
    EXPECT_THAT(Column(goods, "Explain"), ElementsAre("上新", "补货加急"));
    const Rows colours = db().Query(
        "select d.ColorID,d.NewOld,d.Long from DeliveryDetail d inner join DeliveryGoods g on "
        "g.DeliveryGoodsID=d.DeliveryGoodsID where g.DeliveryID=? order by d.ColorID",
        id);
    EXPECT_THAT(Column(colours, "ColorID"), ElementsAre("BLU", "GRN", "RED"));
    EXPECT_THAT(Column(colours, "NewOld"), ElementsAre("上新", "上新", "补货"));
    EXPECT_THAT(Column(colours, "Long"), ElementsAre("175", "0", "0"));  // the goods' one length

    // The purchase-return work table carries the goods' supplier; the caller numbers its rows.
    auto rtx = db().Begin();
    const std::string table = GoodsBillSaveFillTempDetailData(
        *rtx,
        Lines(
            R"([{"goods_id":"B","price":3,"detail":[{"color_id":"RED","size_id":"C12-12","quantity":6}]}])"),
        12);
    const Rows rows = rtx->Query("select supplier_id,size_field,S12,quantity,delivery_date from " + table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text("supplier_id"), "P1");
    EXPECT_EQ(rows[0].Text("S12"), "6");
    EXPECT_EQ(rows[0].Text("delivery_date").size(), 10u);  // the server's date when none is sent
}

TEST_F(BillEngineTest, FailureHalfWayLeavesNothingAndThePoolHealthy) {
    BillSave save = Outbound(kThreeLines);
    save.post = true;
    save.after_lines = [](dbutil::Session& tx, const std::string&, const FoundNames&) {
        tx.Exec("insert into NoSuchTable values(1)");
    };
    EXPECT_THROW(SaveBill(db(), GetBillKind("sale_outbound"), save), dbutil::DbError);
    for (const char* table : {"Delivery", "DeliveryGoods", "DeliveryDetail", "Stock", "Accounting"})
        EXPECT_EQ(db().QueryScalar(std::string("select count(*) from ") + table), "0") << table;

    // Refusals: a size outside the goods' class, a goods that does not exist.
    EXPECT_EQ(
        ErrorText([&] {
            SaveBill(
                db(), GetBillKind("sale_outbound"),
                Outbound(
                    R"([{"goods_id":"A","detail":[{"color_id":"RED","size_id":"C12-9","quantity":1}]}])"));
        }),
        "货品[A]的尺码组没有尺码[C12-9]");
    EXPECT_EQ(
        ErrorText([&] {
            SaveBill(
                db(), GetBillKind("sale_outbound"),
                Outbound(
                    R"([{"goods_id":"Z","detail":[{"color_id":"RED","size_id":"C5-1","quantity":1}]}])"));
        }),
        "货品[Z]不存在");
    EXPECT_EQ(
        ErrorText([&] {
            SaveBill(
                db(), GetBillKind("sale_outbound"),
                Outbound(
                    R"([{"goods_id":"A","detail":[{"color_id":"PINK","size_id":"C5-1","quantity":1}]}])"));
        }),
        "颜色[PINK]不存在");

    // The same connections serve the next save.
    const std::string id = SaveBill(db(), GetBillKind("sale_outbound"), Outbound(kThreeLines));
    EXPECT_EQ(db().QueryScalar("select count(*) from DeliveryGoods where DeliveryID=?", id), "3");
    EXPECT_EQ(db().QueryScalar("select @@trancount"), "0");
}

TEST_F(BillEngineTest, ClosingGuardsOnStoredBills) {
    db().Exec("insert into HStock(Warehouse_No,StockDate) values('W1','2024-06-30'),('W1','2024-12-31')");
    db().Exec("insert into HReceivable(Customer_ID,SaveDate) values('C1','2024-03-31')");
    db().Exec("insert into HCStock(Customer_ID,StockDate) values('S1','2024-12-31'),('S1','2024-01-31')");
    const BillKind& kind = GetBillKind("sale_outbound");
    const std::string on_day = SaveBill(db(), kind, Outbound(kThreeLines, "C1", "2024-12-31"));
    const std::string after = SaveBill(db(), kind, Outbound(kThreeLines, "C1", "2025-01-01"));
    EXPECT_EQ(ErrorText([&] { CheckAuditClosings(db(), kind, on_day); }),
              "在2024-12-31存在库存结存，此日期之前的单据不能保存");
    EXPECT_EQ(ErrorText([&] { CheckAuditClosings(db(), kind, after); }), "(no error)");
    // A bill that does not exist (deleted since the caller's checks) is not found: its empty day
    // never meets a closing.
    EXPECT_EQ(ErrorText([&] { CheckAuditClosings(db(), kind, "D404"); }), "出货单[D404]不存在");
    // The shop's newest closing counts, whatever order its rows lie in.
    EXPECT_EQ(MorvayGetCustomerHStockDate(db(), "S1"), "2024-12-31");
    EXPECT_EQ(MorvayGetWarehouseHStockDate(db(), "W2"), "");
    const auto& guard = GetUnauditGuard("sale_outbound");
    EXPECT_EQ(ErrorText([&] { CheckUnauditClosings(db(), guard, "2024-12-31", "C1", "W1"); }),
              "出货单已经做过仓库库存结存，不能反审核，结存日期为2024-12-31");
    EXPECT_EQ(ErrorText([&] { CheckUnauditClosings(db(), guard, "2025-01-01", "C1", "W1"); }), "(no error)");

    // A save that audits meets the audit's closings before it posts; nothing of it stays.
    BillSave post = Outbound(kThreeLines, "C1", "2024-12-31");
    post.post = true;
    EXPECT_EQ(ErrorText([&] { SaveBill(db(), kind, post); }),
              "在2024-12-31存在库存结存，此日期之前的单据不能保存");
    EXPECT_EQ(db().QueryScalar("select count(*) from Delivery"), "2");
    EXPECT_EQ(db().QueryScalar("select count(*) from Stock"), "0");
    // An audited bill is not changed.
    auto tx = db().Begin();
    PostBill(*tx, kind, after, "u1", 12);
    tx->Commit();
    BillSave set = Outbound(kThreeLines);
    set.id = after;
    EXPECT_EQ(ErrorText([&] { SaveBill(db(), kind, set); }), "出货单已经审核过了，不能被修改");
}

TEST_F(BillEngineTest, StandInSizeCellsAndColours) {
    db().Exec("delete from GoodsColor");
    db().Exec("delete from DictColor where ColorID<>'RED'");
    db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('A','BLU')");
    const Rows colours =
        db().Query("select colorid,color from vgoodscolor where goods_no='A' order by colorid");
    EXPECT_THAT(Column(colours, "color"), ElementsAre("", "红"));

    auto tx = db().Begin();
    tx->Exec("select 'A' Goods_No,'RED' ColorID," + dbutil::GetSizeFieldsJoinText(12, "", false, false, "") +
             " into ##billeng_rows from (select " + dbutil::GetSizeFieldsCast0JoinText(12) + ") z");
    tx->Exec("update ##billeng_rows set S2=4");
    tx->Exec("exec p_GetColDataFromSize @RowTable = ? , @ColTable = ?", "##billeng_rows", "##billeng_cols");
    const Rows cells = tx->Query("select [size],quantity from ##billeng_cols order by [size]");
    EXPECT_EQ(cells.size(), 5u);  // one row per size of A's class
    EXPECT_EQ(tx->QueryScalar("select quantity from ##billeng_cols where [size]='C5-2'"), "4");
    // A name QUOTENAME cannot quote is refused before any statement is built from it.
    EXPECT_THROW(tx->Exec("exec p_GetColDataFromSize @RowTable = ? , @ColTable = ?", "##billeng_rows",
                          "##" + std::string(140, 'x')),
                 dbutil::DbError);
}

// Numbers and stock serials come from sp_getapplock held to the end of each save's transaction.
// A save that waits longer than the lock's wait (a loaded machine) answers the busy text and keeps
// nothing; every save that succeeds has a number and three serials of its own.
TEST_F(BillEngineTest, ConcurrentSavesGetDifferentNumbersAndSerials) {
    constexpr int kSaves = 4;
    std::barrier start(kSaves);
    std::vector<std::string> ids(kSaves), errors(kSaves);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSaves; ++i) {
        threads.emplace_back([&, i] {
            BillSave save = Outbound(kThreeLines);
            save.post = true;
            start.arrive_and_wait();
            try {
                ids[i] = SaveBill(db(), GetBillKind("sale_outbound"), save);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    std::vector<std::string> saved;
    for (int i = 0; i < kSaves; ++i) {
        if (errors[i].empty())
            saved.push_back(ids[i]);
        else
            EXPECT_EQ(errors[i], dbutil::kNumberBusyText);
    }
    // The first save to take the lock waits for nobody.
    ASSERT_FALSE(saved.empty());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(std::unique(saved.begin(), saved.end()), saved.end());
    EXPECT_EQ(db().QueryScalar("select count(*) from Delivery"), std::to_string(saved.size()));
    const int serials = 3 * static_cast<int>(saved.size());
    EXPECT_EQ(db().QueryScalar("select count(distinct StockCode) from Stock"), std::to_string(serials));
    std::string last = std::to_string(serials);
    EXPECT_EQ(db().QueryScalar("select max(StockCode) from Stock"),
              "000X" + std::string(11 - last.size(), '0') + last);
}

}  // namespace
}  // namespace services

// The warehouse transfer and stocktaking bills through their handlers on the T-SQL engine with
// the stand-in ERP: saves and their refusals as tables over the five kinds, the audits with the
// automatic transfer-in, and the reads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_shop_pdstock.h"
#include "httpsrv/vantoq/httppost/post_warehouse_movein.h"
#include "httpsrv/vantoq/httppost/post_warehouse_moveout.h"
#include "httpsrv/vantoq/httppost/post_warehouse_moveout_cmd.h"
#include "httpsrv/vantoq/httppost/post_warehouse_pdstock.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::JsonObject;

// One row of expectations per bill kind, so a test can loop over the kinds and compare tables,
// keys and texts without branching. The objects below are filled by position, and many
// neighbouring fields are plain strings: two swapped values still compile and show up only as a
// wrong query or a wrong expected text.
struct Kind {
    // More than a trace label: EachWriteNeedsItsRight inserts it as the perm_id of a role right,
    // so it must equal the id under which the handlers check that kind's rights.
    const char* name;
    // The seven handlers share one type, so the compiler cannot catch two of them given in the
    // wrong order. The order is add, set, del, state, get, list, print.
    ReplyFunc add, set, del, state, get, list, print;
    const char* table;      // header table
    const char* id_column;  // its key
    const char* goods;      // goods table every save writes
    const char* detail;     // its size rows
    const char* date;       // bill day column
    const char* head;       // the place keys of a request's data
    const char* title;      // of the not-found text
    // The three refusals of an audited bill are compared word for word. They are kept apart
    // because the wording is not uniform: the transfer-out says 仓库调出 on a set or delete but 仓库调出单
    // on a second audit.
    const char* audited_set;
    const char* audited_del;
    const char* audited_state;
    // These numbers are the rows SetUp inserts by hand. A handler that looked a bill up by number
    // alone, without its type, would find them, which is what the tests with this field rule out.
    const char* other_id;  // a header row of another kind in the same table; "" when none
    // A full statement with one placeholder for the closing day. It must be "" and not null when
    // unused, since the closing test reads its first character to decide which branch to take.
    const char* closing;   // a closing on the bill day of the place that guards the save; "" when none
};

// The closing that guards this kind lies on W1, the warehouse that gives the goods. D0001 shares
// the Delivery table but carries type 1, while the bills this kind saves carry type 3.
const Kind kMoveOut{"warehouse_moveout",
                    WarehouseMoveOutAdd,
                    WarehouseMoveOutSet,
                    WarehouseMoveOutDel,
                    WarehouseMoveOutState,
                    WarehouseMoveOutGet,
                    WarehouseMoveOutList,
                    WarehouseMoveOutPrintData,
                    "Delivery",
                    "DeliveryID",
                    "DeliveryGoods",
                    "DeliveryDetail",
                    "Delivery_Date",
                    R"("out_warehouse_id":"W1","in_warehouse_id":"W2")",
                    "仓库调出单",
                    "仓库调出已经审核过了，不能被修改",
                    "仓库调出已经审核过了，不能被删除",
                    "仓库调出单已经审核过了，不能重复审核",
                    "D0001",
                    "insert into HStock(Warehouse_No,StockDate) values('W1',?)"};
// Here the guarding closing lies on W2, the receiving warehouse. The goods and detail names cover
// one pair of line tables; the transfer-in also fills PuReceiptSSGoods and PuReceiptSSDetail,
// which tests check by name where it matters.
const Kind kMoveIn{"warehouse_movein",
                   WarehouseMoveInAdd,
                   WarehouseMoveInSet,
                   WarehouseMoveInDel,
                   WarehouseMoveInState,
                   WarehouseMoveInGet,
                   WarehouseMoveInList,
                   WarehouseMoveInPrintData,
                   "PuReceipt",
                   "PuReceiptID",
                   "PuReceiptGoods",
                   "PuReceiptDetail",
                   "Receipt_Date",
                   R"("out_warehouse_id":"W1","in_warehouse_id":"W2")",
                   "仓库调入单",
                   "仓库调入单已经审核过了，不能被修改",
                   "仓库调入单已经审核过了，不能被删除",
                   "仓库调入单已经审核过了，不能重复审核",
                   "W0001",
                   "insert into HStock(Warehouse_No,StockDate) values('W2',?)"};
// SetUp puts no row of another kind into Applyout, so the other number is empty and the loop over
// foreign numbers skips it. The closing looks at the giving warehouse W1, as for the transfer-out.
const Kind kNotice{"warehouse_moveout_cmd",
                   WarehouseMoveOutCmdAdd,
                   WarehouseMoveOutCmdSet,
                   WarehouseMoveOutCmdDel,
                   WarehouseMoveOutCmdState,
                   WarehouseMoveOutCmdGet,
                   WarehouseMoveOutCmdList,
                   WarehouseMoveOutCmdPrintData,
                   "Applyout",
                   "ApplyoutID",
                   "ApplyoutGoods",
                   "ApplyoutDetail",
                   "Esti_Date",
                   R"("out_warehouse_id":"W1","in_warehouse_id":"W2")",
                   "仓库调出通知单",
                   "仓库调出通知已经审核过了，不能被修改",
                   "仓库调出通知已经审核过了，不能被删除",
                   "仓库调出通知单已经审核过了，不能重复审核",
                   "",
                   "insert into HStock(Warehouse_No,StockDate) values('W1',?)"};
// Shares all its tables with the warehouse count below. P0001 is a warehouse row of type 1,
// whereas shop counts are stored with type 2, so the type is what separates the two kinds.
const Kind kShopCount{"shop_pdstock",
                      ShopPdStockAdd,
                      ShopPdStockSet,
                      ShopPdStockDel,
                      ShopPdStockState,
                      ShopPdStockGet,
                      ShopPdStockList,
                      ShopPdStockPrintData,
                      "PdStock",
                      "PdStockID",
                      "PdStockGoods",
                      "PdStockDetail",
                      "PdStock_Date",
                      R"("shop_id":"S1")",
                      "店铺盘点单",
                      "盘点单已经审核过了，不能被修改",
                      "盘点单已经审核过了，不能被删除",
                      "盘点单已经审核过了，不能重复审核",
                      "P0001",
                      ""};
// The mirror of the shop count: the foreign number P0002 is a shop row of type 2 in the same
// table. Both counting kinds have an empty closing because their saves are not guarded.
const Kind kWarehouseCount{"warehouse_pdstock",
                           WarehousePdStockAdd,
                           WarehousePdStockSet,
                           WarehousePdStockDel,
                           WarehousePdStockState,
                           WarehousePdStockGet,
                           WarehousePdStockList,
                           WarehousePdStockPrintData,
                           "PdStock",
                           "PdStockID",
                           "PdStockGoods",
                           "PdStockDetail",
                           "PdStock_Date",
                           R"("warehouse_id":"W1")",
                           "仓库盘点单",
                           "盘点单已经审核过了，不能被修改",
                           "盘点单已经审核过了，不能被删除",
                           "盘点单已经审核过了，不能重复审核",
                           "P0002",
                           ""};
// Pointers rather than copies, so a test can single out one kind by address, as the closing test
// does with the notice. The two counting kinds share their tables, so whole-table counts taken in
// a loop must be read again for each kind.
const Kind* const kKinds[] = {&kNotice, &kMoveOut, &kMoveIn, &kShopCount, &kWarehouseCount};

// The standard lines: one goods A in one colour, 2 of M1 and 3 of M2. That makes 5 pieces, worth
// 250 at the sent price of 50 and 400 at the list price of 80; many expected totals rest on these
// numbers. It is a fragment without outer braces, to be joined into a data object.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2},)"
    R"({"color_id":"RED","size_id":"M2","quantity":3}]}])";

// Fixture that gives each test the same small shop world and helpers that build request bodies and
// read the result straight from the tables. The tests count whole tables, so they depend on the
// exact rows SetUp leaves behind.
class StockBillsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here. Without this the statements below would run without the set-up
        // they need.
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        // Counts such as "0" rows in Stock or "2" in PdStock are taken over whole tables, so rows
        // left by an earlier test would falsify them.
        for (const char* table : {"DictSize",        "DictColor",        "GoodsColor",
                                  "Goods",           "Customer",         "Warehouse",
                                  "Right",           "Delivery",         "DeliveryGoods",
                                  "DeliveryDetail",  "Pureceipt",        "PuReceiptGoods",
                                  "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail",
                                  "Applyout",        "ApplyoutGoods",    "ApplyoutDetail",
                                  "PdStock",         "PdStockGoods",     "PdStockDetail",
                                  "Stock",           "StockDetail",      "CStock",
                                  "CStockDetail",    "HStock",           "HCStock",
                                  "GoodsLabel",      "GoodsLabelBill"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        for (const char* table : {"ztuser", "ztuser_role", "perm_role", "perm_role_detail"})
            Db().Exec("delete from " + dbutil::FullTableName(table));
        // The option row is updated and not deleted, so it can still hold "1" from the test
        // before. Each test starts with the automatic transfer-in off and turns it on itself.
        Option("0");
        // Ties each size to a quantity column: M1 to S1, M2 to S2, M3 to S3. This is why tests
        // look for the 3 pieces of M2 in S2 and why a check on S1 makes a save of M1 fail.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The list price of 80 differs on purpose from the 50 sent with the lines, so a reply
        // shows which of the two prices it was built from.
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        // The name and the abbreviation differ, so the read test can tell which of them a reply
        // shows as the shop name.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod) "
            "values('S1',N'一号店','one',N'自营')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓'),('W2',N'分仓')");
        // U1 is a super user here and an administrator in ztuser below. The clerk U2 that some
        // tests add has 0 in both places, so the refusals there come from missing rights.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1)");
        // Bills of other kinds in the same header tables.
        Db().Exec(
            "insert into Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type]) "
            "values('D0001','W1','S1','2030-05-01',1)");
        // Type 3 keeps this receipt apart from the transfer-ins, whose automatic one is stored
        // with type 2. It stays unaudited, and W0001 serves as the foreign number of the
        // transfer-in kind.
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Warehouse_No,Customer_ID,Receipt_Date,[Type]) "
            "values('W0001','W2','S1','2030-05-01',3)");
        // The two counts cross over: P0001 counts a warehouse and is the foreign number of the
        // shop kind, P0002 counts a shop and is that of the warehouse kind. Together they are the
        // 2 PdStock rows several tests expect before or after refused writes.
        Db().Exec(
            "insert into PdStock(PdStockID,Warehouse_No,PdStock_Date,[Type]) "
            "values('P0001','W1','2030-05-01',1)");
        Db().Exec(
            "insert into PdStock(PdStockID,Customer_ID,PdStock_Date,[Type]) "
            "values('P0002','S1','2030-05-01',2)");
        LogIn("U1");
    }
    void TearDown() override {
        // The version chosen in SetUp is not tied to the life of this object, so it is cleared
        // here; otherwise "mq", or another version set by a test that stopped early, could carry
        // over to later tests.
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // Switches the automatic transfer-in, "1" for on and "0" for off. It is an update, so it
    // relies on the option row being there already; with no such row it would change nothing and
    // raise no error.
    static void Option(const char* content) {
        Db().Exec("update " + dbutil::FullTableName("option_setting") +
                      " set content = ? where id = 'warehouse_moveout_auto_movein'",
                  std::string(content));
    }
    // A missing value becomes "(null)", which matches none of the expected texts. In T-SQL a text
    // joined with + to a null becomes null as a whole, so one null column in a joined read makes
    // the comparison fail instead of passing unnoticed.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // Builds the body of an add. The extra keys land right before the detail key, so a non-empty
    // one must end with a comma, as in "state":1, with its comma. A set reuses the body by
    // dropping the first brace with substr(1) and putting {"id":"...", in front. The time of day
    // in bill_date is there to show which kinds keep it.
    static std::string Data(const Kind& k, const std::string& more = "") {
        return std::string(R"({"fields":[],"data":{)") + k.head + R"(,"bill_date":"2030-05-02 10:11:12",)" +
               more + kLines + "}}";
    }
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. A refused
    // save therefore comes back as an empty number, and callers that go on to use it check for
    // that first.
    static std::string Add(const Kind& k, const std::string& more = "") {
        const auto a = Post(k.add, Data(k, more));
        EXPECT_EQ(a.errcode(), 0) << k.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // Starts with a blank so it can be put straight after a table name. The number is written into
    // the statement as text, which is enough for the numbers the tests create.
    static std::string Where(const Kind& k, const std::string& id) {
        return std::string(" where ") + k.id_column + "='" + id + "'";
    }
    static std::string Count(const Kind& k, const std::string& table) {
        return Scalar("select count(*) from " + table);
    }
    // Gives goods rows and size rows as one text such as "1/1", over the whole tables. It is meant
    // for comparing before and after a refused or failed save, not for counting one bill.
    static std::string Lines(const Kind& k) {
        return Scalar(std::string("select count(*) from ") + k.goods) + "/" +
               Scalar(std::string("select count(*) from ") + k.detail);
    }
    // The body of an audit request, with state 1 asking for the bill to be audited.
    static std::string Id(const std::string& id) { return R"({"id":")" + id + R"(","state":1})"; }
};

// Every place of the chain: notice, transfer-out taking it up, its audit receiving the goods at
// the other warehouse, the transfer-in read back.
TEST_F(StockBillsTsql, TheTransferChainWithTheAutomaticTransferIn) {
    const std::string notice = Add(kNotice);
    ASSERT_FALSE(notice.empty());
    EXPECT_EQ(Post(kNotice.state, Id(notice)).errcode(), 0);
    // PostUser holds the logged-in user, so this also shows that the audit is recorded under the
    // session's user and not just flagged.
    EXPECT_EQ(Scalar("select cast(Posted as varchar)+'|'+PostUser from Applyout" + Where(kNotice, notice)),
              "1|U1");
    const std::string out = Add(kMoveOut, R"("moveout_cmd_id":")" + notice + R"(",)");
    ASSERT_FALSE(out.empty());
    // The type 3 sets the bill apart from the seeded D0001. No outbound mode was sent, so 补货 is
    // the default the save fills in, and the day comes from the request, not from the clock.
    EXPECT_EQ(Scalar("select ApplyOutId+'|'+cast([Type] as "
                     "varchar)+'|'+[Mode]+'|'+convert(char(10),Delivery_Date,120) "
                     "from Delivery" +
                     Where(kMoveOut, out)),
              notice + "|3|补货|2030-05-02");
    // Saving moves nothing; stock changes with the audit. The check stands before the audit so
    // that the sums further down can be laid to it alone.
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");

    // Switched on after the transfer-out was saved, so the transfer-in that follows shows the
    // option being read at the audit and not at the save.
    Option("1");
    ASSERT_EQ(Post(kMoveOut.state, Id(out)).errcode(), 0);
    // The second audit must be refused before it reaches the stock, or the sums below would read
    // -10 and 10 instead of -5 and 5.
    EXPECT_EQ(Post(kMoveOut.state, Id(out)).errmsg(), "仓库调出单已经审核过了，不能重复审核");
    // Flag becomes 1 when the audit also creates the transfer-in. The next test shows it staying 0
    // when the option is off.
    EXPECT_EQ(Scalar("select cast(Posted as varchar)+'|'+cast(Flag as varchar) from Delivery" +
                     Where(kMoveOut, out)),
              "1|1");
    // The link back is DeliveryID. The receipt day is compared with the server's own date, because
    // the automatic transfer-in is dated today and does not take over the 2030-05-02 of the
    // transfer-out.
    const auto in = Db().Query(
        "select PuReceiptID id,Warehouse_No+'|'+FmWarehouse_No+'|'+cast(Posted as varchar)+'|'+cast([Type] "
        "as varchar)+"
        "'|'+Remark v,case when datediff(day,Receipt_Date,getdate())=0 then 1 else 0 end today from "
        "PuReceipt "
        "where DeliveryID=?",
        out);
    ASSERT_EQ(in.size(), 1u);
    const std::string movein = in[0].Text("id");
    // Reads as received at W2, sent from W1, already audited, type 2, and a remark naming the
    // source. The places are swapped against the transfer-out, whose own warehouse is the giving
    // one.
    EXPECT_EQ(in[0].Text("v"), "W2|W1|1|2|由仓库调出单" + out + "自动产生");
    EXPECT_EQ(in[0].Text("today"), "1");
    // Both pairs, each line under the transfer-out's line number.
    for (const char* table : {"PuReceiptGoods", "PuReceiptSSGoods"}) {
        // The key column is named after its table, so it has to be chosen along with it. The key
        // itself is the bill number followed by a five-digit line number, here 00001, and the
        // quantity is the 5 pieces of both sizes.
        const std::string key =
            std::string(table) == "PuReceiptGoods" ? "PuReceiptGoodsID" : "PuReceiptSSGoodsID";
        EXPECT_EQ(Scalar("select " + key + "+'|'+cast(Quantity as varchar) from " + table),
                  movein + "00001|5");
    }
    // The total of 5 alone would not show sizes that changed places. S2 is the column of M2, so a
    // 3 there shows the size split was carried over.
    EXPECT_EQ(
        Scalar("select count(*) from PuReceiptDetail where PuReceiptGoodsID='" + movein + "00001' and S2=3"),
        "1");
    EXPECT_EQ(Scalar("select count(*) from PuReceiptSSDetail where PuReceiptSSGoodsID='" + movein + "00001'"),
              "1");
    // Stock was empty, so giving 5 pieces leaves W1 at -5: the audit does not need stock on hand.
    // W2 gains the same 5, and the two sums cancel out.
    EXPECT_EQ(Scalar("select rtrim(Warehouse_No)+'|'+cast(sum(Quantity) as varchar) from Stock where "
                     "Warehouse_No='W1' group by Warehouse_No"),
              "W1|-5");
    EXPECT_EQ(Scalar("select rtrim(Warehouse_No)+'|'+cast(sum(Quantity) as varchar) from Stock where "
                     "Warehouse_No='W2' group by Warehouse_No"),
              "W2|5");
    // One row for each warehouse: the two sizes of a colour share a row and sit in its size
    // columns, so 2 and not 4.
    EXPECT_EQ(Scalar("select count(*) from StockDetail"), "2");

    // The blanks around the number are deliberate; the read trims them.
    const auto get = Post(kMoveIn.get, R"({"id":" )" + movein + R"( "})");
    ASSERT_EQ(get.errcode(), 0) << get.body;
    const auto& bill = get.data().as_object();
    EXPECT_EQ(bill.at("moveout_id").as_string(), out);
    EXPECT_EQ(bill.at("in_warehouse_name").as_string(), "分仓");
    EXPECT_EQ(bill.at("state").as_int64(), 1);
    ASSERT_EQ(bill.at("detail").as_array().size(), 1u);
    const auto& line = bill.at("detail").as_array()[0].as_object();
    // The price was never sent for the transfer-in. It is the 50 of the transfer-out line, copied
    // when the receipt was created.
    EXPECT_EQ(line.at("price").to_number<double>(), 50);
    // The whole size class is listed, M3 included, although no line has a quantity for it.
    EXPECT_EQ(zucommon::util::ToJson(bill.at("sizes")), R"([{"id":"C3","sizes":["M1","M2","M3"]}])");
}

// Runs the same transfer-out through a refused and then an accepted audit, changing only the
// option between them. The bill must stay fit for audit after the refusal.
TEST_F(StockBillsTsql, TheAuditOfATransferOutWithTheOptionOffAndWithLabels) {
    const std::string out = Add(kMoveOut);
    // Both labels start equal, in W1 with status 1. Only L1 is tied to the transfer-out, so L2
    // shows that the audit touches the labels of its own bill and leaves the others.
    Db().Exec("insert into GoodsLabel(LabelNo,LabelStatus,Warehouse_No) values('L1',1,'W1'),('L2',1,'W1')");
    Db().Exec("insert into GoodsLabelBill(LabelNo,AccBillNo,AccBillType) values('L1',?,N'仓库调出')", out);
    Configure([](common::config::Config& c) { c.custom.use_goods_label = true; });
    Option("1");
    EXPECT_EQ(Post(kMoveOut.state, Id(out)).errmsg(), "启用唯一码时仓库调出单不能自动生成调入单");
    // The refusal has to come before anything is posted: the bill is still unaudited and no stock
    // row exists, which is also what lets the audit below succeed.
    EXPECT_EQ(Scalar("select cast(isnull(Posted,0) as varchar) from Delivery" + Where(kMoveOut, out)), "0");
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
    Option("0");
    ASSERT_EQ(Post(kMoveOut.state, Id(out)).errcode(), 0);
    EXPECT_EQ(Scalar("select cast(isnull(Flag,0) as varchar) from Delivery" + Where(kMoveOut, out)), "0");
    // With the option off the audit is one-sided: W1 gives its 5 pieces, no receipt is created,
    // and W2 gets nothing until a transfer-in is entered and audited by itself.
    EXPECT_EQ(Scalar("select count(*) from PuReceipt where DeliveryID='" + out + "'"), "0");
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "-5");
    EXPECT_EQ(Scalar("select count(*) from Stock where Warehouse_No='W2'"), "0");
    // The label on the bill goes from 1 to 3 while the untied one stays at 1.
    EXPECT_EQ(Scalar("select cast(LabelStatus as varchar) from GoodsLabel where LabelNo='L1'"), "3");
    EXPECT_EQ(Scalar("select cast(LabelStatus as varchar) from GoodsLabel where LabelNo='L2'"), "1");

    // The transfer-in's audit moves its labels to its warehouse.
    const std::string in = Add(kMoveIn);
    // L2 has been left alone so far, still in W1 with status 1, so both its new status and its new
    // warehouse can come only from the audit that follows.
    Db().Exec("insert into GoodsLabelBill(LabelNo,AccBillNo,AccBillType) values('L2',?,N'仓库调入')", in);
    ASSERT_EQ(Post(kMoveIn.state, Id(in)).errcode(), 0);
    EXPECT_EQ(
        Scalar("select cast(LabelStatus as varchar)+'|'+Warehouse_No from GoodsLabel where LabelNo='L2'"),
        "2|W2");
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W2'"), "5");
}

// A transfer-in entered by hand receives the transfer-out: its audit creates no second one, and
// no second transfer-in may name it.
TEST_F(StockBillsTsql, ATransferOutIsReceivedOnce) {
    const std::string out = Add(kMoveOut);
    // The transfer-in names a transfer-out that has not been audited yet, and the save accepts
    // that. The reference counts from this moment, since the second transfer-in is refused while
    // both bills are still drafts.
    const std::string in = Add(kMoveIn, R"("moveout_id":")" + out + R"(",)");
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(Post(kMoveIn.add, Data(kMoveIn, R"("moveout_id":")" + out + R"(",)")).errmsg(),
              "此调出单已经被调入单[" + in + "]引用，不能被重复引用");
    // Its own reference does not refuse its set.
    EXPECT_EQ(Post(kMoveIn.set,
                   R"({"id":")" + in + R"(",)" + Data(kMoveIn, R"("moveout_id":")" + out + R"(",)").substr(1))
                  .errcode(),
              0);
    // With the option on this audit would normally create a receipt. The one entered by hand
    // already names the bill, so the count stays at 1.
    Option("1");
    ASSERT_EQ(Post(kMoveOut.state, Id(out)).errcode(), 0);
    EXPECT_EQ(Scalar("select count(*) from PuReceipt where DeliveryID='" + out + "'"), "1");
    // The transfer-in entered by hand is still a draft, so the audit of the transfer-out must not
    // bring its goods into W2 either.
    EXPECT_EQ(Scalar("select count(*) from Stock where Warehouse_No='W2'"), "0");
}

// Two audits of one transfer-out at once post it once: one transfer-in, one set of stock rows.
TEST_F(StockBillsTsql, TwoAuditsAtOncePostOnce) {
    const std::string out = Add(kMoveOut);
    Option("1");
    // Sized before the threads start, and each thread writes its own element, so no lock is needed
    // and nothing is moved while they run.
    std::vector<int64_t> codes(2);
    std::vector<std::thread> threads;
    // The session is taken once and handed to both requests, so the threads act as the same user
    // without either of them logging in.
    const std::string sid = LogIn("U1");
    // Holds both threads until each is ready, so the requests go out together. Without it the
    // first could finish before the second began, and the test would show no more than an ordinary
    // repeated audit.
    std::barrier start(2);
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            codes[i] = Post(kMoveOut.state, Id(out), sid).errcode();
        });
    for (auto& t : threads)
        t.join();
    // One audit returns 0 and the other 500, in whichever order they win. Two successes would give
    // 0 and two failures 1000. The stock of -5 below rules out a second posting that was merely
    // reported as failed.
    EXPECT_EQ(codes[0] + codes[1], 500);
    EXPECT_EQ(Scalar("select count(*) from PuReceipt where DeliveryID='" + out + "'"), "1");
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "-5");
}

// The refusals of a save in their order, the same over the five kinds.
TEST_F(StockBillsTsql, SavesRefuseInTheirOrder) {
    // Each case leaves something out and names the first refusal it must meet. The kind is a
    // reference, which works because the kinds outlive the test.
    struct Case {
        const Kind& kind;
        std::string data;
        const char* message;
    };
    // Made a string so that the literals below can be joined to it with +, which two plain
    // character arrays do not allow.
    const std::string lines = kLines;
    // Some cases are wrong in two ways to fix the order. An empty shop_id without lines answers
    // with the missing shop, so the place is looked at before the lines. A detail that is an
    // object instead of a list counts as missing, the same as an empty list.
    const Case cases[] = {
        {kMoveOut, R"("in_warehouse_id":"W2",)" + lines, "调出仓库不能为空"},
        {kMoveOut, R"("out_warehouse_id":"W1",)" + lines, "调入仓库不能为空"},
        {kMoveOut, R"("out_warehouse_id":"W1","in_warehouse_id":"W2","detail":[])", "出货明细不能为空"},
        {kMoveIn, R"("out_warehouse_id":"","in_warehouse_id":"W2",)" + lines, "调出仓库不能为空"},
        {kMoveIn, R"("out_warehouse_id":"W1","in_warehouse_id":"W2","detail":{})", "出货明细不能为空"},
        {kNotice, R"("out_warehouse_id":"W1",)" + lines, "调入仓库不能为空"},
        {kNotice, R"("out_warehouse_id":"W1","in_warehouse_id":"W2")", "单据明细不能为空"},
        {kShopCount, R"("shop_id":"")", "盘点店铺不能为空"},
        {kShopCount, R"("shop_id":"S1")", "盘点明细不能为空"},
        {kWarehouseCount, lines, "盘点仓库不能为空"},
        {kWarehouseCount, R"("warehouse_id":"W1","detail":[])", "盘点明细不能为空"},
        // What a save names must exist.
        {kMoveOut, R"("out_warehouse_id":"W9","in_warehouse_id":"W2",)" + lines, "仓库[W9]不存在"},
        {kMoveIn, R"("out_warehouse_id":"W1","in_warehouse_id":"W8",)" + lines, "仓库[W8]不存在"},
        {kShopCount, R"("shop_id":"S9",)" + lines, "店铺[S9]不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " " + c.data);
        // The body is put together here instead of with Data(), because Data() always adds the
        // places, the day and the lines, the very things these cases leave out.
        EXPECT_EQ(Post(c.kind.add, R"({"fields":[],"data":{)" + c.data + "}}").errmsg(), c.message);
    }
    // `fields` limits the keys: a list without the lines is refused even when data holds them.
    EXPECT_EQ(Post(kMoveOut.add, R"({"fields":["out_warehouse_id","in_warehouse_id"],"data":{)" +
                                     std::string(kMoveOut.head) + "," + lines + "}}")
                  .errmsg(),
              "出货明细不能为空");
    // The same limit from the other side: shop_id is in the data but not in fields, so the shop
    // counts as not given.
    EXPECT_EQ(Post(kShopCount.add, R"({"fields":["detail"],"data":{"shop_id":"S1",)" + lines + "}}").errmsg(),
              "盘点店铺不能为空");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // `fields` naming none of the bill's keys: success without data, nothing looked at.
        const auto none = Post(k->add, R"({"fields":["nothing"],"data":{"x":1}})");
        EXPECT_EQ(none.body, R"({"errcode":0})");
    }
    // The notice table is empty and PdStock holds just the two rows of SetUp, so neither the
    // refusals nor the empty successes wrote a header.
    EXPECT_EQ(Scalar("select count(*) from Applyout"), "0");
    EXPECT_EQ(Scalar("select count(*) from PdStock"), "2");
}

// Each write without its right is refused with the right's text and writes nothing; a save that
// audits needs the audit right beside its own.
TEST_F(StockBillsTsql, EachWriteNeedsItsRight) {
    // The clerk gets a role that has no rights yet, so each refusal comes from a missing right and
    // not from a missing user or role.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    Db().Exec("insert into " + dbutil::FullTableName("perm_role") + "(id,name,state) values('R1','r1',1)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser_role") + "(user_id,role_id) values('U2','R1')");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The login decides who the following requests run as. The bill is saved by U1 and then
        // attacked as U2, so the loop must switch back at its start for the next kind.
        LogIn("U1");
        const std::string id = Add(*k);
        ASSERT_FALSE(id.empty());
        // An unaudited bill may hold null in Posted, and a null would turn the joined text into
        // null, so both parts are given a fallback.
        const std::string read =
            std::string("select cast(isnull(Posted,0) as varchar)+'|'+isnull(Remark,'') from ") + k->table +
            Where(*k, id);
        // Taken after the bill was saved, so they include it and the seeded rows. Each refused
        // write is then measured against this state, whatever the number of rows is.
        const std::string heads = Count(*k, k->table), stored = Scalar(read), lines = Lines(*k);
        LogIn("U2");
        struct Case {
            ReplyFunc handler;
            std::string body;
            const char* message;
        };
        // The set carries a new remark so that a write that slipped through would show in the
        // stored text; the delete would show in the counts and the audit in Posted.
        const Case cases[] = {
            {k->add, Data(*k), "没有新增权限"},
            {k->set, R"({"id":")" + id + R"(",)" + Data(*k, R"("remark":"改",)").substr(1), "没有修改权限"},
            {k->del, R"({"id":")" + id + R"("})", "没有删除权限"},
            {k->state, Id(id), "没有审核权限"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.message) << c.body;
        // With the right to add but not to audit, a save with state 1 is refused.
        Db().Exec("insert into " + dbutil::FullTableName("perm_role_detail") +
                      "(role_id,perm_id,rule_id) values('R1',?,'add')",
                  std::string(k->name));
        // The add right was just granted for this kind, so the refusal text changes from 没有新增权限 to
        // 没有审核权限. The whole save is refused, not saved as a draft.
        EXPECT_EQ(Post(k->add, Data(*k, R"("state":1,)")).errmsg(), "没有审核权限");
        EXPECT_EQ(Count(*k, k->table), heads);
        EXPECT_EQ(Scalar(read), stored);
        EXPECT_EQ(Lines(*k), lines);
    }
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
}

// Unknown numbers, and numbers of another kind in the same table, are refused by every write
// with the kind's not-found text, before any closing, and change nothing.
TEST_F(StockBillsTsql, UnknownAndOtherKindNumbersAreRefused) {
    for (const Kind* k : kKinds) {
        // Each kind is asked with a number that exists nowhere and with one that exists in its
        // table under another type. Both must give the same answer, so a caller cannot tell them
        // apart.
        for (const std::string id : {std::string("ZZ404"), std::string(k->other_id)}) {
            if (id.empty()) continue;
            SCOPED_TRACE(std::string(k->name) + " " + id);
            const std::string missing = std::string(k->title) + "[" + id + "]不存在";
            // The three writes answer with the kind's title and the number, while the read has one
            // fixed text for all kinds.
            EXPECT_EQ(Post(k->state, Id(id)).errmsg(), missing);
            EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), missing);
            EXPECT_EQ(Post(k->set, R"({"id":")" + id + R"(",)" + Data(*k).substr(1)).errmsg(), missing);
            EXPECT_EQ(Post(k->get, R"({"id":")" + id + R"("})").errmsg(), "单据信息不存在");
        }
    }
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
    EXPECT_EQ(Scalar("select count(*) from PdStockGoods"), "0");
    // The one unaudited Delivery row is D0001 and the two PdStock rows are P0001 and P0002. Had an
    // audit or delete gone through under the wrong kind, these counts would drop.
    EXPECT_EQ(Scalar("select count(*) from Delivery where isnull(Posted,0)=0"), "1");
    EXPECT_EQ(Scalar("select count(*) from PdStock where isnull(Posted,0)=0"), "2");
}

// The stock closing on the bill day refuses the save, the day after accepts it; the notice's set
// and the stocktaking bills are not guarded.
TEST_F(StockBillsTsql, ClosingsGuardTheSavesOfTheirKinds) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string id = Add(*k);
        ASSERT_FALSE(id.empty());
        // Looks at the first character: the counting kinds have an empty text here and go to the
        // other branch.
        if (*k->closing != 0) {
            // The closing falls exactly on the bill day, the edge case: a day equal to the closing
            // is still refused.
            Db().Exec(k->closing, std::string("2030-05-02"));
            EXPECT_EQ(Post(k->add, Data(*k)).errmsg(), "在2030-05-02存在库存结存，此日期之前的单据不能保存");
            const auto set = Post(k->set, R"({"id":")" + id + R"(",)" + Data(*k).substr(1));
            if (k == &kNotice)
                EXPECT_EQ(set.errcode(), 0) << set.body;
            else
                EXPECT_EQ(set.errmsg(), "在2030-05-02存在库存结存，此日期之前的单据不能保存");
            // Moves the closing back one day, so the same bill of 2030-05-02 now lies after it and
            // the set below must pass.
            Db().Exec("update HStock set StockDate='2030-05-01'");
        } else {
            // For the counting kinds the closings lie months after the bill day, on the warehouse
            // and on the shop. A guard of either sort would refuse the set and the audit that
            // follow.
            Db().Exec("insert into HStock(Warehouse_No,StockDate) values('W1','2031-01-01')");
            Db().Exec("insert into HCStock(Customer_ID,StockDate) values('S1','2031-01-01')");
        }
        EXPECT_EQ(Post(k->set, R"({"id":")" + id + R"(",)" + Data(*k).substr(1)).errcode(), 0);
        EXPECT_EQ(Post(k->state, Id(id)).errcode(), 0);
        EXPECT_EQ(Scalar(std::string("select cast(Posted as varchar) from ") + k->table + Where(*k, id)),
                  "1");
        // An audited bill is neither changed, deleted nor audited again.
        EXPECT_EQ(Post(k->set, R"({"id":")" + id + R"(",)" + Data(*k).substr(1)).errmsg(), k->audited_set);
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), k->audited_del);
        EXPECT_EQ(Post(k->state, Id(id)).errmsg(), k->audited_state);
        // The notice and the transfer-out are both guarded by a closing of W1, so one left behind
        // would affect the next kind in the loop.
        Db().Exec("delete from HStock; delete from HCStock");
    }
}

TEST_F(StockBillsTsql, DatesCountingPassesAndDeletes) {
    // A transfer's bill date is a day: the time sent with it is not kept; a stocktaking keeps it.
    const std::string out = Add(kMoveOut);
    EXPECT_EQ(Scalar("select convert(varchar(19),Delivery_Date,120) from Delivery" + Where(kMoveOut, out)),
              "2030-05-02 00:00:00");
    // Holds the value as raw JSON, so numbers and a quoted text can go through the same loop.
    // Inside this test the name hides the fixture's Count helper.
    struct Count {
        std::string pdtimes;
        const char* stored;
    };
    // 2 and 3 are stored as the second and third pass. A number outside that range and a text that
    // is no number fall back to the first pass, 一盘, and are not refused.
    for (const Count& c :
         {Count{"2", "二盘"}, Count{"3", "三盘"}, Count{"4", "一盘"}, Count{"\"x\"", "一盘"}}) {
        const std::string id = Add(kShopCount, R"("pdtimes":)" + c.pdtimes + ",");
        EXPECT_EQ(
            Scalar(
                "select PdTimes+'|'+convert(varchar(19),PdStock_Date,120)+'|'+cast([Type] as varchar) from "
                "PdStock" +
                Where(kShopCount, id)),
            std::string(c.stored) + "|2030-05-02 10:11:12|2");
    }
    // A set replaces the lines; a delete takes them with the head.
    const std::string count = Add(kWarehouseCount, R"("pdtimes":2,)");
    // The set changes the warehouse and the lines but leaves out the counting pass, so the check
    // below can tell a kept value from one put back to the default.
    ASSERT_EQ(Post(kWarehouseCount.set,
                   R"({"id":")" + count +
                       R"(","fields":[],"data":{"warehouse_id":"W2","detail":[{"goods_id":"A","detail":[)"
                       R"({"color_id":"RED","size_id":"M3","quantity":7}]}]}})")
                  .errcode(),
              0);
    EXPECT_EQ(Scalar("select rtrim(Warehouse_No)+'|'+PdTimes+'|'+Modi_Operator+'|'+cast(case when "
                     "Modi_Date is null then 0 else 1 end as varchar) from PdStock" +
                     Where(kWarehouseCount, count)),
              "W2|二盘|U1|1");
    // The two pieces of M1 and three of M2 are gone and the new line starts again at 00001 with
    // its 7 pieces. Lines added beside the old ones would have needed another number.
    EXPECT_EQ(
        Scalar("select PdStockGoodsID+'|'+cast(Quantity as varchar) from PdStockGoods where PdStockID='" +
               count + "'"),
        count + "00001|7");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string id = Add(*k);
        ASSERT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errcode(), 0);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->table + Where(*k, id)), "0");
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->goods + " where " + k->id_column + "='" +
                         id + "'"),
                  "0");
    }
    // The goods table of the transfer-in kind is checked in the loop, but its second pair of line
    // tables is not part of the Kind row, so a delete that forgot them would be seen only here.
    EXPECT_EQ(Scalar("select count(*) from PuReceiptSSGoods"), "0");
    EXPECT_EQ(Scalar("select count(*) from PuReceiptSSDetail"), "0");
}

// A set without `fields` writes only what `data` holds: every header value it was not sent stays
// as stored (the lines are still sent: a set without them is refused and changes nothing).
TEST_F(StockBillsTsql, ASetKeepsWhatItWasNotGiven) {
    // The extra keys may hold the marks {notice} and {moveout}, because the numbers of the source
    // bills are not known until they are saved. The read lists the same values in stored form.
    struct Case {
        const Kind* kind;
        const char* more;  // the settable header keys beyond the places and the day
        const char* read;  // those values as stored, the remark last
    };
    const Case cases[] = {
        {&kNotice, R"("outbound_mode":"M1",)",
         "rtrim(ToutWarehouse_No)+'|'+rtrim(TinWarehouse_No)+'|'+convert(char(10),Esti_Date,120)+'|'+[Mode]"},
        {&kMoveOut,
         R"("salesman_id":"E1","freight_mode_id":"F1","outbound_mode":"M1","moveout_cmd_id":"{notice}",)",
         "rtrim(Warehouse_No)+'|'+rtrim(ToWarehouse_No)+'|'+convert(char(10),Delivery_Date,120)+'|'+Saleman+'"
         "|'+"
         "FreightMode+'|'+[Mode]+'|'+ApplyOutId"},
        {&kMoveIn, R"("salesman_id":"E1","freight_mode_id":"F1","outbound_mode":"M1","moveout_id":"{moveout}",)",
         "rtrim(FmWarehouse_No)+'|'+rtrim(Warehouse_No)+'|'+convert(char(10),Receipt_Date,120)+'|'+Saleman+'|"
         "'+"
         "ReceiptMode+'|'+PriceType+'|'+DeliveryID"},
        {&kShopCount, R"("pdtimes":3,)",
         "rtrim(Customer_ID)+'|'+convert(varchar(19),PdStock_Date,120)+'|'+PdTimes"},
        {&kWarehouseCount, R"("pdtimes":2,)",
         "rtrim(Warehouse_No)+'|'+convert(varchar(19),PdStock_Date,120)+'|'+PdTimes"},
    };
    // The sources the transfers name are bills of their kinds.
    const std::map<std::string, std::string> sources{{"{notice}", Add(kNotice)}, {"{moveout}", Add(kMoveOut)}};
    // Saves a bill with its settable header values filled, sends a set with nothing but a remark
    // and lines, and then compares the whole header text with what it was before.
    for (const Case& c : cases) {
        const Kind& k = *c.kind;
        SCOPED_TRACE(k.name);
        std::string more = c.more;
        for (const auto& [mark, source] : sources)
            if (const size_t at = more.find(mark); at != std::string::npos) more.replace(at, mark.size(), source);
        const std::string id = Add(k, more + R"("remark":"r1",)");
        ASSERT_FALSE(id.empty());
        const std::string read =
            "select " + std::string(c.read) + "+'|'+isnull(Remark,'') from " + k.table + Where(k, id);
        const std::string before = Scalar(read);
        // Guards the test itself. The text must end in the remark, and no two bars may meet, since
        // a value that was empty from the start could not show whether the set had kept it.
        ASSERT_EQ(before.substr(before.size() - 3), "|r1") << before;
        EXPECT_THAT(before, testing::Not(testing::HasSubstr("||"))) << before;
        // Only the remark and the lines.
        const auto set = Post(k.set, R"({"id":")" + id +
                                         R"(","fields":[],"data":{"remark":"r2","detail":[{"goods_id":"A",)"
                                         R"("detail":[{"color_id":"RED","size_id":"M3","quantity":7}]}]}})");
        ASSERT_EQ(set.errcode(), 0) << set.body;
        // Swaps the last two characters, r1 for r2, and expects the rest unchanged. A single
        // header value cleared by the set makes the two texts differ.
        EXPECT_EQ(Scalar(read), before.substr(0, before.size() - 2) + "r2");
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k.goods + " where " + k.id_column + "='" +
                         id + "'"),
                  "1");
        // Without lines the set is refused, and the remark stays at r2 and not r3, so the header
        // is not written ahead of the refusal.
        const auto no_lines = Post(k.set, R"({"id":")" + id + R"(","fields":[],"data":{"remark":"r3"}})");
        EXPECT_NE(no_lines.errcode(), 0) << no_lines.body;
        EXPECT_EQ(Scalar(read), before.substr(0, before.size() - 2) + "r2");
    }
}

// Stocktaking, audited at save or later, leaves every stock table as it was.
TEST_F(StockBillsTsql, StocktakingMovesNoStock) {
    // Covers both ways to audit a count: an audit request after a set, and a save sent with state
    // 1. A posting hidden in either of them would leave rows in the tables checked at the end.
    for (const Kind* k : {&kShopCount, &kWarehouseCount}) {
        SCOPED_TRACE(k->name);
        const std::string id = Add(*k);
        ASSERT_EQ(
            Post(k->set, R"({"id":")" + id + R"(",)" + Data(*k, R"("remark":"改",)").substr(1)).errcode(), 0);
        ASSERT_EQ(Post(k->state, Id(id)).errcode(), 0);
        // The save with state 1 must also record who audited, as the separate audit does.
        const std::string posted = Add(*k, R"("state":1,)");
        EXPECT_EQ(Scalar("select cast(Posted as varchar)+'|'+PostUser from PdStock" + Where(*k, posted)),
                  "1|U1");
        EXPECT_EQ(Scalar("select Remark from PdStock" + Where(*k, id)), "改");
    }
    for (const char* table : {"Stock", "StockDetail", "CStock", "CStockDetail"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table), "0") << table;
}

// A save that fails after its header and some lines are written leaves nothing behind, and the
// next save on the pool goes through.
TEST_F(StockBillsTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // Read anew for each kind, since the successful save at the end of a turn adds rows, and
        // the two counting kinds share their tables.
        const std::string heads = Count(*k, k->table), lines = Lines(*k);
        // M1 is stored in S1, so the quantity of 500 below breaks this rule when the size row is
        // written, which comes after the header. The rows already in the table hold 2 there and
        // satisfy it.
        Db().Exec(std::string("alter table ") + k->detail + " add constraint ck_test_s1 check (S1 < 100)");
        // Sent with state 1, so that the failure would also have to undo or prevent an audit; the
        // empty Stock table below shows that nothing was posted.
        const auto failed = Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                                             R"(,"state":1,"detail":[{"goods_id":"A","price":5,"detail":[)"
                                             R"({"color_id":"RED","size_id":"M1","quantity":500}]}]}})");
        // Dropped before any check, so the rule is gone from the shared table whatever the checks
        // find.
        Db().Exec(std::string("alter table ") + k->detail + " drop constraint ck_test_s1");
        EXPECT_NE(failed.errcode(), 0) << failed.body;
        EXPECT_EQ(Count(*k, k->table), heads);
        EXPECT_EQ(Lines(*k), lines);
        EXPECT_EQ(Scalar("select count(*) from Stock"), "0");
        // The same kind saves again right away. A transaction left open by the failure, or a lock
        // it still held, would show here.
        EXPECT_FALSE(Add(*k).empty());
    }
}

// The read: a number with spaces around it, not with a tab; each line keeps its own cells; the
// price the client prepares from.
TEST_F(StockBillsTsql, ReadsShowEachLineAndItsPrice) {
    // The same goods appears twice with different prices and sizes. A read that gathered cells by
    // goods alone would mix M1 of the first line with M3 of the second.
    const auto saved = Post(
        kMoveOut.add,
        std::string(R"({"fields":[],"data":{)") + kMoveOut.head +
            R"(,"detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]},)"
            R"({"goods_id":"A","price":60,"detail":[{"color_id":"RED","size_id":"M3","quantity":4}]}]}})");
    ASSERT_EQ(saved.errcode(), 0) << saved.body;
    const std::string out(saved.data().at("id").as_string());
    // Moves the second price one away from the first, 50 to 51 and 60 to 61, so the reply shows
    // which column its price was read from.
    Db().Exec("update DeliveryGoods set LoadInPrice=BalancePrice+1");
    // The doubled backslash reaches the request as the JSON escape for a tab. Blanks are trimmed
    // from a number but a tab is not, so the bill is not found.
    EXPECT_EQ(Post(kMoveOut.get, "{\"id\":\"\\t" + out + "\"}").errmsg(), "单据信息不存在");
    // The target names the bill the client is about to prepare. For a transfer-in the price comes
    // from LoadInPrice, as the 51 and 61 below show.
    const auto get = Post(kMoveOut.get, R"({"id":" )" + out + R"( ","target":"warehouse_movein"})");
    ASSERT_EQ(get.errcode(), 0) << get.body;
    const auto& lines = get.data().at("detail").as_array();
    ASSERT_EQ(lines.size(), 2u);
    // Each line is boiled down to its price and its cells with a quantity. Cells of zero are
    // skipped, so the comparison does not depend on whether unused sizes are listed.
    std::vector<std::string> seen;
    for (const auto& line : lines) {
        std::string cells;
        for (const auto& cell : line.at("detail").as_array())
            if (cell.at("quantity").to_number<double>() != 0)
                cells += std::string(cell.at("size_id").as_string()) + "=" +
                         zucommon::util::ToJson(cell.at("quantity"));
        seen.push_back(zucommon::util::ToJson(line.at("price")) + ":" + cells);
    }
    EXPECT_THAT(seen, testing::ElementsAre("51:M1=2", "61:M3=4"));
    EXPECT_EQ(get.data().at("size_count").as_int64(), 3);
    // The old generations keep the transfer price.
    dbutil::SetErpVersionForTest("820");
    // The same bill and target under version 820 answer with 50, the price as sent, so the choice
    // of column depends on the version as well as on the target.
    const auto old = Post(kMoveOut.get, R"({"id":")" + out + R"(","target":"warehouse_movein"})");
    ASSERT_EQ(old.errcode(), 0) << old.body;
    EXPECT_EQ(zucommon::util::ToJson(old.data().at("detail").as_array()[0].at("price")), "50");
    dbutil::SetErpVersionForTest("mq");
    // A bill without lines: no sizes, an empty detail; the counts show the goods' list price.
    Db().Exec(
        "insert into PdStock(PdStockID,Customer_ID,PdStock_Date,[Type],pdtimes) "
        "values('P0009','S1','2030-05-01',2,N'二盘')");
    // The bill was written straight into the table because a save without lines is refused. The
    // read must cope with it anyway.
    const auto bare = Post(kShopCount.get, R"({"id":"P0009"})");
    ASSERT_EQ(bare.errcode(), 0) << bare.body;
    EXPECT_TRUE(bare.data().at("sizes").is_null());
    EXPECT_EQ(zucommon::util::ToJson(bare.data().at("detail")), "[]");
    EXPECT_EQ(bare.data().at("shop_name").as_string(), "一号店");
    EXPECT_EQ(bare.data().at("pdtimes").as_string(), "二盘");
    Configure([](common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    const std::string count = Add(kShopCount);
    const auto counted = Post(kShopCount.get, R"({"id":")" + count + R"("})");
    ASSERT_EQ(counted.errcode(), 0) << counted.body;
    // With the setting on, the shop shows as its abbreviation under the usual key. The second
    // check makes sure that the helper value the abbreviation came from is not sent along.
    EXPECT_EQ(counted.data().at("shop_name").as_string(), "one");
    EXPECT_FALSE(counted.data().as_object().contains("_shop_abbrev"));
    // The line was sent with a price of 50, yet the count reads back 80, the list price of the
    // goods.
    EXPECT_EQ(zucommon::util::ToJson(counted.data().at("detail").as_array()[0].at("price")), "80");
}

// Every list reads its run page by page: no row repeated or skipped, the newest first, nothing
// of another kind; the user sees the bills of the places of their rights.
TEST_F(StockBillsTsql, ListsPageThroughTheirBills) {
    // 全部 grants all places. U1 needs these rows although he is a super user: once they are deleted
    // at the end of the test, four of the lists come back empty.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    // The two seeded counts would appear in the counting lists and upset the totals. D0001 and
    // W0001 stay, so the transfer lists must leave them out by type.
    Db().Exec("delete from PdStock");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // Each new number goes to the front, so the list ends up in the order the pages must
        // follow, newest first.
        std::vector<std::string> added;
        for (int i = 0; i < 5; ++i)
            added.insert(added.begin(), Add(*k));
        const auto post = [&](const std::string& body) { return Post(k->list, body).envelope; };
        EXPECT_EQ(testsupport::ReadAllPages(post, R"({"filter":{"date_type":"all"}})", 2), added);
        // A limit of 0 is not taken as it stands but becomes 20, and an empty keyword filters
        // nothing.
        const auto first = Post(k->list, R"({"limit":0,"filter":{"keywords":""}})");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        EXPECT_EQ(first.extra().at("limit").as_int64(), 20);
        EXPECT_EQ(first.extra().at("rptcount").as_int64(), 5);
        // Five bills of 5 pieces give 25. Counts are valued at the list price, 25 times 80 is
        // 2000; transfers at the price sent, 25 times 50 is 1250.
        EXPECT_EQ(zucommon::util::ToJson(first.extra().at("total")),
                  k->list == ShopPdStockList || k->list == WarehousePdStockList
                      ? R"({"quantity":25,"amount":2000})"
                      : R"({"quantity":25,"amount":1250})");
        const auto& row = first.data().as_array()[0].as_object();
        EXPECT_EQ(row.at("code").as_string(), added[0]);
        EXPECT_EQ(row.at("state_code").as_string(), "draft");
        // A whole filter or an extra the procedure does not take still lists.
        EXPECT_EQ(Post(k->list, R"({"one_filter":true,"filter":{"state":1},"extra":{"x":1}})").errcode(), 0);
        // None of the five bills is audited, so asking for state 1 finds nothing. Set beside the
        // next request, it shows that a text is not simply ignored or read as 1.
        EXPECT_EQ(Post(k->list, R"({"limit":-1,"filter":{"state":1}})").extra().at("rptcount").as_int64(), 0);
        // The lists convert their state loosely: a text that is no number asks for the unaudited
        // bills.
        const auto loose = Post(k->list, R"({"limit":-1,"filter":{"state":"abc"}})");
        ASSERT_EQ(loose.errcode(), 0) << loose.body;
        EXPECT_EQ(loose.extra().at("rptcount").as_int64(), 5);
    }
    // Without a right on the places, nothing.
    Db().Exec("delete from RightWare; delete from RightCust");
    // The transfer-in is missing from this loop on purpose, as its list does not depend on the
    // user's places and is checked separately below.
    for (const Kind* k : {&kMoveOut, &kNotice, &kShopCount, &kWarehouseCount})
        EXPECT_EQ(Post(k->list, "{}").extra().at("rptcount").as_int64(), 0) << k->name;
    // The transfer-in list shows every warehouse's receipts.
    EXPECT_EQ(Post(kMoveIn.list, "{}").extra().at("rptcount").as_int64(), 5);
}

// Each filter of a list narrows it by its own column: one bill of each kind (W1 to W2, shop S1,
// goods A, dated 2030-05-02), asked with a value that matches it and one that does not.
TEST_F(StockBillsTsql, EachFilterNarrowsItsList) {
    // Rights on all places, so a count of 0 further down can come only from the filter.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    Db().Exec("delete from PdStock");
    struct Case {
        const Kind* kind;
        const char* filter;
        int64_t rows;
    };
    // The cases come mostly in pairs, a value that finds the bill and one that must not; a filter
    // that was ignored would still pass the first and fail the second. For transfers the keyword
    // finds the receiving warehouse 分仓 but not the giving 总仓, and 一号 shows that part of a name is
    // enough.
    const Case cases[] = {
        {&kMoveOut, R"("out_warehouse_id":"W1")", 1},
        {&kMoveOut, R"("out_warehouse_id":"W2")", 0},
        {&kMoveOut, R"("in_warehouse_id":"W2")", 1},
        {&kMoveOut, R"("in_warehouse_id":"W1")", 0},
        {&kMoveOut, R"("keywords":"分仓")", 1},
        {&kMoveOut, R"("keywords":"总仓")", 0},
        {&kMoveOut, R"("goods_id":"A")", 1},
        {&kMoveOut, R"("goods_id":"B")", 0},
        {&kMoveOut, R"("cuser_id":"U1")", 1},
        {&kMoveOut, R"("cuser_id":"U2")", 0},
        {&kMoveOut, R"("bill_end":"2030-05-02")", 1},
        {&kMoveOut, R"("bill_end":"2030-05-01")", 0},
        {&kMoveIn, R"("out_warehouse_id":"W1")", 1},
        {&kMoveIn, R"("out_warehouse_id":"W2")", 0},
        {&kMoveIn, R"("in_warehouse_id":"W2")", 1},
        {&kMoveIn, R"("in_warehouse_id":"W1")", 0},
        {&kMoveIn, R"("keywords":"分仓")", 1},
        {&kMoveIn, R"("keywords":"总仓")", 0},
        {&kMoveIn, R"("goods_id":"A")", 1},
        {&kMoveIn, R"("goods_id":"B")", 0},
        {&kNotice, R"("out_warehouse_id":"W1")", 1},
        {&kNotice, R"("out_warehouse_id":"W2")", 0},
        {&kNotice, R"("in_warehouse_id":"W2")", 1},
        {&kNotice, R"("in_warehouse_id":"W1")", 0},
        {&kNotice, R"("keywords":"分仓")", 1},
        {&kNotice, R"("keywords":"总仓")", 0},
        {&kShopCount, R"("shop_id":"S1")", 1},
        {&kShopCount, R"("shop_id":"S2")", 0},
        {&kShopCount, R"("keywords":"一号")", 1},
        {&kShopCount, R"("keywords":"二号")", 0},
        {&kShopCount, R"("goods_id":"A")", 1},
        {&kShopCount, R"("goods_id":"B")", 0},
        {&kWarehouseCount, R"("warehouse_id":"W1")", 1},
        {&kWarehouseCount, R"("warehouse_id":"W2")", 0},
        {&kWarehouseCount, R"("keywords":"总仓")", 1},
        {&kWarehouseCount, R"("keywords":"分仓")", 0},
        {&kWarehouseCount, R"("bill_end":"2030-05-01")", 0},
    };
    for (const Kind* k : kKinds)
        Add(*k);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind->name) + " " + c.filter);
        const auto reply = Post(c.kind->list, std::string(R"({"limit":-1,"filter":{)") + c.filter + "}}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // Compares the reported count, which stays the number of matching bills whatever the limit
        // does to the rows sent.
        EXPECT_EQ(reply.extra().at("rptcount").as_int64(), c.rows);
    }
}

// The pickers offer what a later bill may still take up; the amount stays hidden without its right.
TEST_F(StockBillsTsql, PickersAndTheAmountRight) {
    // Rights on the two warehouses by number instead of 全部, so this test also goes through the
    // narrower form.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1','W1'),('U1','W2')");
    // The three numbers are given out in this order, which the lists below reverse. The draft is
    // never audited and must stay out of the picker.
    const std::string open = Add(kMoveOut), taken = Add(kMoveOut), draft = Add(kMoveOut);
    for (const std::string& id : {open, taken})
        ASSERT_EQ(Post(kMoveOut.state, Id(id)).errcode(), 0);
    const std::string in = Add(kMoveIn, R"("moveout_id":")" + taken + R"(",)");
    // Returns the bill numbers in the order of the list. The replies are checked for errors here,
    // so a failed request does not pass for an empty picker.
    const auto codes = [&](ReplyFunc list, const std::string& filter) {
        std::vector<std::string> out;
        const auto reply = Post(list, R"({"limit":-1,"filter":)" + filter + "}");
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        for (const auto& row : reply.data().as_array())
            out.emplace_back(row.at("code").as_string());
        return out;
    };
    // The draft is left out because it is not audited and the taken one because a transfer-in
    // names it, even though that transfer-in is itself only a draft.
    EXPECT_THAT(codes(WarehouseMoveOutList, R"({"for":"warehouse_movein"})"), testing::ElementsAre(open));
    // While the transfer-in is being edited its own source must remain on offer, so leaving that
    // bill out of the check brings the taken one back, ahead of the older open one.
    EXPECT_THAT(codes(WarehouseMoveOutList,
                      R"({"for":"warehouse_movein","exclude_warehouse_movein_id":")" + in + R"("})"),
                testing::ElementsAre(taken, open));
    EXPECT_EQ(codes(WarehouseMoveOutList, "{}").size(), 3u);
    const auto list = Post(WarehouseMoveOutList, "{}");
    // The order is draft, taken, open, so index 1 is the taken bill, and its row shows the number
    // of the transfer-in that received it.
    EXPECT_EQ(list.data().as_array()[1].at("movein_code").as_string(), in);

    const std::string notice = Add(kNotice), other = Add(kNotice);
    ASSERT_EQ(Post(kNotice.state, Id(notice)).errcode(), 0);
    ASSERT_EQ(Post(kNotice.state, Id(other)).errcode(), 0);
    const std::string out = Add(kMoveOut, R"("moveout_cmd_id":")" + other + R"(",)");
    // The same rule one step earlier in the chain: both notices are audited, but a transfer-out
    // already names the second, so only the first is offered.
    EXPECT_THAT(codes(WarehouseMoveOutCmdList, R"({"for":"warehouse_moveout"})"),
                testing::ElementsAre(notice));
    EXPECT_THAT(codes(WarehouseMoveOutCmdList,
                      R"({"for":"warehouse_moveout","exclude_warehouse_moveout_id":")" + out + R"("})"),
                testing::ElementsAre(other, notice));

    // A clerk without show_amount: no amount column, value or total.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    // The clerk may see all warehouses, so what is hidden below is due to the amount right and not
    // to the places.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U2',N'全部')");
    LogIn("U2");
    const auto clerk = Post(WarehouseMoveOutList, R"({"outfields":["code","amount"]})");
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    // Four transfer-outs of 5 pieces, the three from the start and the one made from the notice,
    // give 20. The amount key is absent from the total altogether, not sent as zero.
    EXPECT_EQ(zucommon::util::ToJson(clerk.extra().at("total")), R"({"quantity":20})");
    EXPECT_FALSE(clerk.data().as_array()[0].as_object().contains("amount"));
    // The request named amount as an output column. It is dropped without an error, and the code
    // column remains.
    EXPECT_EQ(zucommon::util::ToJson(clerk.extra().at("columns")),
              R"([{"field":"code","title":"单据编号","fixedWidth":120}])");
    // Position 1: only the clerk's own bills.
    Db().Exec("update " + dbutil::FullTableName("ztuser") + " set position = 1 where id = 'U2'");
    // All bills here were saved by U1, so the clerk, who could see four transfer-outs a moment
    // ago, now sees none.
    EXPECT_EQ(Post(WarehouseMoveOutList, "{}").extra().at("rptcount").as_int64(), 0);
    EXPECT_EQ(Post(WarehouseMoveOutCmdList, "{}").extra().at("rptcount").as_int64(), 0);
}

// The stocktaking lists sort on the server and echo the order; the counting pass 1, 2, 3 reads
// as the bills store it; the described type column is never asked of the procedure.
TEST_F(StockBillsTsql, StocktakingListsSortAndFilter) {
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1','S1')");
    Db().Exec("delete from PdStock");
    const std::string a = Add(kShopCount, R"("pdtimes":2,)");
    const std::string b = Add(kShopCount, R"("pdtimes":3,)");
    // The later bill b would come first by number anyway. With the older date on a, the descending
    // and the ascending request must give opposite first rows, so the date is what sorts.
    Db().Exec("update PdStock set PdStock_Date='2030-01-01' where PdStockID=?", a);
    // Two sort columns are asked for, but pdtype_name is a text worked out for display and cannot
    // be sorted by. It is left out of the order and also of the echo below, and the request still
    // succeeds.
    const auto sorted = Post(ShopPdStockList, R"({"orderby":[{"field":"bill_date","name":"日期","order":-1},)"
                                              R"({"field":"pdtype_name","order":1}],"limit":-1})");
    ASSERT_EQ(sorted.errcode(), 0) << sorted.body;
    ASSERT_EQ(sorted.data().as_array().size(), 2u);
    EXPECT_EQ(sorted.data().as_array()[0].at("code").as_string(), b);
    EXPECT_EQ(zucommon::util::ToJson(sorted.extra().at("sortedColumns")),
              R"([{"field":"bill_date","name":"日期","order":-1}])");
    EXPECT_TRUE(sorted.extra().at("allowSorting").as_bool());
    const auto asc = Post(ShopPdStockList, R"({"orderby":[{"field":"bill_date","order":1}],"limit":-1})");
    EXPECT_EQ(asc.data().as_array()[0].at("code").as_string(), a);
    // The 2 is sent as text and finds the bill stored as 二盘. The pdtype_name among the output
    // fields adds no column to the row.
    const auto two =
        Post(ShopPdStockList, R"({"filter":{"pdtimes":"2"},"outfields":["code","pdtype_name"]})");
    ASSERT_EQ(two.errcode(), 0) << two.body;
    ASSERT_EQ(two.data().as_array().size(), 1u);
    const auto& counted = two.data().as_array()[0].as_object();
    EXPECT_EQ(counted.size(), 3u);  // rptid, ordidx and the one page column asked for
    EXPECT_EQ(counted.at("code").as_string(), a);
    // The stored wording works as a filter too, as does the plain number in the next check, while
    // 4 stands for no pass and finds nothing here.
    EXPECT_EQ(Post(ShopPdStockList, R"({"filter":{"pdtimes":"三盘"}})").extra().at("rptcount").as_int64(), 1);
    EXPECT_EQ(Post(ShopPdStockList, R"({"filter":{"pdtimes":3}})").extra().at("rptcount").as_int64(), 1);
    EXPECT_EQ(Post(ShopPdStockList, R"({"filter":{"pdtimes":"4"}})").extra().at("rptcount").as_int64(), 0);
    // Copied by value, because the reply is a temporary that ends with this statement; a reference
    // into it would dangle.
    const auto columns = Post(ShopPdStockList, "{}").extra().at("columns").as_array();
    ASSERT_GT(columns.size(), 3u);
    EXPECT_EQ(columns[3].at("field").as_string(), "pdtype_name");
}

// The print data: the form by print type, the template by its suffix, the totals as the
// templates read them; a number of another kind prints nothing.
TEST_F(StockBillsTsql, TransferPrints) {
    // The prices are chosen so that the amount has a fraction: 2 times 250.1 plus 5 times 150 is
    // 1250.2. The remark holds a line break, which would make the rendered JSON invalid if it were
    // printed as it is.
    const auto saved = Post(
        kMoveOut.add,
        std::string(R"({"fields":[],"data":{)") + kMoveOut.head +
            R"(,"remark":"a\nb","detail":[{"goods_id":"A","price":250.1,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]},)"
            R"({"goods_id":"A","price":150,"detail":[{"color_id":"RED","size_id":"M3","quantity":5}]}]}})");
    ASSERT_EQ(saved.errcode(), 0) << saved.body;
    const std::string out(saved.data().at("id").as_string());
    // Declared before the change of working folder, so it is destroyed after it: the old folder is
    // restored first and the temporary one goes last.
    testsupport::TempFolder folder;
    // The template prints its own form suffix in place of %s, so the reply tells which of the four
    // files was used. The amount stands in quotes and the debt does not, which shows both can be
    // rendered.
    const char* body =
        R"({"id":"{{.id}}","n":{{.__detail_length}},"goods":{{.bill_goods_count}},)"
        R"("q":{{.bill_quantity}},"amount":"{{.bill_amount}}","debt":{{.bill_debt}},"remark":"{{.remark}}",)"
        R"("from":"{{.out_warehouse_name}}","to":"{{.in_warehouse_name}}","form":"%s"})";
    for (const char* form : {"", "-1", "-2", "-3"}) {
        std::string text = body;
        text.replace(text.find("%s"), 2, form);
        folder.Write(std::string("templates/vantoq/warehouse_moveout.print_data") + form + ".json", text);
    }
    folder.Write("templates/vantoq/warehouse_movein.print_data.json",
                 R"({"id":"{{.id}}","n":{{.__detail_length}}})");
    // The template paths are relative, so they are looked up under the temporary folder while this
    // object lives.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // On failure the message is returned in place of the data, so one comparison covers both
    // outcomes and a failed one prints the reason.
    const auto print = [&](const std::string& extra) {
        const auto reply = Post(kMoveOut.print, R"({"id":")" + out + R"(")" + extra + "}");
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    // The keys come back in alphabetical order and not in that of the template, so the form sits
    // between these two pieces. The goods count is 1, as both lines are of goods A.
    const std::string head = R"({"amount":"1250.2","debt":1250.2,"form":")";
    const std::string tail = R"(","from":"总仓","goods":1,"id":")" + out + R"(",)";
    // Types 1 and 2 pass one row per bill line, so n is 2. The line break in the remark has become
    // a blank.
    EXPECT_EQ(print(R"(,"print_type":1)"), head + "-1" + tail + R"("n":2,"q":7,"remark":"a b","to":"分仓"})");
    EXPECT_EQ(print(R"(,"print_type":2)"), head + "-2" + tail + R"("n":2,"q":7,"remark":"a b","to":"分仓"})");
    // Size lines under every other type: three sizes for each of the two lines; flat, the one
    // goods still counts once.
    EXPECT_EQ(print(R"(,"print_type":3)"), head + "-3" + tail + R"("n":6,"q":7,"remark":"a b","to":"分仓"})");
    // Type 5 has no form of its own and falls back to the file without a suffix. The rows are
    // still split by size, 2 lines times 3 sizes.
    EXPECT_EQ(print(R"(,"print_type":5,"non_group":true)"),
              head + tail + R"("n":6,"q":7,"remark":"a b","to":"分仓"})");
    EXPECT_EQ(print(R"(,"print_type":0)").find(R"("n":6)") != std::string::npos, true);
    // Exactly the number: another case or a trailing blank prints nothing.
    EXPECT_EQ(Post(kMoveOut.print, R"({"id":")" + out + R"( "})").errmsg(), "单据信息不存在");
    // D0001 exists in the same table under another type, and W0001 likewise for the transfer-in.
    // Neither may be printed through these handlers.
    EXPECT_EQ(Post(kMoveOut.print, R"({"id":"D0001"})").errmsg(), "单据信息不存在");
    EXPECT_EQ(Post(kMoveIn.print, R"({"id":"W0001"})").errmsg(), "单据信息不存在");
    const std::string in = Add(kMoveIn);
    const auto movein = Post(kMoveIn.print, R"({"id":")" + in + R"("})");
    ASSERT_EQ(movein.errcode(), 0) << movein.body;
    // One line in three sizes gives 3, although only two sizes have a quantity. With no print type
    // sent, the form without a suffix is used.
    EXPECT_EQ(zucommon::util::ToJson(movein.data()), R"({"id":")" + in + R"(","n":3})");
}

// Stocktaking prints value the counts at the goods' list price; the label printer has no size
// column form.
TEST_F(StockBillsTsql, StocktakingPrints) {
    // The shop count stays a draft and the warehouse count is audited at the save, so the two
    // prints show both states.
    const std::string shop = Add(kShopCount), store = Add(kWarehouseCount, R"("state":1,)");
    testsupport::TempFolder folder;
    // The template puts quotes around the amount only when it arrives as text, so the reply
    // reveals its type as well as its value and stays valid JSON either way.
    for (const char* kind : {"shop_pdstock", "warehouse_pdstock"})
        for (const char* form : {"", "-1", "-2", "-3", "-4"})
            folder.Write(
                std::string("templates/vantoq/") + kind + ".print_data" + form + ".json",
                std::string(R"({"form":")") + form +
                    R"(","amount":{{if eq (printf "%T" .bill_amount) "string"}}"{{.bill_amount}}")"
                    R"({{else}}{{.bill_amount}}{{end}},"q":{{.bill_quantity}},"state":"{{.state_text}}"})");
    testsupport::ScopedWorkingFolder cwd(folder.path());
    const auto print = [&](ReplyFunc handler, const std::string& id, const std::string& extra) {
        const auto reply = Post(handler, R"({"id":")" + id + R"(")" + extra + "}");
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    // 5 pieces at the list price of 80 give 400, not the 250 of the price sent. The draft prints
    // 未审核, while the audited count below prints an empty state.
    EXPECT_EQ(print(kShopCount.print, shop, R"(,"print_type":1)"),
              R"({"amount":400,"form":"-1","q":5,"state":"未审核"})");
    // The warehouse count gives the same amount as text, "400" in quotes, where the shop count
    // gives a number. Templates that rely on one form would notice a change.
    EXPECT_EQ(print(kWarehouseCount.print, store, R"(,"print_type":3)"),
              R"({"amount":"400","form":"-3","q":5,"state":""})");
    EXPECT_EQ(print(kWarehouseCount.print, store, R"(,"print_type":4)"),
              R"({"amount":"400","form":"-4","q":5,"state":""})");
    EXPECT_EQ(print(kShopCount.print, shop, R"(,"print_type":0)"),
              R"({"amount":400,"form":"","q":5,"state":"未审核"})");
    // The two size-column types are refused for the label printer before a template is used; the
    // files for both exist, so the text cannot come from a missing one.
    for (const char* type : {"3", "4"})
        EXPECT_EQ(print(kShopCount.print, shop, std::string(R"(,"printer_cmd":"tsc","print_type":)") + type),
                  "标签打印机还未适配尺码横排打印");
    // The same printer with type 2 is not refused for this reason. The check says no more than
    // that.
    EXPECT_NE(print(kShopCount.print, shop, R"(,"printer_cmd":"tsc","print_type":2)"),
              "标签打印机还未适配尺码横排打印");
    // The printer name is compared as written: in capitals it is not taken for the label printer,
    // so type 3 goes through the usual way.
    EXPECT_NE(print(kShopCount.print, shop, R"(,"printer_cmd":"TSC","print_type":3)"),
              "标签打印机还未适配尺码横排打印");
    // The number belongs to a warehouse count, so the shop handler does not find it, though both
    // live in one table.
    EXPECT_EQ(print(kShopCount.print, store, ""), "单据信息不存在");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

// The shop and warehouse gain/loss bills through their handlers on the T-SQL engine with the
// stand-in ERP: saves, audits and their ledger rows as tables over both kinds, then the lists,
// reads and prints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/stock/post_goods_stock_warning.h"
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_sum.h"
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_v2.h"
#include "httpsrv/vantoq/httppost/stock/post_shop_balance.h"
#include "httpsrv/vantoq/httppost/stock/post_stock_adjust_goods.h"
#include "httpsrv/vantoq/httppost/stock/post_warehouse_balance.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/race_harness.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::stock {
namespace {

namespace dbutil = common::dbutil;

// One row of the table the tests loop over: the handlers and literals of a bill kind, so a test
// body is written once for both. The two kinds share the Balance table, where Type tells them
// apart (2 for a shop, 1 for a warehouse), but each audits into its own ledger.
struct Kind {
    const char* name;
    // The initialisers of kShop and kWarehouse are positional and these seven have one type, so a
    // swapped pair still compiles and posts to the wrong handler. Keep the order add, set, del,
    // state, get, list, print.
    ReplyFunc add, set, del, state, get, list, print;
    // A bare JSON member without braces or a trailing comma; whoever splices it into a body adds
    // the comma.
    const char* head;     // the place key of a request's data
    // The first character of a generated number. It does not match the ledger's name: shop bills
    // are numbered with G yet book into CStock, and warehouse bills with C yet book into Stock.
    const char* letter;   // of its numbers
    // Also the stem of the size table: Ledger appends "Detail" to it, so CStock is read together
    // with CStockDetail.
    const char* ledger;   // the stock ledger its audit books into
    const char* place;    // the ledger's place column
    // An insert with one open parameter, the closing day, which the test binds.
    const char* closing;  // a closing of its place on the day bound
    const char* place_required;
    const char* other_id;  // a Balance row of the other kind
    // SetUp inserts it without goods lines, so lists show it with quantity 0, and a filter by
    // goods never finds it.
    const char* own_id;    // one of its own kind, kept without Posted
};

// For a shop bill the row of the other kind is C0009 and its own is G0009; kWarehouse has the two
// the other way round.
const Kind kShop{"shop_balance",
                 ShopBalanceAdd,
                 ShopBalanceSet,
                 ShopBalanceDel,
                 ShopBalanceState,
                 ShopBalanceGet,
                 ShopBalanceList,
                 ShopBalancePrintData,
                 R"("shop_id":"S1")",
                 "G",
                 "CStock",
                 "Customer_ID",
                 "insert into HCStock(Customer_ID,StockDate) values('S1',?)",
                 "损益店铺不能为空",
                 "C0009",
                 "G0009"};
const Kind kWarehouse{"warehouse_balance",
                      WarehouseBalanceAdd,
                      WarehouseBalanceSet,
                      WarehouseBalanceDel,
                      WarehouseBalanceState,
                      WarehouseBalanceGet,
                      WarehouseBalanceList,
                      WarehouseBalancePrintData,
                      R"("warehouse_id":"W1")",
                      "C",
                      "Stock",
                      "Warehouse_No",
                      "insert into HStock(Warehouse_No,StockDate) values('W1',?)",
                      "损益仓库不能为空",
                      "G0009",
                      "C0009"};
// Pointers rather than copies, because tests choose expected values with k == &kShop, and the
// address of a copy would never match.
const Kind* const kKinds[] = {&kShop, &kWarehouse};

// A loss of 5 (2 + 3 in two sizes) and a gain of 2 on a second line, and a line of 0.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","remark":"r1","detail":[{"color_id":"RED","size_id":"M1","quantity":2},)"
    R"({"color_id":"RED","size_id":"M2","quantity":3}]},)"
    R"({"goods_id":"B","detail":[{"color_id":"RED","size_id":"M3","quantity":-2}]},)"
    R"({"goods_id":"A","remark":"zero","detail":[{"color_id":"RED","size_id":"M1","quantity":0}]}])";

// Seeds a small ERP before a test: shops S1 and S2, warehouses W1 and W2, goods A at 80 and B at
// 12.5 in the sizes M1 to M3, the administrator U1 and one bill of each kind without lines. Tests
// build requests with Data, Add, SetBody and Id, post them through the handlers, and check the
// outcome in the tables with Scalar and Ledger.
class BalanceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the seeding below would go on after it.
        if (IsSkipped() || HasFailure()) return;
        // The override outlives the test body, which is why TearDown takes it back with nullopt.
        dbutil::SetErpVersionForTest("mq");
        // Tests compare counts over whole tables, such as two bills in Balance, so rows left by an
        // earlier test would break them. The brackets are needed because Right is a reserved word
        // in T-SQL.
        for (const char* table :
             {"DictSize", "DictColor", "GoodsColor", "Goods", "Customer", "Warehouse", "Right", "Balance",
              "BalanceGoods", "BalanceDetail", "Stock", "StockDetail", "CStock", "CStockDetail", "HStock",
              "HCStock", "RightWare", "RightCust", "DictPayway"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        // These names go through FullTableName instead of the dbo prefix used for the ERP tables.
        // Rights granted to a role in one test must not reach the next.
        for (const char* table : {"ztuser", "ztuser_role", "perm_role", "perm_role_detail"})
            Db().Exec("delete from " + dbutil::FullTableName(table));
        // Ties each size to the ledger column that holds it: M1 to S1, M2 to S2, M3 to S3. The
        // expected "-2/-3/0" of a ledger row can therefore be read as M1, M2, M3.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The prices give the amounts checked later: a loss of 5 A and a gain of 2 B come to 5 x
        // 80 - 2 x 12.5 = 375.
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80),"
            "('B',N'长裤','C3',12.5)");
        // Both goods have RED only. A correction in another colour is refused, even if DictColor
        // knows that colour.
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('B','RED')");
        // The abbreviation differs from the full name so that a test can tell which of the two a
        // list shows and searches.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Region) values('S1',N'一号店','one','R1'),"
            "('S2',N'二号店','two','R2')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓'),('W2',N'分仓')");
        // A user needs a row here and one in ztuser below. U1 is privileged in both, so a test of
        // refused rights has to bring a user of its own.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1)");
        // One bill of each kind the other kind must not see.
        Db().Exec(
            "insert into Balance(BalanceID,Warehouse_No,Customer_ID,Balance_Date,[Type]) values"
            "('C0009','W1',null,'2030-05-01',1),('G0009',null,'S1','2030-05-01',2)");
        LogIn("U1");
    }
    // GoogleTest runs TearDown even when SetUp returned early, so this may clear an override that
    // was never set.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // A query without a value reads as "(null)", which shows up in the failure text. In T-SQL a
    // plus with a null operand gives null, so a check that joins several columns also fails when a
    // single one of them is null.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // Builds the body of an add from the kind's place, the day 2030-05-02 and kLines. The text in
    // more goes in front of the lines and must end with a comma: for "state":1, the shop's body
    // reads
    // {"fields":[],"data":{"shop_id":"S1","bill_date":"2030-05-02","state":1,"detail":[...]}}.
    static std::string Data(const Kind& k, const std::string& more = "") {
        return std::string(R"({"fields":[],"data":{)") + k.head + R"(,"bill_date":"2030-05-02",)" + more +
               kLines + "}}";
    }
    // Saves a bill and returns its number, or an empty string after a recorded failure. The check
    // is not fatal, so a caller that cannot go on without a number asserts that it is not empty.
    static std::string Add(const Kind& k, const std::string& more = "") {
        const auto a = Post(k.add, Data(k, more));
        EXPECT_EQ(a.errcode(), 0) << k.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // The body of an audit, since state is fixed at 1. Calls that need another state, or none,
    // write their body out.
    static std::string Id(const std::string& id) { return R"({"id":")" + id + R"(","state":1})"; }
    // The goods stock report's client app, whose show_cost right opens its cost columns.
    static void CostApp() {
        const std::string tree = dbutil::FullTableName("app_tree");
        // The wipe in SetUp leaves app_tree alone, so the row is deleted before it is inserted and
        // a second call does not leave two.
        Db().Exec("delete from " + tree + " where id = 'rpt_goods_stock_v2'");
        Db().Exec(
            "insert into " + tree +
            "(id,name,parent_path,perm_id) values('rpt_goods_stock_v2',N'商品库存','','rpt_goods_stock_v2')");
    }
    // Turns the body of an add into that of a set: substr(1) drops the opening brace of Data, and
    // the text with the id supplies a new one, giving {"id":"...","fields":[],"data":{...}}.
    static std::string SetBody(const Kind& k, const std::string& id, const std::string& more = "") {
        return R"({"id":")" + id + R"(",)" + Data(k, more).substr(1);
    }
    // The bill's ledger rows: the quantity of each movement row and its size rows, by line.
    static std::string Ledger(const Kind& k) {
        std::string out;
        const std::string ledger = k.ledger;
        // Each movement becomes place:goods:quantity:S1/S2/S3, so "S1:A:-5:-2/-3/0" is 5 of A
        // leaving S1, 2 of M1 and 3 of M2. A movement without a size row ends in "-". One with two
        // size rows makes the subquery, and with it the test, fail. The whole ledger of the kind
        // is read, not one bill, in the order of StockCode.
        for (const auto& row :
             Db().Query("select rtrim(s." + std::string(k.place) +
                        ")+':'+rtrim(s.Goods_No)+':'+cast(s.Quantity as varchar)+':'+"
                        "isnull((select cast(d.S1 as varchar)+'/'+cast(d.S2 as varchar)+'/'+"
                        "cast(d.S3 as varchar) from " +
                        ledger + "Detail d where d.StockCode=s.StockCode),'-') v from " + ledger +
                        " s order by s.StockCode"))
            out += (out.empty() ? "" : " ") + row.Text("v");
        return out;
    }
};

// A bill saved, audited and booked negated into its place's ledger, over both kinds; what an
// audited bill refuses; the swapped letters are mended.
TEST_F(BalanceTsql, AuditBooksTheLinesNegated) {
    // The kinds can run one after the other on the same database because their ledgers are
    // different tables: the second round also starts from an empty one.
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string id = Add(*k);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(id.substr(0, 1), k->letter);
        // Reads, joined by bars, the type, the audit flag, the author, the bill day and whether an
        // input time was set. A new shop bill gives "2|0|U1|2030-05-02|1".
        EXPECT_EQ(
            Scalar("select cast([Type] as varchar)+'|'+cast(isnull(Posted,0) as varchar)+'|'+Operator+'|'+"
                   "convert(char(10),Balance_Date,120)+'|'+cast(case when Input_Date is null then 0 else 1 "
                   "end as varchar) from Balance where BalanceID='" +
                   id + "'"),
            std::string(k == &kShop ? "2" : "1") + "|0|U1|2030-05-02|1");
        // Saving alone moves no stock; the ledger is filled by the audit further down.
        EXPECT_EQ(Scalar("select count(*) from " + std::string(k->ledger)), "0");
        // A has two lines in the bill, 5 and 0, so the quantity in the condition picks out the
        // first. A line's key is the bill's number followed by a five-digit place, here 00001.
        EXPECT_EQ(Scalar("select BalanceGoodsID+'|'+cast(Quantity as varchar)+'|'+remark from BalanceGoods "
                         "where BalanceID='" +
                         id + "' and Goods_No='A' and Quantity=5"),
                  id + "00001|5|r1");
        ASSERT_EQ(Post(k->state, Id(id)).errcode(), 0);
        // 5 lost, 2 gained, and the line of 0 still booked.
        const std::string place = k == &kShop ? "S1" : "W1";
        // Signs are turned: the loss of 5 leaves as -5 and the gain, sent as -2, arrives as 2. The
        // request has the zero line of A after B, but it is booked before it, next to the other
        // line of A.
        EXPECT_EQ(Ledger(*k), place + ":A:-5:-2/-3/0 " + place + ":A:0:0/0/0 " + place + ":B:2:0/0/2");
        // The audit sets the flag, the user and PostedDate but leaves PostedTime null, hence the
        // closing "1|0".
        EXPECT_EQ(Scalar("select cast(Posted as varchar)+'|'+PostUser+'|'+cast(case when PostedDate is null "
                         "then 0 else 1 end as varchar)+'|'+cast(case when PostedTime is null then 0 else 1 "
                         "end as varchar) from Balance where BalanceID='" +
                         id + "'"),
                  "1|U1|1|0");
        // From here on the bill is audited, and changing, deleting or auditing it again is refused
        // with a text of its own.
        EXPECT_EQ(Post(k->set, SetBody(*k, id)).errmsg(), "损益单已经审核过了，不能被修改");
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), "损益单已经审核过了，不能被删除");
        EXPECT_EQ(Post(k->state, Id(id)).errmsg(), "损益单已经审核过了，不能重复审核");
        // A request without a state is answered as a wish to undo the audit, which is not the
        // answer that the unknown state 2 gets.
        EXPECT_EQ(Post(k->state, R"({"id":")" + id + R"("})").errmsg(), "未实现反审核功能");
        EXPECT_EQ(Post(k->state, R"({"id":")" + id + R"(","state":2})").errmsg(), "无效的state参数");
        // Still the three movements of the one audit: none of the refused calls added or removed a
        // row.
        EXPECT_EQ(Scalar("select count(*) from " + std::string(k->ledger)), "3");
    }
    // After both rounds the warehouse ledger holds only rows of W1, so the shop's audit did not
    // book into it.
    EXPECT_EQ(Scalar("select count(*) from Stock where Warehouse_No is null or Warehouse_No<>'W1'"), "0");
}

// The stock closing guards the audit (and a save that audits), before the audited test; the day
// after passes. Saves without an audit are never guarded.
TEST_F(BalanceTsql, TheClosingGuardsTheAudit) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The closing is set on the bill's own day, which proves that the bound is inclusive:
        // 2030-05-02 is refused, and once the closing moves to 2030-05-01 the same bill passes.
        Db().Exec(k->closing, std::string("2030-05-02"));
        const std::string id = Add(*k);  // a save is not guarded
        ASSERT_FALSE(id.empty());
        // The same set is refused further down as soon as it carries "state":1, so it is the audit
        // that the closing holds back, not the change.
        EXPECT_EQ(Post(k->set, SetBody(*k, id, R"("remark":"x",)")).errcode(), 0);
        const std::string refused = "在2030-05-02存在库存结存，此日期之前的单据不能审核";
        EXPECT_EQ(Post(k->state, Id(id)).errmsg(), refused);
        EXPECT_EQ(Post(k->add, Data(*k, R"("state":1,)")).errmsg(), refused);
        EXPECT_EQ(Post(k->set, SetBody(*k, id, R"("state":1,)")).errmsg(), refused);
        // Counts over both kinds, which holds in the second round only because the first one
        // deletes its audited bills at its end.
        EXPECT_EQ(Scalar("select count(*) from Balance where isnull(Posted,0)=1"), "0");
        // An audited bill on the closing day still gets the closing text first.
        Db().Exec("update Balance set Posted=1 where BalanceID=?", id);
        EXPECT_EQ(Post(k->state, Id(id)).errmsg(), refused);
        // Takes back the flag set by hand, because the same bill is audited properly at the end of
        // the round.
        Db().Exec("update Balance set Posted=0 where BalanceID=?", id);
        // The day after passes; a save with state 1 books at once.
        Db().Exec("update HStock set StockDate='2030-05-01'; update HCStock set StockDate='2030-05-01'");
        // The state is sent as the text "1" here and as a number elsewhere; both audit the bill.
        const auto posted = Post(k->add, Data(*k, R"("state":"1",)"));
        ASSERT_EQ(posted.errcode(), 0) << posted.body;
        const std::string at_once(posted.data().at("id").as_string());
        EXPECT_EQ(Scalar("select cast(Posted as varchar) from Balance where BalanceID='" + at_once + "'"),
                  "1");
        // One booked bill of three lines makes 3 rows. Auditing the earlier draft adds its three
        // and makes 6.
        EXPECT_EQ(Scalar("select count(*) from " + std::string(k->ledger)), "3");
        EXPECT_EQ(Post(k->state, Id(at_once)).errmsg(), "损益单已经审核过了，不能重复审核");
        EXPECT_EQ(Post(k->state, Id(id)).errcode(), 0);
        EXPECT_EQ(Scalar("select count(*) from " + std::string(k->ledger)), "6");
        // Clears what the next kind would trip over: the closings, and the audited bills that its
        // count of Posted=1 would include. The ledger rows may stay, since the next kind counts
        // another table.
        Db().Exec("delete from HStock; delete from HCStock; delete from Balance where Posted=1");
    }
}

// Refusals in their order: the required keys, then the rights (the audit right for a save that
// audits); nothing is written.
TEST_F(BalanceTsql, SavesAndRightsRefuse) {
    // U2 has no special power in either user table, only the role R1, which starts without a
    // single rule. What U2 may do later comes from the one rule granted in the loop.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    Db().Exec("insert into " + dbutil::FullTableName("perm_role") + "(id,name,state) values('R1','r1',1)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser_role") + "(user_id,role_id) values('U2','R1')");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The round before ended as U2, so the user is set again; the checks of the required keys
        // are meant to run with full rights.
        LogIn("U1");
        const std::string lines = kLines;
        struct Case {
            std::string data;
            std::string message;
        };
        // In order: lines without a place, an empty list of lines, an object where the list
        // belongs, and a place that does not exist. The last one names the place in its text.
        const Case cases[] = {
            {lines, k->place_required},
            {std::string(k->head) + R"(,"detail":[])", "损益明细不能为空"},
            {std::string(k->head) + R"(,"detail":{})", "损益明细不能为空"},
            {k == &kShop ? R"("shop_id":"S9",)" + lines : R"("warehouse_id":"W9",)" + lines,
             k == &kShop ? "店铺[S9]不存在" : "仓库[W9]不存在"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Post(k->add, R"({"fields":[],"data":{)" + c.data + "}}").errmsg(), c.message) << c.data;
        // The place is in the data but not in fields, and a list of fields that is not empty
        // decides what is taken. The place therefore counts as missing, although the same data
        // with empty fields would pass.
        EXPECT_EQ(Post(k->add, R"({"fields":["remark"],"data":{)" + std::string(k->head) + "," + lines + "}}")
                      .errmsg(),
                  k->place_required);
        // When fields names nothing the handler knows, the add succeeds without doing anything:
        // the answer has no id, and the count at the end finds no bill.
        EXPECT_EQ(Post(k->add, R"({"fields":["nothing"],"data":{"x":1}})").body, R"({"errcode":0})");
        const std::string id = Add(*k);
        LogIn("U2");
        // The body is complete and valid, so what is refused here is the missing right and not the
        // data.
        EXPECT_EQ(Post(k->add, Data(*k)).errmsg(), "没有新增权限");
        EXPECT_EQ(Post(k->set, SetBody(*k, id, R"("remark":"改",)")).errmsg(), "没有修改权限");
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), "没有删除权限");
        EXPECT_EQ(Post(k->state, Id(id)).errmsg(), "没有审核权限");
        // Grants adding for this kind only, since the kind's name is the perm_id. In the next
        // round U2 is refused again until that kind has its own rule.
        Db().Exec("insert into " + dbutil::FullTableName("perm_role_detail") +
                      "(role_id,perm_id,rule_id) values('R1',?,'add')",
                  std::string(k->name));
        // The right to add is not enough for a save that audits at once; the same data without the
        // state goes through on the next line.
        EXPECT_EQ(Post(k->add, Data(*k, R"("state":1,)")).errmsg(), "没有审核权限");
        EXPECT_EQ(Post(k->add, Data(*k)).errcode(), 0);
    }
    // Two seeded bills plus, for each of the two kinds, one saved by U1 and one by U2 make 6. The
    // refused saves left nothing.
    EXPECT_EQ(Scalar("select count(*) from Balance"), "6");
    EXPECT_EQ(Scalar("select count(*) from Balance where isnull(Posted,0)=1"), "0");
    // Two counts joined as text, so "00" means that both ledgers are empty.
    EXPECT_EQ(Scalar("select count(*) from Stock") + Scalar("select count(*) from CStock"), "00");
}

// Unknown numbers and the other kind's numbers are refused by every write, before the closing,
// and change nothing; a set keeps what it was not sent and replaces the lines; a delete takes
// the lines.
// A save that fails after its header and a goods line are written (a size row the table refuses)
// leaves nothing behind, also of an audit asked for with it, and the next save on the pool goes
// through.
TEST_F(BalanceTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The counts are taken anew in each round, because the save that succeeds at the end of
        // the first one leaves a bill and its goods line behind.
        const std::string heads = Scalar("select count(*) from Balance"),
                          goods = Scalar("select count(*) from BalanceGoods"),
                          cells = Scalar("select count(*) from BalanceDetail");
        // Makes the database refuse the last step of a save: the body's 500 pieces of M1 go to
        // column S1, which may now hold only values below 100. By then the header and the goods
        // line have been written, so only a rollback can remove them.
        Db().Exec("alter table BalanceDetail add constraint ck_test_s1 check (S1 < 100)");
        const std::string body = std::string(R"({"fields":[],"data":{)") + k->head +
                                 R"(,"state":1,"detail":[{"goods_id":"A","detail":[)"
                                 R"({"color_id":"RED","size_id":"M1","quantity":500}]}]}})";
        const auto failed = Post(k->add, body);
        // Dropped before any check, so the constraint is gone whatever the checks find; it would
        // otherwise stay on the table for the tests that follow.
        Db().Exec("alter table BalanceDetail drop constraint ck_test_s1");
        EXPECT_NE(failed.errcode(), 0) << failed.body;
        EXPECT_EQ(Scalar("select count(*) from Balance"), heads);
        EXPECT_EQ(Scalar("select count(*) from BalanceGoods"), goods);
        EXPECT_EQ(Scalar("select count(*) from BalanceDetail"), cells);
        // The body also asks for the audit with "state":1, so stock booked for a bill that was
        // rolled back would be seen here.
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->ledger), "0");
        // Without the refusing table the same save goes through: it failed on the size row alone.
        EXPECT_EQ(Post(k->add, body).errcode(), 0);
        // The next kind's refusing table must hold on the rows that stay.
        Db().Exec("delete from BalanceDetail where S1 >= 100");
    }
}

// Both kinds lie in Balance, so finding a number is not enough: its type must fit the handler as
// well. The test first tries numbers that must not be found, then saves, changes and deletes a
// bill of the right kind and expects the two seeded bills to be all that remains.
TEST_F(BalanceTsql, NumbersOfTheKindOnly) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The first number has no row at all, the second is a real bill of the other kind. Both
        // must get the same answer.
        for (const std::string& id : {std::string("ZZ404"), std::string(k->other_id)}) {
            const std::string missing = "损益单[" + id + "]不存在";
            EXPECT_EQ(Post(k->state, Id(id)).errmsg(), missing);
            EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), missing);
            EXPECT_EQ(Post(k->set, SetBody(*k, id)).errmsg(), missing);
            // Reading and printing have a text of their own for a missing bill, different from
            // that of the writes, and it does not name the number.
            EXPECT_EQ(Post(k->get, R"({"id":")" + id + R"("})").errmsg(), "单据信息不存在");
            EXPECT_EQ(Post(k->print, R"({"id":")" + id + R"("})").errmsg(), "单据信息不存在");
        }
        const std::string id = Add(*k, R"("remark":"keep",)");
        // Sends neither a remark nor a bill day, and both must survive. The lines are different:
        // the list sent replaces the three that were there.
        const auto set = Post(k->set, R"({"id":")" + id + R"(","fields":[],"data":{)" + std::string(k->head) +
                                          R"(,"detail":[{"goods_id":"B","detail":[{"color_id":"RED",)"
                                          R"("size_id":"M2","quantity":7}]}]}})");
        ASSERT_EQ(set.errcode(), 0) << set.body;
        EXPECT_EQ(
            Scalar("select Remark+'|'+convert(char(10),Balance_Date,120)+'|'+Modi_Operator from Balance "
                   "where BalanceID='" +
                   id + "'"),
            "keep|2030-05-02|U1");
        // One line is left, numbered from 00001 again, with the 7 just sent. A line that survived
        // the change would show in the checks after the delete if it were not removed there.
        EXPECT_EQ(Scalar("select BalanceGoodsID+'|'+cast(Quantity as varchar) from BalanceGoods where "
                         "BalanceID='" +
                         id + "'"),
                  id + "00001|7");
        ASSERT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errcode(), 0);
        EXPECT_EQ(Scalar("select count(*) from BalanceGoods where BalanceID='" + id + "'"), "0");
        // The size rows do not carry the bill's number in a column of their own here; their line
        // key begins with it, hence the pattern.
        EXPECT_EQ(Scalar("select count(*) from BalanceDetail where BalanceGoodsID like '" + id + "%'"), "0");
    }
    EXPECT_EQ(Scalar("select count(*) from Balance"), "2");
    EXPECT_EQ(Scalar("select count(*) from Balance where isnull(Posted,0)=1"), "0");
}

// Two audits of one bill at once book it once.
TEST_F(BalanceTsql, TwoAuditsAtOnceBookOnce) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string id = Add(*k);
        // Each thread writes its own element, so no lock is needed, and the results are read only
        // after both threads are joined.
        std::vector<int64_t> codes(2);
        std::vector<std::thread> threads;
        // One session is opened before the threads start and handed to both, so the two requests
        // are the same user's and differ in nothing.
        const std::string sid = LogIn("U1");
        // Holds both threads until the second arrives, so that the two audits overlap instead of
        // running one after the other.
        std::barrier start(2);
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                codes[i] = Post(k->state, Id(id), sid).errcode();
            });
        for (auto& t : threads)
            t.join();
        // One audit answers 0 and the other 500. Two successes would add up to 0 and two refusals
        // to 1000, so the sum shows that exactly one went through.
        EXPECT_EQ(codes[0] + codes[1], 500);
        // Three rows are one booking of the three lines; a double booking would leave 6.
        EXPECT_EQ(Scalar("select count(*) from " + std::string(k->ledger)), "3");
    }
}

// The warehouse bill's road: add, audit, read, print, list.
TEST_F(BalanceTsql, WarehouseBillAddAuditGetPrintList) {
    // The list shows only bills of warehouses the user has a right to, even for an administrator,
    // so the list at the end needs this row.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1','W1')");
    Db().Exec("insert into DictPayway(Payway) values(N'现金 '),(N'微信')");
    // In the raw string the \n is a JSON escape, so the stored remark has a real line break. The
    // print forms expect "a b": the break has become a space and cannot split the JSON text of the
    // template.
    const std::string id = Add(kWarehouse, R"("remark":"a\nb",)");
    ASSERT_EQ(Post(kWarehouse.state, Id(id)).errcode(), 0);

    // The number is sent with a space on both sides and is still found. The print handler is
    // stricter: near the end of its checks a leading space makes the bill unknown.
    const auto get = Post(kWarehouse.get, R"({"id":" )" + id + R"( "})");
    ASSERT_EQ(get.errcode(), 0) << get.body;
    const auto& bill = get.data().as_object();
    EXPECT_EQ(bill.at("code").as_string(), id);
    EXPECT_EQ(bill.at("warehouse_name").as_string(), "总仓");
    EXPECT_EQ(bill.at("cuser_name").as_string(), "Boss");
    EXPECT_EQ(bill.at("state").as_int64(), 1);
    EXPECT_EQ(bill.at("bill_date").as_string(), "2030-05-02");
    const auto& lines = bill.at("detail").as_array();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("remark").as_string(), "r1");
    // The lines come back with both of A first, so the third is B with its price of 12.5.
    EXPECT_EQ(zucommon::util::ToJson(lines[2].at("price")), "12.5");
    // A and B share the size class C3, and it is listed once, not once for each line.
    EXPECT_EQ(zucommon::util::ToJson(bill.at("sizes")), R"([{"id":"C3","sizes":["M1","M2","M3"]}])");

    testsupport::TempFolder folder;
    // One template per form, each writing its own suffix into "form", so the answer shows which
    // file was chosen: print type 1 takes "-1", type 2 takes "-2", and type 0 the file without a
    // suffix.
    for (const char* form : {"", "-1", "-2", "-3", "-4"})
        folder.Write(
            std::string("templates/vantoq/warehouse_balance.print_data") + form + ".json",
            std::string(R"({"form":")") + form +
                R"(","amount":"{{.bill_amount}}","unit":{{.bill_unit_amount}},"q":{{.bill_quantity}},)"
                R"("state":"{{.state_text}}","remark":"{{.remark}}","n":{{.__detail_length}}})");
    // The templates are found relative to the working folder, so it is moved to the temporary one
    // for the rest of the test. The folder object is declared first and therefore outlives the
    // move back.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // Returns the rendered data as text, or the error text when the call fails, so that a single
    // comparison covers both outcomes.
    const auto print = [&](const std::string& extra) {
        const auto reply = Post(kWarehouse.print, R"({"id":")" + id + R"(")" + extra + "}");
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    // 5 x 80 - 2 x 12.5 + 0 = 375
    EXPECT_EQ(print(R"(,"print_type":1)"),
              R"({"amount":"375","form":"-1","n":3,"q":3,"remark":"a b","state":"","unit":375})");
    // Goods and colour, each line's remark its own.
    EXPECT_EQ(print(R"(,"print_type":2)"),
              R"({"amount":"375","form":"-2","n":3,"q":3,"remark":"a b","state":"","unit":375})");
    // One row per size of each colour row.
    EXPECT_EQ(print(R"(,"print_type":0)"),
              R"({"amount":"375","form":"","n":9,"q":3,"remark":"a b","state":"","unit":375})");
    // The label printer refuses types 3 and 4 with this text. For type 1 the test only claims that
    // the answer is a different one.
    EXPECT_EQ(print(R"(,"print_type":3,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
    EXPECT_EQ(print(R"(,"print_type":4,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
    EXPECT_NE(print(R"(,"print_type":1,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
    EXPECT_EQ(Post(kWarehouse.print, R"({"id":" )" + id + R"("})").errmsg(), "单据信息不存在");

    // Five fields are asked for and three become columns, in the order asked: the unknown
    // "nothing" is dropped, and "id" gets no column either. A pay way can be asked for by its
    // name.
    const auto list = Post(kWarehouse.list, R"({"outfields":["code","微信","nothing","amount","id"]})");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    EXPECT_EQ(zucommon::util::ToJson(list.extra().at("columns")),
              R"([{"field":"code","title":"单据编号","fixedWidth":120},)"
              R"({"field":"微信","title":"微信","numeric":true,"fixedWidth":100},)"
              R"({"field":"amount","title":"金额","fixedWidth":100,"numeric":true}])");
    ASSERT_EQ(list.data().as_array().size(), 2u);  // with the bill kept without lines
    const auto& row = list.data().as_array()[0].as_object();
    EXPECT_EQ(row.at("code").as_string(), id);
    EXPECT_EQ(zucommon::util::ToJson(row.at("amount")), "375");
    EXPECT_EQ(row.size(), 5u);  // rptid, ordidx and the page columns asked for
    // Totals over both bills: 5 - 2 + 0 = 3 pieces and 375, to which the bill without lines adds
    // nothing.
    EXPECT_EQ(zucommon::util::ToJson(list.extra().at("total")), R"({"quantity":3,"amount":375})");

    // Pay ways that cannot be read fail the page, as any failed read does: never a page without
    // the columns asked for.
    Db().Exec("exec sp_rename 'dbo.DictPayway', 'DictPayway_gone', 'OBJECT'");
    const auto failed = Post(kWarehouse.list, R"({"outfields":["code","微信"]})");
    // Renamed back before the check, so the table has its name again even if the check fails. The
    // new name is given without a schema, because sp_rename would take a prefix as part of the
    // name.
    Db().Exec("exec sp_rename 'dbo.DictPayway_gone', 'DictPayway', 'OBJECT'");
    EXPECT_EQ(failed.errcode(), 500) << failed.body;
}

// Both lists: the kind's bills, newest first, page by page; the state filter with an unset Posted;
// the place rights with "全部"; sorting on the server.
TEST_F(BalanceTsql, ListsFilterAndPage) {
    // The row with 全部 opens every warehouse, while the row below opens the one shop S1. The end of
    // the test takes rights away or moves a bill out of reach of them.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1','S1')");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // Holds the numbers in the order the list should have, newest first: each new bill is put
        // at the front and the seeded one stays last.
        std::vector<std::string> added = {k->own_id};
        for (int i = 0; i < 4; ++i)
            added.insert(added.begin(), Add(*k));
        // The seeded bill was inserted without an input date; an old one puts it behind the four
        // bills just saved.
        Db().Exec("update Balance set Input_Date='2000-01-01' where BalanceID=?", std::string(k->own_id));
        const auto post = [&](const std::string& body) { return Post(k->list, body).envelope; };
        EXPECT_EQ(testsupport::ReadAllPages(post, R"({"filter":{"date_type":"all"}})", 2), added);
        ASSERT_EQ(Post(k->state, Id(added[1])).errcode(), 0);
        // Sets the flag to 0 by hand, so the list now meets the three forms it can have: 1 on one
        // bill, 0 on another, and nothing on the seeded one.
        Db().Exec("update Balance set Posted=0 where BalanceID=?", added[2]);
        // The bill kept by hand has no Posted at all: it is unaudited.
        const auto count = [&](const std::string& filter) {
            // A failed call gives -1, a count no expectation uses, so it cannot pass for an empty
            // list.
            const auto reply = Post(k->list, R"({"filter":)" + filter + "}");
            EXPECT_EQ(reply.errcode(), 0) << reply.body;
            return reply.errcode() == 0 ? reply.extra().at("rptcount").as_int64() : -1;
        };
        // Five bills with one audited leave 4 for state 0 and 1 for state 1, while -1 switches the
        // filter off and counts 5.
        EXPECT_EQ(count(R"({"state":0})"), 4);
        EXPECT_EQ(count(R"({"state":1})"), 1);
        EXPECT_EQ(count(R"({"state":-1})"), 5);
        // A state that is no number counts as 0.
        EXPECT_EQ(count(R"({"state":"abc"})"), 4);
        EXPECT_EQ(count(R"({"code":")" + added[0] + R"("})"), 1);
        // The four saved bills have a line of B; the seeded one has no lines and drops out.
        EXPECT_EQ(count(R"({"goods_id":"B"})"), 4);
        const auto first = Post(k->list, R"({"limit":-1,"orderby":[{"field":"code","order":1}]})");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        const auto& rows = first.data().as_array();
        ASSERT_EQ(rows.size(), 5u);
        // The sequence starts at 1 although the seeded number has the same letter. By text
        // G000000001 comes before G0009, since the fifth characters are 0 and 9, so the seeded
        // bill is last here too.
        EXPECT_EQ(rows[0].at("code").as_string(), std::string(k->letter) + "000000001");
        EXPECT_EQ(rows[4].at("code").as_string(), k->own_id);
        EXPECT_EQ(rows[4].at("state").as_int64(), 0);
        EXPECT_EQ(rows[4].at("state_text").as_string(), "未审核");
        EXPECT_EQ(zucommon::util::ToJson(rows[4].at("quantity")), "0");
        for (const auto& row : rows)
            if (row.at("code").as_string() == added[1]) {
                EXPECT_TRUE(row.at("state_code").is_null());
            }
        EXPECT_EQ(Post(k->list, R"({"one_filter":true,"extra":{"x":1}})").errcode(), 0);
    }
    // The shop list shows the abbreviation and the shops of the user's rights only.
    Db().Exec("update Balance set Customer_ID='S2' where BalanceID='G0009'");
    const auto shops = Post(ShopBalanceList, R"({"limit":-1,"filter":{"keywords":"one"}})");
    ASSERT_EQ(shops.errcode(), 0) << shops.body;
    EXPECT_EQ(shops.extra().at("rptcount").as_int64(), 4);
    EXPECT_EQ(shops.data().as_array()[0].at("shop_name").as_string(), "one");
    // The same shop by its full name finds nothing: the keywords are matched against the
    // abbreviation.
    EXPECT_EQ(Post(ShopBalanceList, R"({"filter":{"keywords":"一号店"}})").extra().at("rptcount").as_int64(),
              0);
    // Without a row of rights the list is empty, not unrestricted, even though U1 is an
    // administrator.
    Db().Exec("delete from RightWare");
    EXPECT_EQ(Post(WarehouseBalanceList, "{}").extra().at("rptcount").as_int64(), 0);
}

// Each filter of both lists narrows it by its own column: one draft of each kind (shop S1 of
// region R1 or warehouse W1, goods A and B, dated 2030-05-02), asked with a value that matches it
// and one that does not.
TEST_F(BalanceTsql, EachFilterNarrowsItsList) {
    // Removes the seeded bills, so one draft of each kind is all there is and each answer can only
    // be 1 or 0.
    Db().Exec("delete from Balance");
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    struct Case {
        const Kind* kind;  // null: both
        const char* filter;
        int64_t rows;
    };
    // The values come in pairs, one that fits the draft and one that does not. A filter that is
    // ignored fails on the second, and one that reads the wrong column fails on the first.
    const Case cases[] = {
        {&kShop, R"("shop_id":"S1")", 1},
        {&kShop, R"("shop_id":"S2")", 0},
        {&kShop, R"("keywords":"one")", 1},
        {&kShop, R"("keywords":"two")", 0},
        {&kShop, R"("region_id":"R1")", 1},
        {&kShop, R"("region_id":"R2")", 0},
        {&kWarehouse, R"("warehouse_id":"W1")", 1},
        {&kWarehouse, R"("warehouse_id":"W2")", 0},
        {&kWarehouse, R"("keywords":"总仓")", 1},
        {&kWarehouse, R"("keywords":"分仓")", 0},
        {nullptr, R"("goods_id":"B")", 1},
        {nullptr, R"("goods_id":"Z")", 0},
        {nullptr, R"("state":0)", 1},
        {nullptr, R"("state":1)", 0},
        {nullptr, R"("created_begin":"2000-01-01")", 1},
        {nullptr, R"("created_begin":"2999-01-01")", 0},
        {nullptr, R"("created_end":"2999-01-01")", 1},
        {nullptr, R"("created_end":"2000-01-01")", 0},
        // The bill days come from the period (a range the client sends for them is replaced).
        {nullptr, R"("date_type":"custom","begin_date":"2030-05-02","end_date":"2030-05-02")", 1},
        {nullptr, R"("date_type":"custom","begin_date":"2030-05-03","end_date":"2030-05-09")", 0},
        {nullptr, R"("date_type":"custom","begin_date":"2030-04-01","end_date":"2030-05-01")", 0},
    };
    for (const Kind* k : kKinds) {
        // By the second round the first kind's draft lies in the same table, so an expected 1 also
        // shows that a list leaves out the other kind.
        const std::string id = Add(*k);
        const auto rows = [&](const std::string& filter) {
            const auto reply = Post(k->list, R"({"limit":-1,"filter":{)" + filter + "}}");
            EXPECT_EQ(reply.errcode(), 0) << reply.body;
            return reply.errcode() == 0 ? reply.extra().at("rptcount").as_int64() : int64_t{-1};
        };
        for (const Case& c : cases) {
            if (c.kind == nullptr || c.kind == k) {
                EXPECT_EQ(rows(c.filter), c.rows) << k->name << " " << c.filter;
            }
        }
        // Part of a number is enough: without its letter it still finds the bill. One digit too
        // many finds none.
        EXPECT_EQ(rows(R"("code":")" + id.substr(1) + R"(")"), 1) << k->name;
        EXPECT_EQ(rows(R"("code":")" + id + R"(9")"), 0) << k->name;
    }
}

// The quick adjustment: the read and the save share the ERP's stock; the save books current minus
// counted as one audited bill and the read then shows the counted stock.
TEST_F(BalanceTsql, QuickAdjustmentBooksTheDifference) {
    // Gives M1 to M3 the display places 1 to 3, taken from the second character of the size, so
    // the sizes come back in a known order.
    Db().Exec("update DictSize set DisplayIndex = cast(substring([size], 2, 1) as int)");
    // A class whose columns do not follow its display order.
    Db().Exec(
        "insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C2','XS','S2',1),"
        "('C2','XL','S1',2)");
    Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('Z',N'帽','C2',9)");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('Z','RED')");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    // Serves both the read and the save; the read passes no stocks, which leaves an empty list in
    // the body.
    const auto body = [](const char* type, const char* unit, const char* goods, const std::string& stocks) {
        return std::string(R"({"unit_type":")") + type + R"(","unit_id":")" + unit + R"(","goods_id":")" +
               goods + R"(","stocks":[)" + stocks + "]}";
    };
    const auto cell = [](const char* size, int qty) {
        return std::string(R"({"color_id":"RED","size":")") + size + R"(","qty":)" + std::to_string(qty) +
               "}";
    };
    const auto save = [&](const char* type, const char* unit, const char* goods, const std::string& stocks) {
        const auto reply = Post(StockAdjustGoodsSave, body(type, unit, goods, stocks));
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    const auto get = [&](const char* type, const char* unit, const char* goods) {
        const auto reply = Post(StockAdjustGoodsGet, body(type, unit, goods, ""));
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    // Goods that were never booked still show each of their sizes, with 0.
    EXPECT_EQ(
        get("shop", "S1", "A"),
        R"({"sizes":["M1","M2","M3"],"stocks":[{"color_id":"RED","color_name":"红","size":"M1","qty":0},)"
        R"({"color_id":"RED","color_name":"红","size":"M2","qty":0},)"
        R"({"color_id":"RED","color_name":"红","size":"M3","qty":0}]})");
    // No cells at all answers null. A count equal to the stock, 0 against 0, answers an empty
    // object. Neither writes a bill, so the two seeded ones remain.
    EXPECT_EQ(save("shop", "S1", "A", ""), "null");
    EXPECT_EQ(save("shop", "S1", "A", cell("M1", 0)), "{}");
    EXPECT_EQ(Scalar("select count(*) from Balance"), "2");
    // 0 counted 5: a gain of 5.
    const std::string first = save("shop", "S1", "A", cell("M1", 5));
    // The prefix {"id":"G is 8 characters long, so the number starts at place 7; it is one letter
    // and nine digits, which is why substr(7, 10) cuts it out below.
    ASSERT_EQ(first.substr(0, 8), R"({"id":"G)") << first;
    // The bill's quantity is the stock less the count: 0 - 5 = -5, a gain in the bill's signs. The
    // grade is an empty text and not null, or the joined value would be null.
    EXPECT_EQ(Scalar("select cast(Quantity as varchar)+'|'+Grade+'|'+BalanceGoodsID from BalanceGoods"),
              "-5||" + first.substr(7, 10) + "00001");
    // The correction is audited at once, carries its own remark and is dated today by the engine's
    // clock. Its Warehouse_No is empty but not null.
    EXPECT_EQ(
        Scalar("select cast(Posted as varchar)+'|'+Remark+'|'+cast([Type] as varchar)+'|'+Warehouse_No+'|'+"
               "cast(datediff(day,Balance_Date,getdate()) as varchar) from Balance where BalanceID='" +
               first.substr(7, 10) + "'"),
        "1|库存调整|2||0");
    // The audit turns the sign, so the -5 of the bill arrives as 5 and the stock equals the count.
    EXPECT_EQ(Ledger(kShop), "S1:A:5:5/0/0");
    // 7 counted 3 and 0 counted 2 in one colour: one detail row.
    ASSERT_NE(save("shop", "S1", "A", cell("M1", 7)).find("\"id\""), std::string::npos);
    // Removes the lines of the earlier corrections, so the query below sees those of the next one
    // only. The ledger is left alone, so the stock stays at 7.
    Db().Exec("delete from BalanceDetail; delete from BalanceGoods");
    ASSERT_NE(save("shop", "S1", "A", cell("M1", 3) + "," + cell("M2", 2)).find("\"id\""), std::string::npos);
    // M1 goes from 7 to 3, which is 7 - 3 = 4 lost, and M2 from 0 to 2, which is 0 - 2 = -2. The
    // line sums them to 2, and both sizes of the colour share one row.
    EXPECT_EQ(
        Scalar("select cast(g.Quantity as varchar)+'|'+cast(d.S1 as varchar)+'|'+cast(d.S2 as varchar)+'|'+"
               "cast(d.S3 as varchar)+'|'+d.[Long] from BalanceGoods g join BalanceDetail d on "
               "d.BalanceGoodsID=g.BalanceGoodsID"),
        "2|4|-2|0|0");
    EXPECT_THAT(
        get("shop", "S1", "A"),
        testing::StartsWith(
            R"({"sizes":["M1","M2","M3"],"stocks":[{"color_id":"RED","color_name":"红","size":"M1","qty":3},)"
            R"({"color_id":"RED","color_name":"红","size":"M2","qty":2},)"));
    // Each size to its own column, whatever its display place.
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1','W1')");
    ASSERT_NE(save("warehouse", "W1", "Z", cell("XS", 1)).find(R"({"id":"C)"), std::string::npos);
    // XS is shown first but kept in column S2, so the piece stands in the middle place. Booking by
    // display place would have given 1/0/0.
    EXPECT_EQ(Ledger(kWarehouse), "W1:Z:1:0/1/0");
    EXPECT_EQ(get("warehouse", "W1", "Z"),
              R"({"sizes":["XS","XL"],"stocks":[{"color_id":"RED","color_name":"红","size":"XS","qty":1},)"
              R"({"color_id":"RED","color_name":"红","size":"XL","qty":0}]})");
    // Other unit types do nothing; refusals name what they refuse and write nothing.
    EXPECT_EQ(get("customer", "S1", "A"), R"({"sizes":["M1","M2","M3"]})");
    EXPECT_EQ(save("customer", "S1", "A", cell("M1", 9)), "{}");
    // Taken as the mark the refused saves below are compared with.
    const std::string bills = Scalar("select count(*) from Balance");
    EXPECT_EQ(save("shop", "S1", "A", cell("M1", 1) + "," + cell("M1", 2)), "颜色[RED]尺码[M1]重复");
    // XS is a real size, but of the class C2, and A belongs to C3.
    EXPECT_EQ(save("shop", "S1", "A", cell("XS", 1)), "货品[A]的尺码组没有尺码[XS]");
    EXPECT_EQ(save("warehouse", "W2", "Z", cell("XS", 1)), "没有仓库[W2]的权限");
    // A correction is dated today, so a closing of today stops it just as it stops the audit of an
    // ordinary bill.
    Db().Exec("insert into HCStock(Customer_ID,StockDate) values('S1',convert(char(10),getdate(),120))");
    const std::string today = Scalar("select convert(char(10),getdate(),120)");
    EXPECT_EQ(save("shop", "S1", "A", cell("M1", 1)),
              "在" + today + "存在库存结存，此日期之前的单据不能审核");
    EXPECT_EQ(Scalar("select count(*) from Balance"), bills);
    // Leaving out the stocks is a bad request with 400, unlike the empty list above, which is
    // accepted and does nothing.
    EXPECT_EQ(Post(StockAdjustGoodsSave, R"({"unit_type":"shop","unit_id":"S1","goods_id":"A"})").errcode(),
              400);
}

// A correction books only the colours and sizes its goods has, as a bill line does: stock under
// any other would never show in the goods' stock read. BLUE is a colour of the dictionary that
// goods A lacks.
TEST_F(BalanceTsql, QuickAdjustmentRefusesAColourOrSizeTheGoodsLacks) {
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    Db().Exec("insert into DictColor(ColorID,Color) values('BLUE',N'蓝')");
    // Three ways to have no usable colour are told apart: a text that is unknown, even an empty
    // one, is named in brackets; a value that is no text, such as true, is named as written; and a
    // null or missing key gets the text for an empty colour. A missing size reads as an empty one.
    const struct {
        const char* cell;
        const char* refusal;
    } cases[] = {
        {R"("color_id":"abc","size":"M1")", "颜色[abc]不存在"},
        {R"("color_id":"BLUE","size":"M1")", "颜色[BLUE]不存在"},
        {R"("color_id":"","size":"M1")", "颜色[]不存在"},
        {R"("color_id":true,"size":"M1")", "颜色[true]不存在"},
        {R"("color_id":null,"size":"M1")", "货品[A]的颜色不能为空"},
        {R"("size":"M1")", "货品[A]的颜色不能为空"},
        {R"("color_id":"RED","size":"XL")", "货品[A]的尺码组没有尺码[XL]"},
        {R"("color_id":"RED")", "货品[A]的尺码组没有尺码[]"},
    };
    for (const auto& c : cases) {
        // The refused cell comes after a good one: nothing of the request is booked.
        const auto reply =
            Post(StockAdjustGoodsSave,
                 std::string(R"({"unit_type":"shop","unit_id":"S1","goods_id":"A","stocks":[)") +
                     R"({"color_id":"RED","size":"M2","qty":4},{)" + c.cell + R"(,"qty":3}]})");
        EXPECT_EQ(reply.errmsg(), c.refusal) << c.cell << ": " << reply.body;
    }
    // Only the two seeded bills remain, so the valid cell for M2 was not booked on its own in any
    // of the requests.
    EXPECT_EQ(Scalar("select count(*) from Balance"), "2");
    EXPECT_EQ(Scalar("select count(*) from CStockDetail"), "0");
}

// A double click: two corrections of one goods at one place sent at once. The second reads what
// the first booked and answers as a second one after it does, so the stock ends at the count.
TEST_F(BalanceTsql, TwoQuickAdjustmentsAtOnceBookTheCountOnce) {
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1','W1')");
    // Each text closes the value of unit_type and opens that of unit_id, so that the body below
    // reads "unit_type":"shop","unit_id":"S1".
    for (const auto& [k, unit] : {std::pair{&kShop, "shop\",\"unit_id\":\"S1"},
                                  std::pair{&kWarehouse, "warehouse\",\"unit_id\":\"W1"}}) {
        SCOPED_TRACE(k->name);
        const std::string body = std::string(R"({"unit_type":")") + unit +
                                 R"(","goods_id":"A","stocks":[{"color_id":"RED","size":"M1","qty":3}]})";
        // Both requests carry the same count of 3 for a stock of 0. Run without regard to each
        // other, each would see a difference of 3 and the stock would end at 6.
        const auto [one, two] = testsupport::RunTogether([&] { return Post(StockAdjustGoodsSave, body); },
                                                         [&] { return Post(StockAdjustGoodsSave, body); });
        // The kind of value is tested first, because as_object would throw on data that is null.
        const bool one_booked = one.data().is_object() && one.data().as_object().contains("id");
        const bool two_booked = two.data().is_object() && two.data().as_object().contains("id");
        EXPECT_EQ(one.errcode() + two.errcode(), 0) << one.body << " / " << two.body;
        // On two truth values "not equal" means exactly one: one request booked a bill, and the
        // other found the stock already at the count and answers an empty object.
        EXPECT_NE(one_booked, two_booked) << one.body << " / " << two.body;
        EXPECT_EQ(zucommon::util::ToJson((one_booked ? two : one).data()), "{}");
        EXPECT_EQ(Ledger(*k), std::string(k == &kShop ? "S1" : "W1") + ":A:3:3/0/0");
    }
}

// A counted quantity the ledger's int columns cannot hold is refused before anything is
// written, and the goods' stock stays readable and adjustable afterwards.
TEST_F(BalanceTsql, ACountOutsideTheQuantityRangeWritesNothing) {
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    // The quantity is pasted into the JSON as it stands, so the cases can send null, a text or an
    // object as well as numbers.
    const auto save = [](const std::string& qty) {
        const auto reply = Post(StockAdjustGoodsSave, R"({"unit_type":"shop","unit_id":"S1","goods_id":"A",)"
                                                      R"("stocks":[{"color_id":"RED","size":"M1","qty":)" +
                                                          qty + "}]}");
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    const auto get = [] {
        const auto reply =
            Post(StockAdjustGoodsGet, R"({"unit_type":"shop","unit_id":"S1","goods_id":"A","stocks":[]})");
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data().at("stocks").at(0).at("qty"))
                                    : reply.errmsg();
    };
    ASSERT_NE(save("3").find("\"id\""), std::string::npos);
    const std::string bills = Scalar("select count(*) from Balance");
    // The first two lie one beyond either end of a 32-bit int, and 3e9 lies well beyond it. The
    // others are not whole numbers.
    for (const char* qty : {"2147483648", "-2147483649", "3e9", "null", "1.5", "\"x\"", "{}"}) {
        EXPECT_EQ(save(qty), "货品[A]的数量无效") << qty;
        EXPECT_EQ(Scalar("select count(*) from Balance"), bills) << qty;
        // The stock booked first is unchanged after each refusal, so the 3 is still what the next
        // case starts from.
        EXPECT_EQ(Ledger(kShop), "S1:A:3:3/0/0") << qty;
    }
    // Both ends fit a cell, their difference does not.
    ASSERT_NE(save("-2147483640").find("\"id\""), std::string::npos);
    // Going from 3 to this count was possible because the difference, 3 + 2147483640 = 2147483643,
    // still fits an int.
    EXPECT_EQ(get(), "-2147483640");
    // The count fits, but the bill would need -2147483640 - 2147483647 = -4294967287, far below
    // what an int can hold. The range has to be checked on the difference too.
    EXPECT_EQ(save("2147483647"), "货品[A]的数量无效");
    // The goods is still read and adjusted as before.
    ASSERT_NE(save("5").find("\"id\""), std::string::npos);
    // From -2147483640 to 5 the bill holds -2147483645, which fits again.
    EXPECT_EQ(get(), "5");
}

// The warnings over StockAlertSetting: each kind's rule, the band of several settings, the shop
// rule on its warehouse's stock, the sales; runs of the caller only.
TEST_F(BalanceTsql, StockWarnings) {
    Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('C',N'袜','C3',5)");
    Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('D',N'帽','C3',5)");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('C','RED'),('D','RED')");
    // The item column names the warehouse that serves a shop: W1 for S1 and none for S2, which is
    // why the empty stock of S2 gives no warning.
    Db().Exec("update Customer set item = case Customer_ID when 'S1' then 'W1' else '' end");
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    int code = 0;
    // Writes a movement and its size row straight into a ledger, without a bill or an audit. The
    // running number keeps the keys unique over both ledgers, and the header's quantity is the sum
    // of the two sizes so that the tables agree.
    const auto book = [&](const char* ledger, const char* place, const char* goods, int s1, int s2) {
        const std::string key = "K" + std::to_string(++code);
        Db().Exec(std::string("insert into ") + ledger + "(StockCode," +
                      (std::string(ledger) == "Stock" ? "Warehouse_No" : "Customer_ID") +
                      ",Goods_No,Quantity) values(?,?,?,?)",
                  key, std::string(place), std::string(goods), s1 + s2);
        Db().Exec(
            std::string("insert into ") + ledger + "Detail(StockCode,ColorID,S1,S2) values(?,'RED',?,?)", key,
            s1, s2);
    };
    book("Stock", "W1", "A", 1, 3);   // 4 against 10..20: 6 below
    book("Stock", "W1", "B", 5, 0);   // 5 against 5..9: none
    book("Stock", "W2", "A", 2, 3);   // 5 against 0..0: 5 above
    book("CStock", "S1", "A", 4, 0);  // 4 against 5..30 (two settings), W1 holds 4: 1 below
    book("CStock", "S1", "C", 3, 0);  // 3 against 0..1: 2 above; W1 holds none of C
    book("CStock", "S2", "A", 0, 0);  // S2 has no warehouse: ignored
    Db().Exec(
        "insert into StockAlertSetting(ChannelID,[type],goods_no,colorid,LowerLimit,UpperLimit) values"
        "('W1','Warehouse','A','RED',10,20),('W1','Warehouse','B','RED',5,9),('W2','Warehouse','A','RED',0,0)"
        ","
        "('S1','Customer','A','RED',5,20),('S1','Customer','A','RED',8,30),('S1','Customer','C','RED',0,1),"
        "('S1','Customer','B','RED',10,20),('S2','Customer','A','RED',10,20),"
        // D at S1: 0 against 10, and W1 holds none of it to send: no warning.
        "('S1','Customer','D','RED',10,20)");
    // B at S1: 0 against 10, but W1 holds 5 of it: 10 below, with its sales.
    Db().Exec("insert into [Check](CheckID,Customer_ID,Posted) values('K1','S1',1),('K2','S1',0)");
    // Both sales are of B at S1, but only K1 is posted. The expected saleqty of 2 shows that the 7
    // of K2 are not counted.
    Db().Exec(
        "insert into CheckGoods(CheckGoodsID,CheckID,Goods_No) "
        "values('K100001','K1','B'),('K200001','K2','B')");
    Db().Exec(
        "insert into CheckDetail(CheckGoodsID,ColorID,S1) values('K100001','RED',2),('K200001','RED',7)");
    struct Case {
        int kind;
        const char* summary;
        const char* place;
        const char* detail;
    };
    // Kinds 0 and 1 are stock below the lower limit, for warehouses and shops, and 2 and 3 stock
    // above the upper one. The quantity of a place sums its goods: for S1 in kind 1, A lacks 5 - 4
    // = 1 and B lacks 10 - 0 = 10, together 11.
    const Case cases[] = {
        {0, R"([{"id":"W1","name":"总仓","quantity":6}])", "W1",
         R"([{"color_name":"红","goods_code":"A","lowlimit":10,"stock":4}])"},
        {1, R"([{"id":"S1","name":"one","quantity":11}])", "S1",
         R"([{"color_name":"红","goods_code":"A","lowlimit":5,"saleqty":0,"wstock":4},)"
         R"({"color_name":"红","goods_code":"B","lowlimit":10,"saleqty":2,"wstock":5}])"},
        {2, R"([{"id":"W2","name":"分仓","quantity":5}])", "W2",
         R"([{"color_name":"红","goods_code":"A","stock":5,"uplimit":0}])"},
        {3, R"([{"id":"S1","name":"one","quantity":2}])", "S1",
         R"([{"color_name":"红","goods_code":"C","saleqty":0,"uplimit":1,"wstock":0}])"},
    };
    std::string previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Sends the tag of the round before, which lets the handler drop that run; the end of the
        // round checks that it is gone.
        const auto list = Post(GoodsStockWarningList, R"({"item_type":)" + std::to_string(c.kind) +
                                                          R"(,"rpttag":")" + previous + R"("})");
        ASSERT_EQ(list.errcode(), 0) << list.body;
        EXPECT_EQ(zucommon::util::ToJson(list.data()), c.summary);
        const std::string tag(list.extra().at("rpttag").as_string());
        // The run counts against the kept runs' space.
        ASSERT_TRUE(dbutil::WaitDbBackground(std::chrono::seconds(30)));
        // The size is recorded by background work, so it can be relied on only after the wait
        // above.
        EXPECT_GE(std::stoll(Db().QueryScalar("select rptbytes from " + App("rpttable") + " where id = ?", tag)
                                 .value_or("0")),
                  8192);
        const auto detail =
            Post(GoodsStockWarningDetail, R"({"item_type":)" + std::to_string(c.kind) + R"(,"item_id":")" +
                                              c.place + R"(","rpttag":")" + tag + R"("})");
        ASSERT_EQ(detail.errcode(), 0) << detail.body;
        EXPECT_EQ(zucommon::util::ToJson(detail.data()), c.detail);
        // The caller's previous run went with the new one.
        if (!previous.empty())
            EXPECT_EQ(Post(GoodsStockWarningDetail, R"({"rpttag":")" + previous + R"("})").errmsg(),
                      "报表数据已经不存在，请重新查询");
        previous = tag;
    }
    // A kind outside 0 to 3 has no data but still gets a tag. No old tag is sent, so the run of
    // the last round stays for the checks below.
    const auto other = Post(GoodsStockWarningList, R"({"item_type":5})");
    EXPECT_EQ(other.body.find(R"("data":null)") != std::string::npos, true) << other.body;
    const std::string kept(other.extra().at("rpttag").as_string());
    EXPECT_EQ(Post(GoodsStockWarningDetail, R"({"item_type":5,"rpttag":")" + previous + R"("})").body,
              R"({"data":null,"errcode":0})");
    // Another user's run is neither dropped nor read.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    // U2 is an administrator in ztuser, so what keeps the other user's run closed is its owner and
    // not a missing right.
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',1)");
    LogIn("U2");
    EXPECT_EQ(Post(GoodsStockWarningList, R"({"rpttag":")" + previous + R"("})").errcode(), 0);
    EXPECT_EQ(Post(GoodsStockWarningDetail, R"({"rpttag":")" + previous + R"("})").errmsg(),
              "报表数据已经不存在，请重新查询");
    // A tag of the wrong form gets the same answer as one that does not exist.
    EXPECT_EQ(Post(GoodsStockWarningDetail, R"({"rpttag":"x]; drop table Balance; --"})").errmsg(),
              "报表数据已经不存在，请重新查询");
    LogIn("U1");
    // U2 sent this tag with a new listing of its own; that its owner can still read the run shows
    // it was not dropped.
    EXPECT_EQ(
        Post(GoodsStockWarningDetail, R"({"item_type":3,"item_id":"S1","rpttag":")" + previous + R"("})")
            .errcode(),
        0);
}

// The goods stock report after a quick adjustment of a shop: the counted stock per goods, the
// place kinds, the stock state, the default columns, the cost by right, the detail unfolded after
// the run's table went with its last page.
TEST_F(BalanceTsql, GoodsStockReportShowsTheCountedStock) {
    Db().Exec("update DictSize set DisplayIndex = cast(substring([size], 2, 1) as int)");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
    Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1','W1')");
    Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部')");
    // The source of the cost: 30 for each A, so the 6 pieces booked below cost 180.
    Db().Exec("insert into [Plan](Goods_No,MachiningPrice) values('A',30)");
    ASSERT_EQ(Post(StockAdjustGoodsSave,
                   R"({"unit_type":"shop","unit_id":"S1","goods_id":"A","stocks":[)"
                   R"({"color_id":"RED","size":"M1","qty":4},{"color_id":"RED","size":"M3","qty":2}]})")
                  .errcode(),
              0);
    // A count may be negative. B therefore stands at -3, which the tests of the stock state need.
    ASSERT_EQ(
        Post(StockAdjustGoodsSave, R"({"unit_type":"warehouse","unit_id":"W1","goods_id":"B","stocks":[)"
                                   R"({"color_id":"RED","size":"M2","qty":-3}]})")
            .errcode(),
        0);
    const auto list = [&](const std::string& body) {
        const auto reply = Post(RptGoodsStockV2List, body);
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        return reply;
    };
    // Writes each row as goods:total/warehouses/shops/amount. Data that is no list gives an empty
    // text, which is what the case without rows expects.
    const auto rows = [](const Answer& reply) {
        std::string out;
        if (!reply.data().is_array()) return out;
        for (const auto& row : reply.data().as_array())
            out += std::string(out.empty() ? "" : " ") + std::string(row.at("goods_id").as_string()) + ":" +
                   zucommon::util::ToJson(row.at("qty")) + "/" + zucommon::util::ToJson(row.at("ware_qty")) +
                   "/" + zucommon::util::ToJson(row.at("shop_qty")) + "/" +
                   zucommon::util::ToJson(row.at("amount"));
        return out;
    };
    const auto all = list(R"({"limit":-1,"filter":{}})");
    // A has 4 + 2 = 6 pieces at the shop, 6 x 80 = 480. B has -3 at the warehouse, -3 x 12.5 =
    // -37.5. Together they make the total of 442.5.
    EXPECT_EQ(rows(all), "A:6/0/6/480 B:-3/-3/0/-37.5");
    EXPECT_EQ(zucommon::util::ToJson(all.extra().at("total")),
              R"({"qty":3,"ware_qty":-3,"shop_qty":6,"amount":442.5})");
    // The stock summary takes the same counted stock.
    httpsrv::srvbase::SetUIConfigFolder(VANTOQ_SOURCE_DIR "/config/uiconfig");
    const auto summary =
        Post(RptGoodsStockSumList, "{}", "", "/vantoq/rpt_goods_stock_sum.list?sum=shop", Guard::kOpen);
    // Reset before the assertion, since a failing ASSERT leaves the test and the folder would stay
    // set for the tests after it.
    httpsrv::srvbase::SetUIConfigFolder("");
    ASSERT_EQ(summary.errcode(), 0) << summary.body;
    EXPECT_EQ(zucommon::util::ToJson(summary.data().at("datas").as_array()[1]),
              R"({"code":"S1","cost_amount":180,"goods_count":1,"name":"one","qty":6,"unit_amount":480})");
    // The request named no app_id, and without one the cost is left out even for the
    // administrator.
    EXPECT_FALSE(all.data().as_array()[0].as_object().contains("cost_price"));
    std::vector<std::string> fields;
    for (const auto& c : all.extra().at("columns").as_array())
        fields.emplace_back(c.at("field").as_string());
    EXPECT_THAT(fields, testing::ElementsAre("goods_id", "avatar_url", "goods_name", "qty", "ware_qty",
                                             "shop_qty", "unit_price", "amount"));
    // Without a filter, no place columns; the titles follow the stock type.
    const auto bare = list(R"({"limit":-1})");
    // The eight columns above less ware_qty and shop_qty.
    EXPECT_EQ(bare.extra().at("columns").as_array().size(), 6u);
    const auto usable =
        Post(RptGoodsStockV2List,
             R"({"limit":1,"nocolumns":false,"filter":{"stock_type":1,"stock_item_type":3}})");
    // The fourth column is the total quantity, and its title is that of usable stock because
    // stock_type is 1.
    EXPECT_EQ(usable.extra().at("columns").as_array()[3].at("title").as_string(), "可用库存");
    struct Case {
        const char* filter;
        const char* rows;
    };
    // A kind of place that is no number is 0: warehouses and shops, with both place columns.
    const auto unread = list(R"({"limit":-1,"filter":{"stock_item_type":"abc"}})");
    EXPECT_EQ(rows(unread), "A:6/0/6/480 B:-3/-3/0/-37.5");
    EXPECT_EQ(unread.extra().at("columns").as_array().size(), all.extra().at("columns").as_array().size());
    // The states are 1 for stock above zero, 2 for stock below it and 0 for any stock that is not
    // zero. S2 holds nothing, so its case has no rows.
    for (const Case& c : {Case{R"({"stock_item_type":1})", "B:-3/-3/0/-37.5"},
                          Case{R"({"stock_item_type":2,"stock_state":1})", "A:6/0/6/480"},
                          Case{R"({"stock_state":2})", "B:-3/-3/0/-37.5"},
                          Case{R"({"stock_state":0,"keywords":"长"})", "B:-3/-3/0/-37.5"},
                          Case{R"({"shops":["S2"],"stock_item_type":2})", ""}}) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(rows(list(std::string(R"({"limit":-1,"filter":)") + c.filter + "}")), c.rows);
    }
    // Usable stock: the warehouse less its unposted outbound; stock on its way: audited transfers
    // not yet received and audited outbounds to the shop not yet taken up.
    Db().Exec(
        "insert into Delivery(DeliveryID,Warehouse_No,ToWarehouse_No,Customer_ID,[Type],Posted) values"
        "('D1','W1',null,'S1',1,0),('D2','W2','W1',null,3,1),('D3','W1',null,'S1',1,1)");
    Db().Exec(
        "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity) values"
        "('D100001','D1','B',2),('D200001','D2','A',4),('D300001','D3','B',1)");
    // None of these rows touches a ledger, so the plain stock is still 6 of A and -3 of B, and
    // only the two other stock types change.
    Db().Exec(
        "insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S2) values"
        "('D100001','RED',0,2),('D200001','RED',4,0),('D300001','RED',1,0)");
    // The unposted D1 holds 2 of B in W1, so -3 - 2 = -5 and -62.5. D3 is posted and no longer
    // counts against the usable stock.
    EXPECT_EQ(rows(list(R"({"limit":-1,"filter":{"stock_type":1}})")), "A:6/0/6/480 B:-5/-5/0/-62.5");
    // D2 brings 4 of A to W1, 4 x 80 = 320, and D3 brings 1 of B to S1. The unposted D1 is not on
    // its way yet.
    EXPECT_EQ(rows(list(R"({"limit":-1,"filter":{"stock_type":2}})")), "A:4/4/0/320 B:1/0/1/12.5");
    // Cost only with the report's own show_cost right: the boss holds it.
    CostApp();
    const auto named = list(R"({"limit":-1,"outfields":["goods_id","brand_name","unit_price3","id"]})");
    EXPECT_EQ(named.data().as_array()[0].as_object().size(), 6u);
    // The app_id says whose show_cost right is asked for. With the report's own, the cost is 6 x
    // 30 = 180; with that of another app, below, the column asked for is silently left out.
    const auto costed =
        list(R"({"limit":-1,"app_id":"rpt_goods_stock_v2","outfields":["goods_id","cost_amount"]})");
    EXPECT_EQ(zucommon::util::ToJson(costed.data().as_array()[0].at("cost_amount")), "180");
    const auto other =
        list(R"({"limit":-1,"app_id":"sale_outbound","outfields":["goods_id","cost_amount"]})");
    EXPECT_FALSE(other.data().as_array()[0].as_object().contains("cost_amount"));
    // A single page drops the run's table; the detail stays.
    const auto one = list(R"({"limit":20,"filter":{}})");
    const std::string tag(one.extra().at("rpttag").as_string());
    // The run's table is named r and the tag. Both goods fit on one page of 20, so it is dropped
    // with the first answer, and the detail below must come from elsewhere.
    EXPECT_EQ(Scalar("select count(*) from sys.tables where name = 'r" + tag + "'"), "0");
    const auto detail = Post(RptGoodsStockDetailV2Get, R"({"goods_id":"A","rpttag":")" + tag + R"("})");
    ASSERT_EQ(detail.errcode(), 0) << detail.body;
    // Only sizes with stock are listed. M2 is missing, yet M3 keeps its place 3 in the size class.
    EXPECT_EQ(
        zucommon::util::ToJson(detail.data()),
        R"({"goods_code":"A","goods_name":"衬衫","size_class":"C3","sizes":[{"id":"M1","size_index":1},)"
        R"({"id":"M3","size_index":3}],"detail":[{"color_id":"RED","color_name":"红","quantity":4,"size_id":"M1"},)"
        R"({"color_id":"RED","color_name":"红","quantity":2,"size_id":"M3"}]})");
    EXPECT_EQ(Post(RptGoodsStockDetailV2Get, R"({"goods_id":"Q","rpttag":")" + tag + R"("})").body,
              R"({"data":null,"errcode":0})");
    EXPECT_EQ(Post(RptGoodsStockDetailV2Get, R"({"goods_id":"A","rpttag":"x]--"})").errmsg(),
              "Rpttag不能包含特殊字符");
    // Another user's run is never read.
    Db().Exec("update " + dbutil::FullTableName("rpttable") + " set cuserid = 'someone' where id = ?", tag);
    // The tag is the one that worked before; only the owner in rpttable was changed, so ownership
    // alone decides the refusal.
    EXPECT_EQ(Post(RptGoodsStockDetailV2Get, R"({"goods_id":"A","rpttag":")" + tag + R"("})").errmsg(),
              "报表数据不存在或已过期，请重新查询");
}

// The goods stock report over two goods of other attributes each: A in stock at shop S1 (region
// R1, operating mode M1), B at warehouse W1 (region WR1); W2 and S2 hold nothing.
class GoodsStockTsql : public BalanceTsql {
protected:
    void SetUp() override {
        BalanceTsql::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // The base fixture does not empty these two, and the rights and barcodes must be exactly
        // those inserted below.
        for (const char* table : {"RightBrand", "Barcode"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        // The rights are open for shops, warehouses and brands, so a goods missing from an answer
        // was removed by the filter under test.
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
        Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部')");
        // A and B differ in each of these columns, so a filter value fits one of them and never
        // both.
        Db().Exec(
            "update Goods set brand='BA',category='CA',category2='CA2',[year]='2030',season='SP',Sex='M',"
            "Supply_No='V1',HelpRemember='CS' where Goods_No='A'");
        Db().Exec(
            "update Goods set brand='BB',category='CB',category2='CB2',[year]='2031',season='SU',Sex='F',"
            "Supply_No='V2',HelpRemember='CK' where Goods_No='B'");
        Db().Exec("insert into Barcode(Barcode,Goods_No,ColorID,Size) values('6900001','A','RED','M1')");
        Db().Exec("update Customer set Mathod='M1' where Customer_ID='S1'");
        Db().Exec("update Warehouse set Region='WR1' where Warehouse_No='W1'");
        // The stock is booked through the real save, so the report reads rows as the program
        // writes them. Both goods need some, since the report leaves out goods without stock.
        ASSERT_EQ(Post(StockAdjustGoodsSave, R"({"unit_type":"shop","unit_id":"S1","goods_id":"A","stocks":[)"
                                             R"({"color_id":"RED","size":"M1","qty":4}]})")
                      .errcode(),
                  0);
        ASSERT_EQ(
            Post(StockAdjustGoodsSave, R"({"unit_type":"warehouse","unit_id":"W1","goods_id":"B","stocks":[)"
                                       R"({"color_id":"RED","size":"M2","qty":-3}]})")
                .errcode(),
            0);
    }
};

// Each filter narrows the report by its own column: a value that matches and one that does not.
// A place filter leaves the other kind of place as it is.
TEST_F(GoodsStockTsql, EachFilterNarrowsItsList) {
    struct Case {
        const char* filter;
        const char* goods;
    };
    // For goods filters the value that fits leaves one goods and the other none. Place filters
    // differ: W2 holds nothing, so B goes, while A stays with its shop stock. Likewise S2 removes
    // A and leaves B at its warehouse.
    const Case cases[] = {
        {R"("keywords":"衬")", "A"},
        {R"("keywords":"裙")", ""},
        {R"("code":"CK")", "B"},
        {R"("code":"CZ")", ""},
        {R"("barcode":"6900001")", "A"},
        {R"("barcode":"6900002")", ""},
        {R"("goodses":["B"])", "B"},
        {R"("goodses":["Q"])", ""},
        {R"("brands":["BA"])", "A"},
        {R"("brands":["BX"])", ""},
        {R"("categories":["CB"])", "B"},
        {R"("categories":["CX"])", ""},
        {R"("categories2":["CA2"])", "A"},
        {R"("categories2":["CX2"])", ""},
        {R"("years":["2031"])", "B"},
        {R"("years":["2029"])", ""},
        {R"("seasons":["SP"])", "A"},
        {R"("seasons":["WI"])", ""},
        {R"("sexes":["F"])", "B"},
        {R"("sexes":["X"])", ""},
        {R"("suppliers":["V1"])", "A"},
        {R"("suppliers":["V9"])", ""},
        {R"("warehouses":["W1"])", "A B"},
        {R"("warehouses":["W2"])", "A"},
        {R"("ware_regions":["WR1"])", "A B"},
        {R"("ware_regions":["WR9"])", "A"},
        {R"("shops":["S1"])", "A B"},
        {R"("shops":["S2"])", "B"},
        {R"("shop_regions":["R1"])", "A B"},
        {R"("shop_regions":["R2"])", "B"},
        {R"("opn_modes":["M1"])", "A B"},
        {R"("opn_modes":["M9"])", "B"},
        {R"("stock_item_type":1)", "B"},
        {R"("stock_item_type":2)", "A"},
        {R"("stock_state":1)", "A"},
        {R"("stock_state":2)", "B"},
    };
    for (const Case& c : cases) {
        const auto reply =
            Post(RptGoodsStockV2List, std::string(R"({"limit":-1,"filter":{)") + c.filter + "}}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        std::string goods;
        for (const auto& row : reply.data().as_array())
            goods += (goods.empty() ? "" : " ") + std::string(row.at("goods_id").as_string());
        EXPECT_EQ(goods, c.goods) << c.filter;
    }
}

// The goods stock report's filter menu and UI description by their query flags and the cost right.
TEST_F(BalanceTsql, GoodsStockMenuAndUi) {
    const auto ids = [](const Answer& reply) {
        std::vector<std::string> out;
        for (const auto& w : reply.data().at("datas").as_array())
            out.emplace_back(w.at("id").as_string());
        return out;
    };
    // The last argument is the request's address: the two menus and the UI read their flags from
    // the query string, not from the body.
    const auto bare = Post(RptGoodsStockFilterV2Get, "", "", "/vantoq/rpt_goods_stock_filter_v2.get");
    ASSERT_EQ(bare.errcode(), 0) << bare.body;
    EXPECT_THAT(ids(bare), testing::ElementsAre("base", "goodses", "brands", "categories", "categories2",
                                                "years", "seasons", "sexes", "suppliers"));
    // The ids are the values of the stock_state filter: -1 for everything, 0 for any stock, 1 for
    // positive and 2 for negative stock.
    EXPECT_EQ(zucommon::util::ToJson(
                  bare.data().at("datas").as_array()[0].at("widget_items").as_array()[0].at("items")),
              R"([{"id":"-1","name":"全部"},{"id":"0","name":"有库存"},{"id":"1","name":"正数库存"},)"
              R"({"id":"2","name":"负数库存"}])");
    const auto both = Post(RptGoodsStockFilterV2Get, "", "",
                           "/vantoq/rpt_goods_stock_filter_v2.get?contain_warehouse=TRUE&contain_shop=1");
    // Each flag adds its places and, at the end, their regions; the operating modes come with the
    // shops. The flags are accepted as TRUE and as 1 here, and as t further down.
    EXPECT_THAT(ids(both), testing::ElementsAre("base", "goodses", "warehouses", "shops", "opn_modes",
                                                "brands", "categories", "categories2", "years", "seasons",
                                                "sexes", "suppliers", "ware_regions", "shop_regions"));
    const auto ui = [&](const std::string& query) {
        const auto reply = Post(RptGoodsStockUIV2Get, "", "", "/vantoq/rpt_goods_stock_ui_v2.get?" + query);
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        return reply;
    };
    const auto plain = ui("contain_warehouse=1&stock_type=2");
    EXPECT_EQ(plain.data().at("orderby").as_array().size(), 5u);
    EXPECT_EQ(plain.data().at("extraFooterWidget").as_string(),
              R"({"widget": "Row", "children": [{"widget": "Text", "text": "库存:"},)"
              R"({"widget": "Text", "text": "{{qty}}","style":{"color":"primary","fontSize":18.0}},)"
              R"({"widget": "SizedBox", "width": 10},{"widget": "Text", "text": "吊牌额:"},)"
              R"({"widget": "Text", "text": "{{amount}}","style":{"color":"primary","fontSize":18.0}}]})");
    // The placeholder {{ _str_ }} must still be in the text when it is served, so the handler may
    // not fill it in or drop it.
    EXPECT_THAT(std::string(plain.data().at("itemWidget").as_string()),
                testing::HasSubstr(R"("data": {{ _str_ }}, "showIndex": true)"));
    EXPECT_THAT(std::string(plain.data().at("itemWidget").as_string()),
                testing::HasSubstr(R"("extraGoodsRowDatas": [],)"));
    CostApp();
    Configure([](common::config::Config& c) {
        c.custom.goods_stock_rpt_extra_out_goods_fields = {"unit_price3", "qty"};
    });
    // Shows the most the row can hold: both places, the two cost fields by the right of the
    // app_id, and the configured extra. Of the two extra fields only unit_price3 is added, because
    // the expected row closes right after it without qty.
    const auto full = ui("contain_warehouse=1&contain_shop=t&stock_type=1&app_id=rpt_goods_stock_v2");
    EXPECT_EQ(full.data().at("orderby").as_array().size(), 9u);
    EXPECT_EQ(full.data().at("orderby").as_array()[3].at("name").as_string(), "仓库可用库存");
    EXPECT_THAT(std::string(full.data().at("itemWidget").as_string()),
                testing::HasSubstr(
                    R"("extraGoodsRowDatas": [[{"label": "仓库", "field": "ware_qty"},)"
                    R"({"widget":"SizedBox","width":8.0},{"label": "店铺", "field": "shop_qty"},)"
                    R"({"widget":"SizedBox","width":8.0},{"label": "成本价", "field": "cost_price"},)"
                    R"({"widget":"SizedBox","width":8.0},{"label": "成本额", "field": "cost_amount"},)"
                    R"({"widget":"SizedBox","width":8.0},{"label": "吊牌价3", "field": "unit_price3"}]],)"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::stock

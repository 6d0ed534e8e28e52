// The shop goods bills (transfer-in, receive, transfer-out, return) through their handlers on the
// T-SQL engine with the stand-in ERP: saves and their refusals as tables over the four kinds, the
// audits and their stock, the source flags, the re-pricing, the reads, prints and lists, and the
// transfer between two shops end to end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/utils/cipher.h"
#include "httpsrv/vantoq/httppost/retail/post_shop_bill.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;

// The tests loop over these values instead of being written four times: requests, SQL and expected
// texts are put together from the fields. The constants below fill the struct by position, and
// many neighbouring fields are plain const char*, so a field moved or added here without the same
// change in all four constants can still compile and then query the wrong table.
struct Kind {
    const char* name;  // permission module and print kind
    ReplyFunc add, set, del, state, get, list, print;
    const char* table;      // header table
    const char* id_column;  // its key
    const char* goods;      // goods table every save writes
    const char* detail;     // its size rows
    // Tested as *k->staging, which reads the first character, so it must be "" and not a null
    // pointer for the kinds without such a table.
    const char* staging;    // goods table written beside it outside "635"; "" when none
    const char* head;       // the place keys of a request's data
    const char* title;      // of the not-found and audited texts
    const char* shop;       // the shop whose stock an audit moves
    // Multiplied into expected stock: the five pieces of kLines become 5 for the receiving kinds
    // and -5 for the sending ones.
    int sign;               // the direction it moves it
    const char* other_id;   // a header row of another kind in the same table; "" when none
};

// Transfer-in and receive share ShopTin and its line tables and are told apart by the Type column.
// I0001 is stored by SetUp with Type 1, which the transfer-in handlers must treat as not existing.
const Kind kMovein{"shop_movein",
                   ShopMoveinAdd,
                   ShopMoveinSet,
                   ShopMoveinDel,
                   ShopMoveinState,
                   ShopMoveinGet,
                   ShopMoveinList,
                   ShopMoveinPrintData,
                   "ShopTin",
                   "ShopTinID",
                   "ShopTinGoods",
                   "ShopTinDetail",
                   "ShopTinSSGoods",
                   R"("out_shop_id":"S1","in_shop_id":"S2")",
                   "店铺调入单",
                   "S2",
                   1,
                   "I0001"};
// The mirror of kMovein in the same tables: J0001 has Type 2, so the transfer-in list counts it
// while the receive handlers must not find it.
const Kind kReceive{"shop_receive",
                    ShopReceiveAdd,
                    ShopReceiveSet,
                    ShopReceiveDel,
                    ShopReceiveState,
                    ShopReceiveGet,
                    ShopReceiveList,
                    ShopReceivePrintData,
                    "ShopTin",
                    "ShopTinID",
                    "ShopTinGoods",
                    "ShopTinDetail",
                    "ShopTinSSGoods",
                    R"("warehouse_id":"W1","shop_id":"S2")",
                    "店铺收货单",
                    "S2",
                    1,
                    "J0001"};
// Stock leaves the sending shop S1, hence the negative sign. SetUp puts no row of another kind
// into ShopTout, so other_id is empty and the loops over foreign numbers skip it.
const Kind kMoveout{"shop_moveout",
                    ShopMoveoutAdd,
                    ShopMoveoutSet,
                    ShopMoveoutDel,
                    ShopMoveoutState,
                    ShopMoveoutGet,
                    ShopMoveoutList,
                    ShopMoveoutPrintData,
                    "ShopTout",
                    "ShopToutID",
                    "ShopToutGoods",
                    "ShopToutDetail",
                    "",
                    R"("out_shop_id":"S1","in_shop_id":"S2")",
                    "店铺调出单",
                    "S1",
                    -1,
                    ""};
// The warehouse in the head is the destination of the goods, but the audit is expected to move
// stock at shop S1 only. N0001 is a DealeReturn row with Type 2 that these handlers must not
// accept.
const Kind kReturn{"shop_return",
                   ShopReturnAdd,
                   ShopReturnSet,
                   ShopReturnDel,
                   ShopReturnState,
                   ShopReturnGet,
                   ShopReturnList,
                   ShopReturnPrintData,
                   "DealeReturn",
                   "DealeReturnID",
                   "DealeReturnGoods",
                   "DealeReturnDetail",
                   "",
                   R"("warehouse_id":"W1","shop_id":"S1")",
                   "店铺退货单",
                   "S1",
                   -1,
                   "N0001"};
// Pointers rather than copies, so that a test can ask which kind it is on with k == &kReceive and
// can use the address as a map key.
const Kind* const kKinds[] = {&kMovein, &kReceive, &kMoveout, &kReturn};

// One goods line of 2 + 3 = 5 pieces at 80, so a bill amounts to 400. M1 and M2 are stored in the
// size columns S1 and S2, which is why later checks look for 2, 3 and 5. It has no comma at either
// end; the caller adds what it needs.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"M1","quantity":2},)"
    R"({"color_id":"RED","size_id":"M2","quantity":3}]}])";

// Gives each test the same small set of master data and the helpers that build requests and read
// tables back as text. Expected numbers in the tests depend on the prices, shops and sizes stored
// here, so a changed value in SetUp has to be followed into them.
class ShopBillsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or failure raised in the base SetUp ends only that function, so it has to be
        // asked for here; otherwise the statements below would run without the set-up they rely
        // on.
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("mq");
        // Rows outlive a test, and several tests count whole tables, so whatever an earlier test
        // left has to go first. A test that starts to use a further table should add it here.
        for (const char* table :
             {"DictSize",          "DictColor",     "GoodsColor",     "Goods",          "Customer",
              "Warehouse",         "Right",         "RightCust",      "BuisnessMan",    "Delivery",
              "ShopTin",           "ShopTinGoods",  "ShopTinDetail",  "ShopTinSSGoods", "ShopTinSSDetail",
              "ShopTout",          "ShopToutGoods", "ShopToutDetail", "DealeReturn",    "DealeReturnGoods",
              "DealeReturnDetail", "Pureceipt",     "CStock",         "CStockDetail"})
            Db().Exec(std::string("delete from dbo.[") + table + "]");
        // These tables are reached through FullTableName, as the inserts below do, so their full
        // name is not spelled out in the tests.
        for (const char* table : {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "print_setting"})
            Db().Exec("delete from " + dbutil::FullTableName(table));
        // Maps size M1 to column S1, M2 to S2 and M3 to S3 within class C3. The detail rows have
        // one column per size, so this is what lets a test read the quantity of M2 from S2.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The prices are chosen for the re-pricing test: A has a list price of 90 and a DpPrice3
        // of 100, B has 70 and no DpPrice3, so the two price sources give different results and B
        // shows the missing one.
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,DpPrice3) "
            "values('A',N'衬衫','C3',90,100),('B',N'裤子','C3',70,null)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('B','RED')");
        // S1 has no price type and S2 has one, so the direction of a transfer decides how its
        // lines are priced. The cities and abbreviations differ too, which lets the print and read
        // tests see whose data was taken.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod,BalancePriceType,city) values"
            "('S1',N'一号店','one',N'自营',null,N'杭州'),('S2',N'二号店','two',N'自营',N'吊牌价3',N'宁波')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        // The value 全部 stands in place of a shop number and opens the lists to the bills of both
        // shops; the list test later replaces it by S1 to see them narrowed.
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        Db().Exec("insert into BuisnessMan(BuisnessManID,Name) values('E1',N'小王')");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1)");
        // Bills of the other kind in the same header tables.
        Db().Exec(
            "insert into ShopTin(ShopTinID,TinShop,Tin_Date,[Type]) values('I0001','S2','2030-05-01',1)");
        Db().Exec(
            "insert into ShopTin(ShopTinID,TinShop,Tin_Date,[Type]) values('J0001','S2','2030-05-01',2)");
        Db().Exec(
            "insert into DealeReturn(DealeReturnID,Customer_ID,Return_Date,[Type]) "
            "values('N0001','S1','2030-05-01',2)");
        // Requests posted without a session id run as the last user logged in, so a test that
        // switches to U2 has to log U1 in again before it relies on his rights.
        LogIn("U1");
    }
    // The version is a process-wide override, and some tests leave it at another generation.
    // GoogleTest runs TearDown even when SetUp skipped or failed, so the override is dropped in
    // those cases as well.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // Gives "(null)" when the query yields no value, so a missing row shows up in a failed
    // comparison instead of passing for an empty text or a zero.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // Builds the body of a save: the kind's places, a fixed date with a time, then kLines. Text in
    // `more` goes in front of the lines and must therefore end with a comma, as in "remark":"r",
    // with the comma included. The empty `fields` lets a save take the keys that data holds.
    static std::string Data(const Kind& k, const std::string& more = "") {
        return std::string(R"({"fields":[],"data":{)") + k.head + R"(,"bill_date":"2030-05-02 10:11:12",)" +
               more + kLines + "}}";
    }
    // substr(1) cuts the opening brace off the body of Data so that the id can be put in front:
    // {"id":"X", is followed directly by "fields":[] and the rest. The same trailing comma rule
    // holds for `more`.
    static std::string SetBody(const Kind& k, const std::string& id, const std::string& more = "") {
        return R"({"id":")" + id + R"(",)" + Data(k, more).substr(1);
    }
    // Saves a bill and returns its number, or an empty string after a recorded failure. It uses
    // EXPECT because the ASSERT macros return without a value and cannot stand in a function that
    // returns a string; a caller that cannot go on without a number asserts on it itself.
    static std::string Add(const Kind& k, const std::string& more = "") {
        const auto a = Post(k.add, Data(k, more));
        EXPECT_EQ(a.errcode(), 0) << k.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    static std::string Where(const Kind& k, const std::string& id) {
        return std::string(" where ") + k.id_column + "='" + id + "'";
    }
    // Returns the number of goods rows and their total quantity as one text: "1/5" for a bill
    // saved from kLines, and "0/0" when there are none, since isnull turns the NULL sum of no rows
    // into 0.
    static std::string Lines(const Kind& k, const std::string& id, const char* goods) {
        return Scalar(
            std::string("select cast(count(*) as varchar)+'/'+cast(isnull(sum(Quantity),0) as varchar) "
                        "from ") +
            goods + " where " + k.id_column + "='" + id + "'");
    }
    // Despite the name this is the whole body of an audit request, with state 1. Requests that
    // need the number alone write their own body.
    static std::string Id(const std::string& id) { return R"({"id":")" + id + R"(","state":1})"; }
    // Sums over the goods of a shop, so "0" can mean no stock row at all as well as a balance of
    // zero; tests that care count the rows of CStock besides.
    static std::string Stock(const std::string& shop) {
        return Scalar("select cast(isnull(sum(Quantity),0) as varchar) from CStock where Customer_ID='" +
                      shop + "'");
    }
    // Reads the mark on a source document that says another bill has taken it. A NULL flag reads
    // as "0", the same as a released one.
    static std::string Flag(const char* table, const char* column, const std::string& id) {
        return Scalar(std::string("select cast(isnull(Flag,0) as varchar) from ") + table + " where " +
                      column + "='" + id + "'");
    }
};

// The refusals of a save in their order, the same texts over the four kinds.
TEST_F(ShopBillsTsql, SavesRefuseInTheirOrder) {
    // Holds references to the kinds, which works because they live at namespace scope, longer than
    // the table of cases.
    struct Case {
        const Kind& kind;
        std::string data;
        const char* message;
    };
    // A std::string copy, because a raw literal and the pointer kLines cannot be joined with + on
    // their own.
    const std::string lines = kLines;
    // Rows that lack more than one thing fix the order of the checks: a return with lines alone
    // misses both places and must name the warehouse, and a transfer-out with two empty shops must
    // name the sending one. Lines that are missing, an empty array or an object instead of an
    // array lead to the same text.
    const Case cases[] = {
        {kMovein, R"("in_shop_id":"S2",)" + lines, "调出店铺不能为空"},
        {kMovein, R"("out_shop_id":"S1",)" + lines, "调入店铺不能为空"},
        {kMovein, R"("out_shop_id":"S1","in_shop_id":"S2","detail":[])", "调入明细不能为空"},
        {kMoveout, R"("out_shop_id":"","in_shop_id":"",)" + lines, "调出店铺不能为空"},
        {kMoveout, R"("out_shop_id":"S1","in_shop_id":"S2")", "调入明细不能为空"},
        {kReceive, R"("shop_id":"S2",)" + lines, "出货仓库不能为空"},
        {kReceive, R"("warehouse_id":"W1",)" + lines, "收货店铺不能为空"},
        {kReceive, R"("warehouse_id":"W1","shop_id":"S2","detail":{})", "收货明细不能为空"},
        {kReturn, lines, "出货仓库不能为空"},
        {kReturn, R"("warehouse_id":"W1",)" + lines, "退货店铺不能为空"},
        {kReturn, R"("warehouse_id":"W1","shop_id":"S1")", "退货明细不能为空"},
        // What a save names must exist: named before the transaction, not a re-pricing error.
        {kMovein, R"("out_shop_id":"S1","in_shop_id":"S9",)" + lines, "店铺[S9]不存在"},
        {kReceive, R"("warehouse_id":"W1","shop_id":"S8",)" + lines, "店铺[S8]不存在"},
        {kReturn, R"("warehouse_id":"W7","shop_id":"S1",)" + lines, "仓库[W7]不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + " " + c.data);
        EXPECT_EQ(Post(c.kind.add, R"({"fields":[],"data":{)" + c.data + "}}").errmsg(), c.message);
    }
    // `fields` naming the shops but not the lines: refused even when data holds them.
    EXPECT_EQ(Post(kMovein.add, R"({"fields":["out_shop_id","in_shop_id"],"data":{)" +
                                    std::string(kMovein.head) + "," + lines + "}}")
                  .errmsg(),
              "调入明细不能为空");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // `fields` picks no key the handlers know, so the call succeeds with nothing to save. The
        // whole body is compared, which also shows that no id is returned.
        EXPECT_EQ(Post(k->add, R"({"fields":["nothing"],"data":{"x":1}})").body, R"({"errcode":0})");
        // `state` in data never audits.
        const std::string id = Add(*k, R"("state":1,)");
        EXPECT_EQ(
            Scalar(std::string("select cast(isnull(Posted,0) as varchar) from ") + k->table + Where(*k, id)),
            "0");
    }
    // The bills added above were sent with state 1 in their data; an empty stock table confirms
    // that none of them was booked.
    EXPECT_EQ(Scalar("select count(*) from CStock"), "0");
}

// Each write without its right is refused with the right's text and writes nothing.
TEST_F(ShopBillsTsql, EachWriteNeedsItsRight) {
    // U2 has neither super power nor the admin mark, and his role R1 starts without a single rule,
    // so the four writes below can be refused for the missing right alone.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    Db().Exec("insert into " + dbutil::FullTableName("perm_role") + "(id,name,state) values('R1','r1',1)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser_role") + "(user_id,role_id) values('U2','R1')");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The previous round ended as U2, who may not add bills, so U1 has to be back before the
        // next bill is made.
        LogIn("U1");
        const std::string id = Add(*k);
        ASSERT_FALSE(id.empty());
        // Reads the two columns that the refused writes would change: the audit would set Posted,
        // and the set below carries a remark.
        const std::string read =
            std::string("select cast(isnull(Posted,0) as varchar)+'|'+isnull(Remark,'') from ") + k->table +
            Where(*k, id);
        const std::string stored = Scalar(read), lines = Lines(*k, id, k->goods);
        LogIn("U2");
        // The bodies are complete and name a real bill, so the right is what stops them. The order
        // must match the texts below, which are compared by index.
        const std::pair<ReplyFunc, std::string> cases[] = {
            {k->add, Data(*k)},
            {k->set, SetBody(*k, id, R"("remark":"改",)")},
            {k->del, R"({"id":")" + id + R"("})"},
            {k->state, Id(id)},
        };
        const char* texts[] = {"没有新增权限", "没有修改权限", "没有删除权限", "没有审核权限"};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(Post(cases[i].first, cases[i].second).errmsg(), texts[i]) << cases[i].second;
        // A transfer-in right audits and deletes no receive bill.
        for (const char* module : {k->name, k == &kMovein ? "" : "shop_movein"})
            Db().Exec("insert into " + dbutil::FullTableName("perm_role_detail") +
                          "(role_id,perm_id,rule_id) values('R1',?,'state1'),('R1',?,'del')",
                      std::string(module), std::string(module));
        // R1 now holds the audit and delete rules of both modules. The refusal can therefore come
        // only from the kind of the bill, which the transfer-in handlers must check as well as the
        // number.
        if (k == &kReceive) {
            EXPECT_EQ(Post(kMovein.state, Id(id)).errmsg(), "店铺调入单[" + id + "]不存在");
            EXPECT_EQ(Post(kMovein.del, R"({"id":")" + id + R"("})").errmsg(),
                      "店铺调入单[" + id + "]不存在");
        }
        // U2 may audit by now, so these two answers are about the state value itself: 0 asks for
        // taking an audit back, and 2 is no state at all.
        EXPECT_EQ(Post(k->state, R"({"id":")" + id + R"(","state":0})").errmsg(), "未实现反审核功能");
        EXPECT_EQ(Post(k->state, R"({"id":")" + id + R"(","state":2})").errmsg(), "无效的state参数");
        EXPECT_EQ(Scalar(read), stored);
        EXPECT_EQ(Lines(*k, id, k->goods), lines);
        // Takes the grants away again, so the next kind starts with a role without rules and the
        // insert above does not store the shop_movein rows a second time.
        Db().Exec("delete from " + dbutil::FullTableName("perm_role_detail"));
    }
    EXPECT_EQ(Scalar("select count(*) from CStock"), "0");
}

// Unknown numbers and numbers of the other kind in the same table are refused by every write
// with "<title>[<id>]不存在" and read as "单据信息不存在"; nothing is written under them.
TEST_F(ShopBillsTsql, UnknownAndOtherKindNumbersAreRefused) {
    for (const Kind* k : kKinds) {
        // The second number is a row that does exist in the header table. A handler that looked it
        // up by key alone, without the kind, would pass the first number's case and fail on this
        // one.
        for (const std::string id : {std::string("ZZ404"), std::string(k->other_id)}) {
            if (id.empty()) continue;
            SCOPED_TRACE(std::string(k->name) + " [" + id + "]");
            const std::string missing = std::string(k->title) + "[" + id + "]不存在";
            EXPECT_EQ(Post(k->state, Id(id)).errmsg(), missing);
            EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), missing);
            EXPECT_EQ(Post(k->set, SetBody(*k, id)).errmsg(), missing);
            // The reads answer with one general text, without title or number, unlike the writes
            // above.
            EXPECT_EQ(Post(k->get, R"({"id":")" + id + R"("})").errmsg(), "单据信息不存在");
            EXPECT_EQ(Post(k->print, R"({"id":")" + id + R"("})").errmsg(), "单据信息不存在");
            EXPECT_EQ(Lines(*k, id, k->goods), "0/0");
        }
    }
    // The two rows are I0001 and J0001 from SetUp. Had a write of the wrong kind audited or
    // deleted one of them, the count would be lower.
    EXPECT_EQ(Scalar("select count(*) from ShopTin where isnull(Posted,0)=0"), "2");
    EXPECT_EQ(Scalar("select count(*) from CStock"), "0");
}

// Audits post once, with the kind's sign at its shop; an audited bill is neither changed, deleted
// nor audited again; two audits at once post once.
TEST_F(ShopBillsTsql, AuditsPostTheShopsStockOnce) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // Transfer-in and receive both book into S2, and transfer-out and return into S1. Without
        // clearing, a round would find the sum of two kinds and more than the one row it expects.
        Db().Exec("delete from CStock; delete from CStockDetail");
        const std::string id = Add(*k);
        ASSERT_FALSE(id.empty());
        // One slot for each thread, so the two write to different elements and need no lock; they
        // are read after the joins.
        std::vector<int64_t> codes(2);
        std::vector<std::thread> threads;
        // The session is taken once and handed to both threads, so neither depends on the
        // fixture's current login while they run.
        const std::string sid = LogIn("U1");
        // Holds both threads until the two are ready, so the audits overlap as far as possible.
        // Without it the first could be finished before the second starts, and the test would show
        // only a plain repeated audit.
        std::barrier start(2);
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                codes[i] = Post(k->state, Id(id), sid).errcode();
            });
        for (auto& t : threads)
            t.join();
        // One audit answers 0 and the refused one 500. Two successful audits would add up to 0 and
        // two refused ones to 1000, so the sum tells which of the three happened without saying
        // which thread won.
        EXPECT_EQ(codes[0] + codes[1], 500);
        EXPECT_EQ(Stock(k->shop), std::to_string(5 * k->sign));
        EXPECT_EQ(Scalar("select count(*) from CStock"), "1");
        // S2 here is the size column of M2, not the shop, so the 3 pieces of kLines are expected
        // in it.
        EXPECT_EQ(Scalar("select cast(S2 as varchar) from CStockDetail"), std::to_string(3 * k->sign));
        EXPECT_EQ(
            Scalar(std::string("select cast(Posted as varchar)+'|'+PostUser+'|'+cast(case when PostedTime is "
                               "null then 0 else 1 end as varchar) from ") +
                   k->table + Where(*k, id)),
            "1|U1|1");
        const std::string title = k->title;
        // The three refusals share their start and differ in the ending, which names the action
        // that was tried. They are asked for after the audit on purpose: before it, the set and
        // the delete would go through.
        EXPECT_EQ(Post(k->set, SetBody(*k, id)).errmsg(), title + "已经审核过了，不能被修改");
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), title + "已经审核过了，不能被删除");
        EXPECT_EQ(Post(k->state, Id(id)).errmsg(), title + "已经审核过了，不能重复审核");
    }
}

// A quantity that is no whole number within the int columns is refused with the goods named, and
// nothing of the bill is written.
TEST_F(ShopBillsTsql, QuantitiesOutsideTheColumnsAreRefused) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // Counts from before the round are kept because the header tables already hold rows from
        // SetUp; the end of the loop compares with them, not with zero.
        const std::string heads = Scalar(std::string("select count(*) from ") + k->table);
        const std::string goods = Scalar(std::string("select count(*) from ") + k->goods);
        // Covers a missing value, a whole number far beyond int, the first value past each end
        // (the int column holds -2147483648 to 2147483647), a fraction and a text. They must be
        // refused as input, not fail later in the database.
        for (const char* quantity : {"null", "3e9", "2147483648", "-2147483649", "2.5", "\"x\""}) {
            const auto a = Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                                            R"(,"detail":[{"goods_id":"A","price":80,"detail":[)"
                                            R"({"color_id":"RED","size_id":"M1","quantity":)" +
                                            quantity + "}]}]}}");
            EXPECT_EQ(a.errmsg(), "货品[A]的数量无效") << quantity;
        }
        // A line remark of 500 Chinese characters is kept whole; one more is refused.
        std::string remark;
        // Each of these characters takes three bytes in UTF-8, so the 500 characters are 1500
        // bytes. That the text is kept shows the limit of a line remark to be counted in
        // characters, unlike that of the header remark tested below.
        for (int i = 0; i < 500; ++i)
            remark += "备";
        const auto line = [&](const std::string& text) {
            return Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                                    R"(,"detail":[{"goods_id":"A","price":80,"remark":")" + text +
                                    R"(","detail":[{"color_id":"RED","size_id":"M1","quantity":1}]}]}})");
        };
        EXPECT_EQ(line(remark + "备").errmsg(), "货品[A]的备注超过500个字");
        const auto kept = line(remark);
        ASSERT_EQ(kept.errcode(), 0) << kept.body.substr(0, 300);
        const std::string id(kept.data().at("id").as_string());
        EXPECT_EQ(
            Scalar(std::string("select cast(len(Explain) as varchar) from ") + k->goods + Where(*k, id)),
            "500");
        // The one bill that was accepted has to be removed, or the counts at the end of the round
        // would be one higher than those taken at its start.
        ASSERT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errcode(), 0);
        // A header text longer than its column, through the shared writers' check.
        EXPECT_EQ(Post(k->add, Data(*k, R"("remark":")" + std::string(501, 'r') + R"(",)")).errmsg(),
                  "字段[Remark]不能超过500个字节(250个汉字)");
        // Refused saves must leave neither a header nor goods rows, so both counts have to be back
        // where they began.
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->table), heads);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->goods), goods);
    }
}

// An audit that would push the shop's stock of a goods, or of one of its cells, beyond the int
// columns is refused before it books anything; the bill stays unaudited and the stock readable.
TEST_F(ShopBillsTsql, AnAuditThatWouldOverflowTheStockIsRefused) {
    // The stock starts 647 below the int maximum of 2147483647, so 1000 more reaches 2147484000
    // and does not fit. In the second row the goods total is 0 and would take the 1000, but the
    // cell S1 would not, so the cells need a check of their own.
    const struct {
        const char* what;
        int64_t goods, s1, s2;  // the stock before, in the direction the kind moves it
        const char* errmsg;
    } cases[] = {
        {"the goods", 2147483000, 2147483000, 0, "货品[A]的库存数量超出范围"},
        {"one cell", 0, 2147483000, -2147483000, "货品[A]颜色[RED]的库存数量超出范围"},
    };
    for (const Kind* k : kKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(k->name) + ": " + c.what);
            Db().Exec("delete from CStock; delete from CStockDetail");
            // Multiplying by the sign puts the stock near the end towards which the kind moves it:
            // for a transfer-out it is -2147483000, and 1000 less passes the minimum of
            // -2147483648.
            Db().Exec(
                "insert into CStock(StockCode,Customer_ID,Goods_No,Quantity) "
                "values('000X00000000001',?,'A',?)",
                k->shop, c.goods * k->sign);
            // The same StockCode joins this cell row to the goods row above, so the audit meets
            // both as existing stock.
            Db().Exec(
                "insert into CStockDetail(StockCode,ColorID,Long,S1,S2,S3) "
                "values('000X00000000001','RED','0',?,?,0)",
                c.s1 * k->sign, c.s2 * k->sign);
            // 1,000 more fits a bill line, not the stock it lands on.
            const auto saved = Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                                                R"(,"detail":[{"goods_id":"A","price":80,"detail":[)"
                                                R"({"color_id":"RED","size_id":"M1","quantity":1000}]}]}})");
            // The save has to succeed here, since the overflow comes from the stock and is to be
            // found by the audit.
            ASSERT_EQ(saved.errcode(), 0) << saved.body;
            const std::string id(saved.data().at("id").as_string());
            EXPECT_EQ(Post(k->state, Id(id)).errmsg(), c.errmsg);
            EXPECT_EQ(Scalar(std::string("select cast(isnull(Posted,0) as varchar) from ") + k->table +
                             Where(*k, id)),
                      "0");
            // Still the one prepared row: the refused audit has not booked the bill into a new one
            // beside it.
            EXPECT_EQ(Scalar("select count(*) from CStock"), "1");
            // A bill the stock can take still audits.
            ASSERT_EQ(Post(k->set, R"({"id":")" + id + R"(",)" +
                                       (std::string(R"("fields":[],"data":{)") + k->head +
                                        R"(,"detail":[{"goods_id":"A","price":80,"detail":[)"
                                        R"({"color_id":"RED","size_id":"M2","quantity":1}]}]}})"))
                          .errcode(),
                      0);
            EXPECT_EQ(Post(k->state, Id(id)).errcode(), 0);
            // The corrected bill adds 1 piece in M2, away from the nearly full cell. In the first
            // case the total becomes 2147483001 in the direction of the kind, which still fits, so
            // the refusal before it has left no lasting mark on the bill or the stock.
            EXPECT_EQ(Stock(k->shop), std::to_string((c.goods + 1) * k->sign));
        }
    }
}

// Lines of one goods differing only in quantity become one line; outside "635" the transfer-in
// and receive write both pairs; a set replaces them and a delete takes both with the head.
TEST_F(ShopBillsTsql, LinesMergeAndGoWithTheirBill) {
    // Two lines that agree in goods, price, colour and size and carry 2 and 4 pieces; they are
    // expected back as one line of 6, read as "1/6".
    const std::string twice =
        R"("detail":[{"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]},)"
        R"({"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"M1","quantity":4}]}])";
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto saved = Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                                            R"(,"salesman_id":"E1",)" + twice + "}}");
        ASSERT_EQ(saved.errcode(), 0) << saved.body;
        const std::string id(saved.data().at("id").as_string());
        EXPECT_EQ(saved.data().at("code").as_string(), id);
        EXPECT_EQ(Lines(*k, id, k->goods), "1/6");
        // An empty staging name makes the condition false, so the check is left out for
        // transfer-out and return, which have no second table.
        if (*k->staging) EXPECT_EQ(Lines(*k, id, k->staging), "1/6");
        // The set sends kLines with 5 pieces in place of the merged 6. A result of "1/5" shows
        // that the old lines were removed and not added to.
        ASSERT_EQ(Post(k->set, SetBody(*k, id, R"("remark":"改",)")).errcode(), 0);
        EXPECT_EQ(Lines(*k, id, k->goods), "1/5");
        if (*k->staging) EXPECT_EQ(Lines(*k, id, k->staging), "1/5");
        // The set also has to record who changed the bill, which is read here together with the
        // new remark.
        EXPECT_EQ(Scalar(std::string("select Remark+'|'+Modi_Operator from ") + k->table + Where(*k, id)),
                  "改|U1");
        ASSERT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errcode(), 0);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->table + Where(*k, id)), "0");
        EXPECT_EQ(Lines(*k, id, k->goods), "0/0");
        if (*k->staging) EXPECT_EQ(Lines(*k, id, k->staging), "0/0");
    }
    // Whole tables are counted because a size row left without its goods row could not be found
    // through the bill any more. This works since SetUp emptied them and its header rows have no
    // lines.
    for (const char* table : {"ShopTinDetail", "ShopTinSSDetail", "ShopToutDetail", "DealeReturnDetail"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table), "0") << table;
}

// A save that fails after its header and some lines are written leaves nothing behind, and the
// next save on the pool goes through.
TEST_F(ShopBillsTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const std::string heads = Scalar(std::string("select count(*) from ") + k->table);
        const std::string goods = Scalar(std::string("select count(*) from ") + k->goods);
        // Makes the database itself refuse a size row with 100 or more in S1, which is where the
        // 500 pieces of M1 go. Rows left by earlier rounds hold 2 there, so the constraint can be
        // added although the two ShopTin kinds share the table.
        Db().Exec(std::string("alter table ") + k->detail + " add constraint ck_test_s1 check (S1 < 100)");
        const auto failed =
            Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                             R"(,"moveout_id":"Y9","detail":[{"goods_id":"A","price":5,"detail":[)"
                             R"({"color_id":"RED","size_id":"M1","quantity":500}]}]}})");
        // Dropped right after the save and before the checks, so neither the Add below nor a later
        // test meets the constraint.
        Db().Exec(std::string("alter table ") + k->detail + " drop constraint ck_test_s1");
        EXPECT_NE(failed.errcode(), 0) << failed.body;
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->table), heads);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->goods), goods);
        // Would fail if the broken save had left its connection in an open or aborted transaction
        // when it went back to the pool.
        EXPECT_FALSE(Add(*k).empty());
    }
}

// The old generations: "635" writes and reads the plain pair only and keeps dates without time;
// "820" keeps dates without time too.
TEST_F(ShopBillsTsql, ErpGenerations) {
    for (const char* version : {"635", "820"}) {
        SCOPED_TRACE(version);
        // Replaces the "mq" of SetUp for the handlers called from here on, without a new login or
        // a new fixture.
        dbutil::SetErpVersionForTest(version);
        Db().Exec("delete from CStock; delete from CStockDetail");
        const std::string id = Add(kMovein);
        ASSERT_FALSE(id.empty());
        const bool plain_only = std::string(version) == "635";
        // "635" must leave the staging table untouched, while "820" still writes both pairs.
        EXPECT_EQ(Lines(kMovein, id, "ShopTinSSGoods"), plain_only ? "0/0" : "1/5");
        ASSERT_EQ(Post(kMovein.state, Id(id)).errcode(), 0);
        EXPECT_EQ(Stock("S2"), "5");
        // Style 108 gives the time of day alone, so 00:00:00 is a date stored without time.
        // PostedTime is expected to stay NULL in both generations, whereas the audits under "mq"
        // fill it.
        EXPECT_EQ(
            Scalar("select convert(varchar(8),Input_Date,108)+'|'+convert(varchar(8),PostedDate,108)+'|'+"
                   "cast(case when PostedTime is null then 0 else 1 end as varchar) from ShopTin" +
                   Where(kMovein, id)),
            "00:00:00|00:00:00|0");
        const auto get = Post(kMovein.get, R"({"id":")" + id + R"("})");
        ASSERT_EQ(get.errcode(), 0) << get.body;
        // The two versions differ here: with "635" the read gives an audit time, with "820" it
        // gives null.
        EXPECT_EQ(get.data().at("audit_time").is_null(), !plain_only);
        EXPECT_EQ(get.data().at("detail").as_array().size(), 1u);
    }
    // Off "635" the staging pair is read and posted: a line only there shows and counts.
    dbutil::SetErpVersionForTest("mq");
    Db().Exec("delete from CStock; delete from CStockDetail");
    const std::string id = Add(kReceive);
    // Changes the staging pair alone, from 2 to 7 in M1; the plain pair still says 2. The goods
    // rows are found by their key, which begins with the bill number.
    Db().Exec("update ShopTinSSDetail set S1 = 7 where ShopTinSSGoodsID like '" + id + "%'");
    // Keeps the goods row in step with its cells, 7 + 3 = 10. If the audit read the plain pair,
    // the checks below would find 5 and 2 in place of 10 and 7.
    Db().Exec("update ShopTinSSGoods set Quantity = 10 where ShopTinID = ?", id);
    ASSERT_EQ(Post(kReceive.state, Id(id)).errcode(), 0);
    EXPECT_EQ(Stock("S2"), "10");
    EXPECT_EQ(Scalar("select cast(S1 as varchar) from CStockDetail"), "7");
}

// The source flags follow the bills that name them.
TEST_F(ShopBillsTsql, SourceFlagsFollowTheBills) {
    // Two sources are needed, since the set below moves the transfer-in from the first to the
    // second and must release one while it takes the other.
    const std::string y1 = Add(kMoveout), y2 = Add(kMoveout);
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", y1), "0");
    const std::string in = Add(kMovein, R"("moveout_id":")" + y1 + R"(",)");
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", y1), "1");
    // A set has to look at the source stored before as well as the one sent: marking y2 alone
    // would leave y1 taken by a bill that no longer names it.
    ASSERT_EQ(Post(kMovein.set, SetBody(kMovein, in, R"("moveout_id":")" + y2 + R"(",)")).errcode(), 0);
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", y1), "0");
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", y2), "1");
    ASSERT_EQ(Post(kMovein.del, R"({"id":")" + in + R"("})").errcode(), 0);
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", y2), "0");

    // A delivery is received once: a second receive naming it is refused, as a second transfer-in
    // naming one transfer-out is; once the first is deleted the delivery is free again.
    Db().Exec(
        "insert into Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type],Posted) "
        "values('D0001','W1','S2','2030-05-01',1,1)");
    // The order the first receive names.
    Db().Exec("insert into Orders(OrderID,Customer_ID,Order_Date,Posted) values('O1','S2','2030-04-30',1)");
    const std::string r1 = Add(kReceive, R"("outbound_id":"D0001","order_id":"O1",)");
    // The text names the bill that already holds the delivery, so the number of the first receive
    // is part of the expected message.
    EXPECT_EQ(Post(kReceive.add, Data(kReceive, R"("outbound_id":"D0001",)")).errmsg(),
              "此出货单已经被店铺收货单[" + r1 + "]引用，不能被重复引用");
    const std::string y3 = Add(kMoveout);
    const std::string in3 = Add(kMovein, R"("moveout_id":")" + y3 + R"(",)");
    EXPECT_EQ(Post(kMovein.add, Data(kMovein, R"("moveout_id":")" + y3 + R"(",)")).errmsg(),
              "此店铺调出单已经被店铺调入单[" + in3 + "]引用，不能被重复引用");
    EXPECT_EQ(Flag("Delivery", "DeliveryID", "D0001"), "1");
    ASSERT_EQ(Post(kReceive.del, R"({"id":")" + r1 + R"("})").errcode(), 0);
    EXPECT_EQ(Flag("Delivery", "DeliveryID", "D0001"), "0");
    // Accepted, although the same request was refused while r1 existed; the deleted bill must no
    // longer count as a reference.
    const std::string r2 = Add(kReceive, R"("outbound_id":"D0001",)");
    EXPECT_EQ(Flag("Delivery", "DeliveryID", "D0001"), "1");
    // A set without the delivery writes an empty one and releases it.
    ASSERT_EQ(Post(kReceive.set, SetBody(kReceive, r2)).errcode(), 0);
    // isnull turns a NULL into the text "(null)", so an empty result proves that an empty string
    // is stored and not NULL.
    EXPECT_EQ(Scalar("select isnull(DeliveryID,'(null)') from ShopTin" + Where(kReceive, r2)), "");
    EXPECT_EQ(Flag("Delivery", "DeliveryID", "D0001"), "0");
}

// Transfer-in and receive lines are priced by the receiving shop's price type after every save.
TEST_F(ShopBillsTsql, LinesArePricedForTheReceivingShop) {
    const std::string lines =
        R"("detail":[{"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"M1","quantity":1}]},)"
        R"({"goods_id":"B","price":60,"detail":[{"color_id":"RED","size_id":"M1","quantity":1}]}])";
    // Gives each line as goods:price/discount in whole numbers, the price times 100 and the
    // discount times 10000, so that no decimal formatting enters the comparison: a price of 100
    // with a discount of 0.8 reads "10000/8000".
    const auto priced = [&](const Kind& k, const std::string& id, const char* table) {
        std::vector<std::string> out;
        for (const auto& row :
             Db().Query(std::string("select Goods_No+':'+cast(cast(UnitPrice*100 as int) as "
                                    "varchar)+'/'+cast(cast(Discount*10000 as int) as varchar) v from ") +
                            table + " where ShopTinID=? order by Goods_No",
                        id))
            out.push_back(row.Text("v"));
        return out;
    };
    for (const Kind* k : {&kMovein, &kReceive}) {
        SCOPED_TRACE(k->name);
        const auto saved =
            Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head + "," + lines + "}}");
        ASSERT_EQ(saved.errcode(), 0) << saved.body;
        const std::string id(saved.data().at("id").as_string());
        // S2 takes its price from DpPrice3. For A that is 100, and the 80 sent becomes a discount
        // of 80 / 100 = 0.8. B has no such price and ends with 0 for both, so the missing price
        // must not lead to a division by zero.
        for (const char* table : {"ShopTinGoods", "ShopTinSSGoods"})
            EXPECT_THAT(priced(*k, id, table), ElementsAre("A:10000/8000", "B:0/0")) << table;
    }
    // The shop without a price type prices from the list price; "635" has one table to price.
    dbutil::SetErpVersionForTest("635");
    // The shops are swapped so that S1, which has no price type, receives. A is priced at 90 with
    // 80 / 90 = 0.8889, and B at 70 with 60 / 70 = 0.8571. The cast to int cuts off digits, so
    // 8889 shows that the discount is stored rounded to four places.
    const auto saved =
        Post(kMovein.add,
             std::string(R"({"fields":[],"data":{"out_shop_id":"S2","in_shop_id":"S1",)") + lines + "}}");
    ASSERT_EQ(saved.errcode(), 0) << saved.body;
    const std::string id(saved.data().at("id").as_string());
    EXPECT_THAT(priced(kMovein, id, "ShopTinGoods"), ElementsAre("A:9000/8889", "B:7000/8571"));
    EXPECT_TRUE(priced(kMovein, id, "ShopTinSSGoods").empty());
}

// The read: header keys by kind, each line with its own cells, out_all totals, the shop names as
// the site shows customers; a signed caller reads without a session.
TEST_F(ShopBillsTsql, ReadsShowEachLineAndTheTotals) {
    // The same goods twice, at different prices, so the lines must not merge. Together they make 2
    // + 4 = 6 pieces and 2 x 50 + 4 x 60 = 340. Different sizes show whether the cells of one line
    // leak into the other.
    const std::string two =
        R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]},)"
        R"({"goods_id":"A","price":60,"detail":[{"color_id":"RED","size_id":"M3","quantity":4}]}])";
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto saved = Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head +
                                            R"(,"salesman_id":"E1","remark":"r",)" + two + "}}");
        ASSERT_EQ(saved.errcode(), 0) << saved.body;
        const std::string id(saved.data().at("id").as_string());
        // The blanks around the number are deliberate: the read trims it and still finds the bill.
        // The print handler does not accept a number with a trailing blank.
        const auto get = Post(k->get, R"({"id":" )" + id + R"( ","extra":{"out_all":true}})");
        ASSERT_EQ(get.errcode(), 0) << get.body;
        const auto& bill = get.data().as_object();
        EXPECT_EQ(bill.at("id").as_string(), id);
        EXPECT_EQ(bill.at("bill_quantity").as_int64(), 6);
        EXPECT_EQ(bill.at("bill_amount").to_number<double>(), 340);
        EXPECT_EQ(zucommon::util::ToJson(bill.at("extra_infos")), "[]");
        EXPECT_EQ(bill.at("cuser_name").as_string(), "Boss");
        // Keys that begin with an underscore, such as the __detail_length used by the print
        // templates, must not appear in the answer of a read.
        for (const auto& member : bill)
            EXPECT_FALSE(member.key().starts_with("_")) << member.key();
        // The return answers with a shop name but without a salesman name, although the save sent
        // salesman E1 for this kind too.
        if (k == &kReturn) {
            EXPECT_EQ(bill.at("shop_name").as_string(), "一号店");
            EXPECT_FALSE(bill.contains("salesman_name"));
        } else {
            EXPECT_EQ(bill.at("salesman_name").as_string(), "小王");
        }
        std::vector<std::string> seen;
        for (const auto& line : bill.at("detail").as_array()) {
            std::string cells;
            // Cells with quantity 0 are skipped, so the comparison holds whether or not the read
            // lists the sizes that a line does not use.
            for (const auto& cell : line.at("detail").as_array())
                if (cell.at("quantity").to_number<double>() != 0)
                    cells += std::string(cell.at("size_id").as_string()) + "=" +
                             zucommon::util::ToJson(cell.at("quantity"));
            seen.push_back(zucommon::util::ToJson(line.at("price")) + ":" + cells);
        }
        EXPECT_THAT(seen, ElementsAre("50:M1=2", "60:M3=4"));
    }
    // Switches the shop names to the abbreviations and sets up the caller id and token that the
    // signed requests below are checked against. It comes after the loop, whose checks expect the
    // full names.
    Configure([](common::config::Config& c) {
        c.custom.customer_abbrev_as_name = true;
        c.httpServer.appid = "shop1";
        c.httpServer.token = "tok123456";
    });
    const std::string in = Add(kMovein);
    const auto abbrev = Post(kMovein.get, R"({"id":")" + in + R"("})");
    EXPECT_EQ(abbrev.data().at("in_shop_name").as_string(), "two");
    EXPECT_EQ(abbrev.data().at("out_shop_name").as_string(), "one");
    // A `from` that names no signed caller is a bad signature, session or not.
    EXPECT_EQ(PostRoute(GatedOrSigned<ShopMoveinGet>, R"({"id":")" + in + R"(","extra":{"from":"someone"}})")
                  .errmsg(),
              "无效的签名");
    // The same timestamp goes into the signature and into the request; the two must agree for the
    // signature to match.
    const int64_t ts = std::time(nullptr);
    const std::string sig = common::utils::MakeCustomSignature("shop1", "tok123456", ts, "n1");
    // The last argument stands in place of a session id and names no session, so the success can
    // come only from the signature.
    const auto signed_get =
        PostRoute(GatedOrSigned<ShopMoveinGet>,
                  R"({"id":")" + in + R"(","extra":{"from":"zivedora","timestamp":)" + std::to_string(ts) +
                      R"(,"nonce":"n1","signature":")" + sig + R"("}})",
                  "none");
    EXPECT_EQ(signed_get.errcode(), 0) << signed_get.body;
    // Differs from the accepted request in its nonce and its signature, and has no session to fall
    // back on.
    EXPECT_EQ(PostRoute(GatedOrSigned<ShopMoveinGet>,
                        R"({"id":")" + in + R"(","extra":{"from":"zivedora","timestamp":)" +
                            std::to_string(ts) + R"(,"nonce":"n2","signature":"x"}})",
                        "none")
                  .errmsg(),
              "无效的签名");
}

// The print data: the form by print type, the totals, the state text; the label printer has no
// size-column forms.
TEST_F(ShopBillsTsql, PrintForms) {
    // The amount is 4 x 100 + 4 x 200 = 1200. The unit amount is taken from the list price of the
    // goods, 8 x 90 = 720, even for the kinds whose lines are re-priced at 100.
    const std::string lines =
        R"("detail":[{"goods_id":"A","price":100,"detail":[{"color_id":"RED","size_id":"M1","quantity":4}]},)"
        R"({"goods_id":"A","price":200,"detail":[{"color_id":"RED","size_id":"M2","quantity":4}]}])";
    testsupport::TempFolder folder;
    // The address keys of each kind: the receiving shop's, the sending shop's, the shop's.
    const std::pair<const Kind*, const char*> cities[] = {{&kMovein, "in_shop_city"},
                                                          {&kReceive, "customer_city"},
                                                          {&kMoveout, "out_shop_city"},
                                                          {&kReturn, "customer_city"}};
    // Writes one template per kind and form, each with its own form name inside, so the answer
    // tells which file was used. The amount stands in quotes and comes back as text, while unit, q
    // and n are numbers.
    for (const auto& [k, city] : cities)
        for (const char* form : {"", "-1", "-2", "-3", "-4"})
            folder.Write(
                std::string("templates/vantoq/") + k->name + ".print_data" + form + ".json",
                std::string(R"({"form":")") + form +
                    R"(","amount":"{{.bill_amount}}","unit":{{.bill_unit_amount}},"q":{{.bill_quantity}},)" +
                    // The size-group form counts its own rows.
                    (std::string(form) == "-4" ? "" : R"("n":{{.__detail_length}},)") +
                    R"("state":"{{.state_text}}","city":"{{.)" + city + R"(}}"})");
    // The templates are looked up relative to the working folder, so it has to change before the
    // first print. Declared after `folder`, it is undone first, before the temporary folder itself
    // goes.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto saved =
            Post(k->add, std::string(R"({"fields":[],"data":{)") + k->head + "," + lines + "}}");
        ASSERT_EQ(saved.errcode(), 0) << saved.body;
        const std::string id(saved.data().at("id").as_string());
        // Returns the printed JSON on success and the error text otherwise, so forms and refusals
        // can be compared in the same way.
        const auto print = [&](const std::string& extra) {
            const auto reply = Post(k->print, R"({"id":")" + id + R"(")" + extra + "}");
            return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
        };
        // Transfer-in and receive show the city of the receiving shop S2, the other two that of
        // S1.
        const std::string city = k == &kMovein || k == &kReceive ? "宁波" : "杭州";
        // The keys are written here in alphabetical order, as the answer has them, not in the
        // order of the template.
        const auto want = [&](const char* form, int n, const char* state) {
            return std::string(R"({"amount":"1200","city":")") + city + R"(","form":")" + form + R"(","n":)" +
                   std::to_string(n) + R"(,"q":8,"state":")" + state + R"(","unit":720})";
        };
        // Without a print type the bill prints one row for each size, and n is 6 for two lines of
        // a class with three sizes. Types 1 to 3 count 2, one row for each line.
        EXPECT_EQ(print(""), want("", 6, "未审核"));
        EXPECT_EQ(print(R"(,"print_type":1)"), want("-1", 2, "未审核"));
        EXPECT_EQ(print(R"(,"print_type":2)"), want("-2", 2, "未审核"));
        EXPECT_EQ(print(R"(,"print_type":3)"), want("-3", 2, "未审核"));
        EXPECT_EQ(print(R"(,"print_type":3,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
        EXPECT_EQ(print(R"(,"print_type":4,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
        EXPECT_EQ(Post(k->print, R"({"id":")" + id + R"( "})").errmsg(), "单据信息不存在");
        ASSERT_EQ(Post(k->state, Id(id)).errcode(), 0);
        // The state text is filled only while the bill is not audited, so it is empty from here
        // on.
        EXPECT_EQ(print(R"(,"print_type":1)"), want("-1", 2, ""));
        // Only the form name is compared, as the template of this form leaves out the row count.
        EXPECT_THAT(print(R"(,"print_type":4)"), testing::HasSubstr(R"("form":"-4")"));
    }
}

// Every list reads its run page by page, only its own kind, newest first, with its totals.
TEST_F(ShopBillsTsql, ListsPageThroughTheirBills) {
    // Removes the header rows from SetUp, which the lists would otherwise count. Transfer-in and
    // receive still share ShopTin, so the second round also shows that the five transfer-ins stay
    // out of the receive list.
    Db().Exec("delete from ShopTin; delete from DealeReturn");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        std::vector<std::string> added;
        // Each new number goes to the front, which leaves the vector newest first, the order
        // expected of the list.
        for (int i = 0; i < 5; ++i)
            added.insert(added.begin(), Add(*k));
        const auto post = [&](const std::string& body) { return Post(k->list, body).envelope; };
        // Read in pages of 2, the five bills take three pages, the last with one row. Comparing
        // the joined pages with `added` finds a bill that is repeated or lost at a page border.
        EXPECT_EQ(testsupport::ReadAllPages(post, R"({"filter":{"date_type":"all"}})", 2), added);
        // A limit of 0 comes back as 20. The offset of 40 is returned as sent although only five
        // bills exist, and this first query still delivers all five rows.
        const auto first = Post(k->list, R"({"limit":0,"offset":40,"filter":{"keywords":""}})");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        EXPECT_EQ(first.extra().at("limit").as_int64(), 20);
        EXPECT_EQ(first.extra().at("offset").as_int64(), 40);
        EXPECT_EQ(first.extra().at("rptcount").as_int64(), 5);
        EXPECT_EQ(first.extra().at("fixedLeftColumnsSm").as_int64(), 2);
        EXPECT_TRUE(first.extra().at("allowSorting").as_bool());
        EXPECT_TRUE(first.extra().at("sortByRemote").as_bool());
        EXPECT_TRUE(first.extra().at("showSn").as_bool());
        // The amount is the line price times the quantity, as the read and the print give it.
        EXPECT_EQ(zucommon::util::ToJson(first.extra().at("total")), R"({"quantity":25,"amount":2000})");
        ASSERT_EQ(first.data().as_array().size(), 5u);
        EXPECT_EQ(first.data().as_array()[0].at("code").as_string(), added[0]);
        // The bill keeps the time it was sent with; the receive and return lists show it.
        const bool shows_time = k == &kReceive || k == &kReturn;
        EXPECT_EQ(first.data().as_array()[0].at("bill_date").as_string(),
                  shows_time ? "2030-05-02 10:11:12" : "2030-05-02");
        // Filters a procedure might lack, a whole filter and an extra still list.
        EXPECT_EQ(
            Post(k->list, R"({"one_filter":true,"filter":{"state":1,"salesman_id":"E9","moveout_code":"x",)"
                          R"("outbound_code":"x","order_code":"x"},"extra":{"x":1}})")
                .errcode(),
            0);
        // None of the bills is audited, so asking for state 1 must find nothing; this is the
        // counterpart of the three state values below, which find all five.
        EXPECT_EQ(Post(k->list, R"({"limit":-1,"filter":{"state":1}})").extra().at("rptcount").as_int64(), 0);
        // A NULL posted flag is not audited, and a state that is no number asks for those.
        for (const char* state : {R"("")", R"("abc")", "null"})
            EXPECT_EQ(Post(k->list, std::string(R"({"limit":-1,"filter":{"state":)") + state + "}}")
                          .extra()
                          .at("rptcount")
                          .as_int64(),
                      5)
                << state;
    }
    // Only the shops of the user's rights.
    Db().Exec("delete from RightCust");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1','S1')");
    // The transfer-in is judged by the shop that receives and the transfer-out by the one that
    // sends, so with S1 alone the first list is empty and the second is complete.
    EXPECT_EQ(Post(kMovein.list, "{}").extra().at("rptcount").as_int64(), 0);   // in shop S2
    EXPECT_EQ(Post(kMoveout.list, "{}").extra().at("rptcount").as_int64(), 5);  // out shop S1
    EXPECT_EQ(Post(kReturn.list, "{}").extra().at("rptcount").as_int64(), 5);
    // Ordered by a column on the server.
    Db().Exec("update DealeReturn set Remark = DealeReturnID");
    const auto sorted =
        Post(kReturn.list, R"({"limit":-1,"orderby":[{"field":"remark","name":"备注","order":1}]})");
    ASSERT_EQ(sorted.errcode(), 0) << sorted.body;
    EXPECT_EQ(zucommon::util::ToJson(sorted.extra().at("sortedColumns")),
              R"([{"field":"remark","name":"备注","order":1}])");
    const auto& rows = sorted.data().as_array();
    EXPECT_LT(std::string(rows[0].at("code").as_string()), std::string(rows[4].at("code").as_string()));
    // Another user's tag reads nothing of that run.
    const std::string tag(sorted.extra().at("rpttag").as_string());
    // U2 gets super power and the admin mark, so he has the right to list. What stops him must be
    // that the stored run named by the tag belongs to U1.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',1)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',1)");
    LogIn("U2");
    const auto foreign = Post(kReturn.list, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    EXPECT_EQ(foreign.errmsg(), "报表数据不存在或已过期，请重新查询") << foreign.body;
}

// Each filter of a list narrows it by its own column: one bill of each kind (dated 2030-05-02,
// salesman E1), asked with a value that matches it and one that does not. (The period rule sets
// the first day itself.)
TEST_F(ShopBillsTsql, EachFilterNarrowsItsList) {
    Db().Exec("delete from ShopTin; delete from DealeReturn");
    struct Case {
        const Kind* kind;
        const char* filter;
        int64_t rows;
    };
    // The rows come in pairs, a match and a miss. Keywords look at the receiving shop for a
    // transfer-in and at the sending shop for a transfer-out, so 一号 misses the one and finds the
    // other. The end date is inclusive: a bill of 10:11:12 on 2030-05-02 is found with that day as
    // the end.
    const Case cases[] = {
        {&kMovein, R"("out_shop_id":"S1")", 1},      {&kMovein, R"("out_shop_id":"S2")", 0},
        {&kMovein, R"("in_shop_id":"S2")", 1},       {&kMovein, R"("in_shop_id":"S1")", 0},
        {&kMovein, R"("keywords":"二号")", 1},       {&kMovein, R"("keywords":"一号")", 0},
        {&kMovein, R"("salesman_id":"E1")", 1},      {&kMovein, R"("salesman_id":"E2")", 0},
        {&kReceive, R"("warehouse_id":"W1")", 1},    {&kReceive, R"("warehouse_id":"W2")", 0},
        {&kReceive, R"("shop_id":"S2")", 1},         {&kReceive, R"("shop_id":"S1")", 0},
        {&kReceive, R"("keywords":"W1")", 1},        {&kReceive, R"("keywords":"W2")", 0},
        {&kMoveout, R"("out_shop_id":"S1")", 1},     {&kMoveout, R"("out_shop_id":"S2")", 0},
        {&kMoveout, R"("in_shop_id":"S2")", 1},      {&kMoveout, R"("in_shop_id":"S1")", 0},
        {&kMoveout, R"("keywords":"一号")", 1},      {&kMoveout, R"("keywords":"二号")", 0},
        {&kReturn, R"("warehouse_id":"W1")", 1},     {&kReturn, R"("warehouse_id":"W2")", 0},
        {&kReturn, R"("shop_id":"S1")", 1},          {&kReturn, R"("shop_id":"S2")", 0},
        {&kReturn, R"("cuser_id":"U1")", 1},         {&kReturn, R"("cuser_id":"U2")", 0},
        {&kReturn, R"("bill_end":"2030-05-02")", 1}, {&kReturn, R"("bill_end":"2030-05-01")", 0},
    };
    std::map<const Kind*, std::string> ids;
    // The bills of all four kinds exist before the first list is read, so a filter on S2 has a
    // transfer-in and a receive in ShopTin to choose from and must still count 1.
    for (const Kind* k : kKinds)
        ids[k] = Add(*k, R"("salesman_id":"E1",)");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind->name) + " " + c.filter);
        const auto reply = Post(c.kind->list, std::string(R"({"limit":-1,"filter":{)") + c.filter + "}}");
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        EXPECT_EQ(reply.extra().at("rptcount").as_int64(), c.rows);
    }
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto code = [&](const std::string& value) {
            return Post(k->list, R"({"limit":-1,"filter":{"code":")" + value + R"("}})")
                .extra()
                .at("rptcount")
                .as_int64();
        };
        // The number without its first character still finds the bill, so the filter matches a
        // part of the code and not just its beginning. One character too many finds nothing.
        EXPECT_EQ(code(ids[k].substr(1)), 1);
        EXPECT_EQ(code(ids[k] + "9"), 0);
    }
}

// The pickers: the transfer-out list in the transfer-in's mode, the return list in the
// warehouse receipt's; the position rule on the transfer-out list only.
TEST_F(ShopBillsTsql, PickersAndThePositionRule) {
    // Three states of a transfer-out: audited and free, audited and named by a transfer-in, and
    // not audited. The picker is to offer the first alone.
    const std::string open = Add(kMoveout), taken = Add(kMoveout), draft = Add(kMoveout);
    for (const std::string& id : {open, taken})
        ASSERT_EQ(Post(kMoveout.state, Id(id)).errcode(), 0);
    const std::string in = Add(kMovein, R"("moveout_id":")" + taken + R"(",)");
    const auto codes = [&](ReplyFunc list, const std::string& filter) {
        std::vector<std::string> out;
        const auto reply = Post(list, R"({"limit":-1,"filter":)" + filter + "}");
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        for (const auto& row : reply.data().as_array())
            out.emplace_back(row.at("code").as_string());
        return out;
    };
    EXPECT_THAT(codes(ShopMoveoutList, R"({"for":"shop_movein"})"), ElementsAre(open));
    // The source of the edited transfer-in is flagged and stays hidden; a reference alone does not
    // hide it from that transfer-in.
    EXPECT_THAT(codes(ShopMoveoutList, R"({"for":"shop_movein","exclude_shop_movein_id":")" + in + R"("})"),
                ElementsAre(open));
    // Clears the flag by hand to separate the two reasons for hiding a bill. With the flag gone,
    // `taken` is still hidden because a transfer-in names it, unless that transfer-in is the one
    // being edited.
    Db().Exec("update ShopTout set Flag = 0 where ShopToutID = ?", taken);
    EXPECT_THAT(codes(ShopMoveoutList, R"({"for":"shop_movein"})"), ElementsAre(open));
    EXPECT_THAT(codes(ShopMoveoutList, R"({"for":"shop_movein","exclude_shop_movein_id":")" + in + R"("})"),
                ElementsAre(taken, open));
    // Without a `for` the list is no picker, and it shows the flagged and the unaudited bill too.
    EXPECT_EQ(codes(ShopMoveoutList, "{}").size(), 3u);

    // One return stays free, one is named by a receipt and one carries the flag. With the receipt
    // W9 excluded, r2 comes back, newest first, while r3 stays hidden by its flag.
    const std::string r1 = Add(kReturn), r2 = Add(kReturn), r3 = Add(kReturn);
    for (const std::string& id : {r1, r2, r3})
        ASSERT_EQ(Post(kReturn.state, Id(id)).errcode(), 0);
    Db().Exec("update DealeReturn set Flag = 1 where DealeReturnID = ?", r3);
    Db().Exec("insert into Pureceipt(PureceiptID,DealereturnID,[Type]) values('W9',?,3)", r2);
    EXPECT_THAT(codes(ShopReturnList, R"({"for":"sale_inbound_return"})"), ElementsAre(r1));
    EXPECT_THAT(
        codes(ShopReturnList, R"({"for":"sale_inbound_return","exclude_sale_inbound_return_id":"W9"})"),
        ElementsAre(r2, r1));

    // U2 has the full rights on shops and is an admin, so the empty list below is the work of the
    // position alone.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',1)");
    Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U2',N'全部')");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin,position) values('U2',1,1)");
    LogIn("U2");
    EXPECT_TRUE(codes(ShopMoveoutList, "{}").empty());
    // In picker mode the position does not narrow the list, and U2 sees the same single bill as U1
    // did.
    EXPECT_EQ(codes(ShopMoveoutList, R"({"for":"shop_movein"})").size(), 1u);
    EXPECT_EQ(codes(ShopMoveinList, "{}").size(), 2u);  // with the one the set-up stores
    // U1 becomes a subordinate of U2, whose position changes to 2. Both updates come before the
    // next read, after which the three bills made by U1 are visible.
    Db().Exec("update " + dbutil::FullTableName("ztuser") + " set superior_id = 'U2' where id = 'U1'");
    Db().Exec("update " + dbutil::FullTableName("ztuser") + " set position = 2 where id = 'U2'");
    EXPECT_EQ(codes(ShopMoveoutList, "{}").size(), 3u);
}

// A transfer between two shops end to end, a receive of a posted delivery and a return.
TEST_F(ShopBillsTsql, ATransferBetweenShopsAReceiveAndAReturn) {
    const std::string out = Add(kMoveout, R"("salesman_id":"E1",)");
    ASSERT_EQ(Post(kMoveout.state, Id(out)).errcode(), 0);
    // S1 had no stock before, so the audit takes it below zero; that is accepted and not refused.
    EXPECT_EQ(Stock("S1"), "-5");
    const auto picker = Post(kMoveout.list, R"({"limit":-1,"filter":{"for":"shop_movein"}})");
    ASSERT_EQ(picker.errcode(), 0) << picker.body;
    ASSERT_EQ(picker.data().as_array().size(), 1u);
    EXPECT_EQ(picker.data().as_array()[0].at("id").as_string(), out);
    const std::string in = Add(kMovein, R"("moveout_id":")" + out + R"(",)");
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", out), "1");
    // The unaudited transfer-in already takes its source out of the picker; it does not wait for
    // the audit.
    EXPECT_TRUE(
        Post(kMoveout.list, R"({"limit":-1,"filter":{"for":"shop_movein"}})").data().as_array().empty());
    ASSERT_EQ(Post(kMovein.state, Id(in)).errcode(), 0);
    EXPECT_EQ(Stock("S2"), "5");
    // The audit of the transfer-in must leave the mark on its source in place.
    EXPECT_EQ(Flag("ShopTout", "ShopToutID", out), "1");
    const auto get = Post(kMovein.get, R"({"id":")" + in + R"("})");
    ASSERT_EQ(get.errcode(), 0) << get.body;
    EXPECT_EQ(get.data().at("moveout_code").as_string(), out);
    EXPECT_EQ(get.data().at("state").as_int64(), 1);
    const auto list = Post(kMovein.list, R"({"limit":-1,"filter":{"state":1}})");
    ASSERT_EQ(list.data().as_array().size(), 1u);
    EXPECT_EQ(list.data().as_array()[0].at("moveout_code").as_string(), out);
    testsupport::TempFolder folder;
    // A template for the default form, which has no suffix in its name, with just the two values
    // that are checked.
    folder.Write("templates/vantoq/shop_movein.print_data.json",
                 R"({"id":"{{.id}}","to":"{{.in_shop_name}}"})");
    testsupport::ScopedWorkingFolder cwd(folder.path());
    EXPECT_EQ(zucommon::util::ToJson(Post(kMovein.print, R"({"id":")" + in + R"("})").data()),
              R"({"id":")" + in + R"(","to":"二号店"})");

    Db().Exec(
        "insert into Delivery(DeliveryID,Warehouse_No,Customer_ID,Delivery_Date,[Type],Posted) "
        "values('D0002','W1','S2','2030-05-01',1,1)");
    const std::string receive = Add(kReceive, R"("outbound_id":"D0002",)");
    EXPECT_EQ(Flag("Delivery", "DeliveryID", "D0002"), "1");
    ASSERT_EQ(Post(kReceive.state, Id(receive)).errcode(), 0);
    // The 5 pieces of the transfer and the 5 of the receive add up at S2.
    EXPECT_EQ(Stock("S2"), "10");
    const auto received = Post(kReceive.get, R"({"id":")" + receive + R"("})");
    EXPECT_EQ(received.data().at("outbound_code").as_string(), "D0002");
    EXPECT_EQ(received.data().at("warehouse_name").as_string(), "总仓");

    const std::string back = Add(kReturn);
    ASSERT_EQ(Post(kReturn.state, Id(back)).errcode(), 0);
    // The return takes 5 more from S1, which the transfer-out had left at -5.
    EXPECT_EQ(Stock("S1"), "-10");
    // The return books the shop's side only; no stock row is expected under the number of the
    // warehouse.
    EXPECT_EQ(Scalar("select count(*) from CStock where Customer_ID='W1'"), "0");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

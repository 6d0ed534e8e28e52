// The warehouse purchase receipt and return through their handlers on the T-SQL engine with the
// stand-in ERP: saves with their refusals as tables over both kinds, the rows an audited save
// writes (stock, the supplier payment, the own row), the receipt's audit and the deletions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include <barrier>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_purchase_inbound.h"
#include "httpsrv/vantoq/httppost/post_purchase_outbound_return.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;

// One row of what differs between the receipt and the return, so that one test body can run over
// both. The rows are filled by position and most members are plain C strings, so a member added in
// the middle must get its value at the same place in both rows; a shifted text still compiles. For
// the same reason a concatenation has to start from a std::string.
struct Kind {
    const char* name;
    ReplyFunc add, set, del, get;
    const char* table;
    const char* id_column;
    const char* goods;
    const char* detail;
    // The request key of the money, which is also part of its refusal: "无效的" + money_key + "参数".
    const char* money_key;
    // A table outside the ERP's own set: it goes through dbutil::FullTableName before it is used
    // in SQL, while table, goods and detail are used as they stand.
    const char* own_table;
    const char* link_column;  // of Payments
    const char* no_warehouse;
    // Add and set have a text each because the return words them differently: 退货明细 on add, 出货明细 on
    // set. For the receipt the two are equal.
    const char* no_detail_add;
    const char* no_detail_set;
    // The whole refusal is this text, then the id in brackets, then 不存在, as in 采购入库单[ZZ404]不存在.
    const char* not_found;  // before the id
    const char* audited_set;
    const char* audited_del;
};

const Kind kReceipt{"purchase_inbound",
                    PurchaseInboundAdd,
                    PurchaseInboundSet,
                    PurchaseInboundDel,
                    PurchaseInboundGet,
                    "PuReceipt",
                    "PuReceiptID",
                    "PuReceiptGoods",
                    "PuReceiptDetail",
                    "paid_money",
                    "purchase_inbound",
                    "PureceiptID",
                    "收货仓库不能为空",
                    "收货明细不能为空",
                    "收货明细不能为空",
                    "采购入库单",
                    "采购入库单已经审核过了，不能被修改",
                    "采购入库单已经审核过了，不能被删除"};
const Kind kReturn{"purchase_outbound_return",
                   PurchaseOutboundReturnAdd,
                   PurchaseOutboundReturnSet,
                   PurchaseOutboundReturnDel,
                   PurchaseOutboundReturnGet,
                   "PuReturn",
                   "PuReturnID",
                   "PuReturnGoods",
                   "PuReturnDetail",
                   "received_money",
                   "purchase_outbound_return",
                   "PureturnID",
                   "退货仓库不能为空",
                   "退货明细不能为空",
                   "出货明细不能为空",
                   "采购退货单",
                   "采购退货单已经审核过了，不能被修改",
                   "采购退货单已经审核过了，不能被删除"};
// Holds pointers to the two constants, not copies: tests tell the receipt by comparing addresses
// (k == &kReceipt), which copies would break.
const Kind* const kKinds[] = {&kReceipt, &kReturn};

// Two entries of one goods, price and remark: one goods line of 2+3+4.
constexpr const char* kLines =
    R"("detail":[{"goods_id":"A","price":50,"remark":"r","detail":[{"color_id":"RED","size_id":"M1","quantity":2},)"
    R"({"color_id":"RED","size_id":"M2","quantity":3}]},)"
    R"({"goods_id":"A","price":50,"remark":"r","detail":[{"color_id":"RED","size_id":"M3","quantity":4}]}])";

// Returns a reference into the given line, so the reply that holds the line must outlive the
// result.
const zucommon::util::JsonArray& cells_of(const zucommon::util::Json& line) {
    return line.at("detail").as_array();
}

// Gives each test the same small world: warehouse W1, supplier V1, goods A in colour RED and sizes
// M1 to M3, order P9, superuser U1 logged in, and the type 3 row W0001 in the receipt table. The
// expected row counts below build on exactly these rows; a new seed row in PuReceipt, for example,
// changes the 2 that the delete test ends with.
class PurchaseBillsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or failure in the base SetUp only returns to here, it does not end this method.
        // Without the check the seeding would go on without a usable database.
        if (IsSkipped() || HasFailure()) return;
        // Set before a handler runs and taken back in TearDown, so that the choice does not leak
        // into later tests of the process.
        dbutil::SetErpVersionForTest("mq");
        // The first list names tables as they are written in SQL, with Right in brackets because
        // it is a T-SQL keyword; the second holds the plain names of the tables that the tests
        // reach through FullTableName. A table that a new test fills belongs in one of them, or
        // its rows stay for the next test.
        EmptyTables({"DictSize", "DictColor",     "GoodsColor",     "Goods",          "Warehouse",
                     "Supply",   "[Right]",       "Pureceipt",      "PuReceiptGoods", "PuReceiptDetail",
                     "PuReturn", "PuReturnGoods", "PuReturnDetail", "Stock",          "StockDetail",
                     "HStock",   "HPayable",      "Payments",       "BillAttachment", "RightSupply",
                     "Purchase"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "purchase_inbound",
                     "purchase_outbound_return"});
        // Ties size M1 to column S1, M2 to S2 and M3 to S3. The detail rows keep quantities in
        // these columns, so kLines ends up as S1=2, S2=3, S3=4.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The price 80 differs on purpose from the 50 in kLines: the list test expects 9 * 50 =
        // 450 for an untouched bill, where the price of the goods would give 720.
        Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('A',N'衬衫','C3',80)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('V1',N'一号厂')");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        // U1 has the power in both places, SuperPower in Right and isadmin here. Tests that need a
        // user without rights add U2 with 0 in both.
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1)");
        // The purchase order the receipts name.
        Db().Exec("insert into Purchase(Purchase_ID,Supply_No,Purch_Date) values('P9','V1','2030-05-01')");
        // A customer return in the receipt table: no purchase receipt.
        Db().Exec(
            "insert into PuReceipt(PuReceiptID,Warehouse_No,Receipt_Date,[Type]) "
            "values('W0001','W1','2030-05-01',3)");
        LogIn("U1");
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so the reset has to work when no
    // version was set.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // Makes a missing value readable as "(null)". In T-SQL a + with one NULL operand gives NULL,
    // so in the joined checks below a single null column turns the whole result into "(null)" and
    // the comparison fails.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    // Builds a complete valid body. The extra members go between the balance account and the
    // lines, and kLines brings no leading comma, so a non-empty argument must end with its own
    // comma.
    static std::string Data(const std::string& more = "") {
        return std::string(R"({"fields":[],"data":{"warehouse_id":"W1","supplier_id":"V1",)"
                           R"("bill_date":"2030-05-02 10:11:12","balance_account_id":"现金",)") +
               more + kLines + "}}";
    }
    // Drops the opening brace of Data and puts the id in its place, so id, fields and data become
    // members of one object: {"id":"X","fields":[],"data":{...}}.
    static std::string SetBody(const std::string& id, const std::string& more = "") {
        return R"({"id":")" + id + R"(",)" + Data(more).substr(1);
    }
    // Saves a bill and returns its number, or an empty string after recording the failure. ASSERT
    // macros need a void function, so the callers do the stopping with ASSERT_FALSE(id.empty()).
    static std::string Add(const Kind& k, const std::string& more = "") {
        const auto a = Post(k.add, Data(more));
        EXPECT_EQ(a.errcode(), 0) << k.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // Starts with a blank because it is appended directly to a table name or select.
    static std::string Where(const Kind& k, const std::string& id) {
        return std::string(" where ") + k.id_column + "='" + id + "'";
    }
    // Takes the table text as it goes into the SQL, so an own table has to pass through
    // FullTableName first.
    static std::string Count(const std::string& table) { return Scalar("select count(*) from " + table); }
    // Everything a refused request must leave as it was.
    static std::string Snapshot(const Kind& k) {
        // Joins six row counts and the largest remark of the bill table. The remark is there
        // because a set that rewrote a bill could leave the counts equal. After one unaudited
        // receipt with remark "keep" the text is 2/1/1/1/0/0/keep, where the 2 includes the seeded
        // W0001.
        return Count(k.table) + "/" + Count(k.goods) + "/" + Count(k.detail) + "/" +
               Count(dbutil::FullTableName(k.own_table)) + "/" + Count("Stock") + "/" + Count("Payments") +
               "/" + Scalar(std::string("select isnull(max(Remark),'-') from ") + k.table);
    }
};

// Follows one audited save through the tables it writes, then shows that the three later requests
// on the posted bill are refused and change nothing.
TEST_F(PurchaseBillsTsql, AReceiptSavedWithStateOneIsPostedWithStockAndOnePayment) {
    const std::string id = Add(kReceipt, R"("state":1,"paid_money":120,"purchase_id":"P9","remark":"m",)");
    ASSERT_FALSE(id.empty());
    // A find result of 0 means that the number begins with this letter; npos or a later position
    // fails.
    EXPECT_EQ(id.find('U'), 0u) << id;
    // Reads the header as one joined text. Style 120 cut to ten characters leaves year-month-day,
    // so the time sent in bill_date plays no part in the comparison.
    EXPECT_EQ(
        Scalar("select cast(Posted as varchar)+'|'+PostUser+'|'+cast([Type] as varchar)+'|'+Purchase_ID+'|'+"
               "convert(char(10),Receipt_Date,120)+'|'+case when PostedTime is null then 'no' else 'yes' end "
               "from PuReceipt" +
               Where(kReceipt, id)),
        "1|U1|1|P9|2030-05-02|yes");
    // The number of the goods line is the bill number plus a five-digit count. The quantity 9 is
    // 2+3+4, which shows that the two entries of kLines were merged; unmerged, the first line
    // would hold 5.
    EXPECT_EQ(Scalar("select PuReceiptGoodsID+'|'+cast(Quantity as varchar)+'|'+Explain from PuReceiptGoods"),
              id + "00001|9|r");
    // One detail row carries the three sizes side by side. The digits are joined as text, so "234"
    // means 2, 3 and 4 and not a sum.
    EXPECT_EQ(
        Scalar("select cast(S1 as varchar)+cast(S2 as varchar)+cast(S3 as varchar) from PuReceiptDetail"),
        "234");
    EXPECT_EQ(Scalar("select rtrim(Warehouse_No)+'|'+cast(sum(Quantity) as varchar) from Stock group by "
                     "Warehouse_No"),
              "W1|9");
    // One row for three sizes: as in the bill's detail, the sizes are not rows of their own.
    EXPECT_EQ(Count("StockDetail"), "1");
    // The bill is dated 2030-05-02 but the payment carries the day of the audit. Comparing with
    // getdate() inside the same query uses the server's clock, so a test machine with another date
    // or zone does not matter.
    const auto pay = Db().Query(
        "select Payment_No no,Supply_No+'|'+PureceiptID+'|'+cast(Amount as "
        "varchar)+'|'+Payment+'|'+Operator+'|'+"
        "cast(Posted as varchar)+'|'+PostUser v,case when convert(char(10),Pay_Date,120)=convert(char(10),"
        "getdate(),120) then 1 else 0 end today from Payments");
    // Stops the test here when the count is wrong, because the next lines index pay[0].
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0].Text("v"), "V1|" + id + "|120.00|现金|U1|1|U1");
    EXPECT_EQ(pay[0].Text("today"), "1");
    EXPECT_EQ(pay[0].Text("no").find('L'), 0u);
    // The request sends only the id of the account; the own row keeps a name as well, here the
    // same text.
    EXPECT_EQ(Scalar("select balance_account_id+'|'+balance_account_name from " +
                     dbutil::FullTableName("purchase_inbound") + " where id='" + id + "'"),
              "现金|现金");
    // Audited: no change, no second audit, no delete.
    EXPECT_EQ(Post(kReceipt.set, SetBody(id)).errmsg(), "采购入库单已经审核过了，不能被修改");
    // This handler words its refusal with 采购收货, while set and delete say 采购入库单, so the texts
    // cannot be shared.
    EXPECT_EQ(Post(PurchaseInboundState, R"({"id":")" + id + R"(","state":1})").errmsg(),
              "采购收货已经审核过了，不能重复审核");
    EXPECT_EQ(Post(kReceipt.del, R"({"id":")" + id + R"("})").errmsg(), "采购入库单已经审核过了，不能被删除");
    // A second posting would show as 18 pieces or as a second payment.
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock"), "9");
    EXPECT_EQ(Count("Payments"), "1");
    EXPECT_EQ(Count("PuReceiptGoods"), "1");
}

// The mirror of the receipt test: the same lines leave the stock, and the money the supplier gives
// back is stored as a negative payment.
TEST_F(PurchaseBillsTsql, AReturnSavedWithStateOneTakesStockOutAndANegativePayment) {
    // The money is sent as text here and as a number in the receipt test; both forms are accepted.
    const std::string id = Add(kReturn, R"("state":1,"received_money":"150",)");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find('Q'), 0u) << id;
    // Unlike the receipt, an audited return leaves PostedTime null, hence the "no" at the end.
    EXPECT_EQ(
        Scalar("select cast(Posted as varchar)+'|'+PostUser+'|'+case when PostedTime is null then 'no' else "
               "'yes' end from PuReturn" +
               Where(kReturn, id)),
        "1|U1|no");
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "-9");
    EXPECT_EQ(Scalar("select PureturnID+'|'+cast(Amount as varchar) from Payments"), id + "|-150.00");

    // Money 0 audits without a payment; money on an unaudited save is not kept.
    ASSERT_FALSE(Add(kReturn, R"("state":1,"received_money":0,)").empty());
    ASSERT_FALSE(Add(kReceipt, R"("state":1,"paid_money":0,)").empty());
    ASSERT_FALSE(Add(kReceipt, R"("state":0,"paid_money":30,)").empty());
    EXPECT_EQ(Count("Payments"), "1");
    // The type condition leaves out W0001, which is not posted either but has type 3; without it
    // the count would be 2.
    EXPECT_EQ(Scalar("select count(*) from PuReceipt where [Type]=1 and isnull(Posted,0)=0"), "1");
    // The sum over the four saves: -9 and -9 for the two returns, +9 for the audited receipt and
    // nothing for the draft.
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock"), "-9");
}

// The payment a save with state 1 makes names the supplier as the supplier has its code, as the
// bill does, whatever text the request gave it (letter case, trailing blanks).
TEST_F(PurchaseBillsTsql, ThePaymentOfASaveNamesTheSupplierFound) {
    // rows counts the payments the inner loop really looked at; sent_text counts those that do not
    // carry the supplier's own code and serves only the printed line at the end.
    int rows = 0, sent_text = 0;
    for (const Kind* k : kKinds)
        for (const char* supplier : {"v1", "V1 "}) {
            SCOPED_TRACE(std::string(k->name) + " [" + supplier + "]");
            std::string body = Data(std::string(R"("state":1,")") + k->money_key + R"(":40,)");
            // 18 is the length of the member "supplier_id":"V1" with its quotes. If Data is
            // changed so that the text is not found, replace throws instead of testing the wrong
            // body.
            body.replace(body.find(R"("supplier_id":"V1")"), 18,
                         std::string(R"("supplier_id":")") + supplier + "\"");
            const auto a = Post(k->add, body);
            ASSERT_EQ(a.errcode(), 0) << a.body;
            const std::string id(a.data().at("id").as_string());
            EXPECT_EQ(Scalar(std::string("select Supply_No from ") + k->table + Where(*k, id)), "V1");
            // The loop passes silently when no payment exists; the total of rows after both loops
            // catches that.
            for (const auto row : Db().Query(
                     std::string("select Supply_No v from Payments where ") + k->link_column + " = ?", id)) {
                ++rows;
                sent_text += row.Text("v") == "V1" ? 0 : 1;
                EXPECT_EQ(row.Text("v"), "V1");
            }
        }
    // Two kinds times two spellings, with one payment each.
    EXPECT_EQ(rows, 4);
    std::cout << "supplier payments: " << rows << " rows, " << sent_text << " naming the text sent\n";
}

// Required values in their order, per kind and operation; refusals before the transaction write
// nothing.
TEST_F(PurchaseBillsTsql, SavesRefuseMissingAndBadValuesAndWriteNothing) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The remark gives Snapshot something to lose if a refused set writes to the bill.
        const std::string id = Add(*k, R"("remark":"keep",)");
        ASSERT_FALSE(id.empty());
        const std::string before = Snapshot(*k);
        struct Case {
            std::string data;
            std::string add, set;
        };
        // The order of the checks shows in the first three cases. Case one lacks the warehouse,
        // the supplier and the lines and hears of the warehouse; case two lacks the supplier and
        // the lines and hears of the supplier; only case three hears of the lines.
        const Case cases[] = {
            {R"({"supplier_id":"","detail":[]})", k->no_warehouse, k->no_warehouse},
            {R"({"warehouse_id":"W1","detail":[]})", "供应商不能为空", "供应商不能为空"},
            {R"({"warehouse_id":"W1","supplier_id":"V1","detail":[]})", k->no_detail_add, k->no_detail_set},
            {R"({"warehouse_id":"W1","supplier_id":"V1","bill_date":"2030-2-30",)" + std::string(kLines) + "}",
             "无效的日期格式: bill_date", "无效的日期格式: bill_date"},
            {R"({"warehouse_id":"W1","supplier_id":"V1","bill_date":["2030-05-02"],)" + std::string(kLines) + "}",
             "无效的日期格式: bill_date", "无效的日期格式: bill_date"},
            // The bill day is the first 10 characters of a year-month-day: a shorter one names none.
            {R"({"warehouse_id":"W1","supplier_id":"V1","bill_date":"2030-5-2",)" + std::string(kLines) + "}",
             "无效的日期格式: bill_date", "无效的日期格式: bill_date"},
            {R"({"warehouse_id":"W1","supplier_id":"V1","bill_date":20300502,)" + std::string(kLines) + "}",
             "无效的日期格式: bill_date", "无效的日期格式: bill_date"},
            {R"({"warehouse_id":"W9","supplier_id":"V1",)" + std::string(kLines) + "}", "仓库[W9]不存在",
             "仓库[W9]不存在"},
            {R"({"warehouse_id":"W1","supplier_id":"V9",)" + std::string(kLines) + "}", "供应商[V9]不存在",
             "供应商[V9]不存在"},
        };
        // Money that is no number is refused, never saved as a bill posted without its payment.
        for (const char* money : {R"("abc")", "[100]", "{}", "true"}) {
            // The values are pasted in as raw JSON, so they arrive as a text, an array, an object
            // and a boolean. State 1 is sent because only an audited save would make a payment
            // from the money.
            const std::string data = std::string(R"({"warehouse_id":"W1","supplier_id":"V1","state":1,")") +
                                     k->money_key + "\":" + money + "," + kLines + "}";
            const std::string refused = std::string("无效的") + k->money_key + "参数";
            EXPECT_EQ(Post(k->add, R"({"fields":[],"data":)" + data + "}").errmsg(), refused) << data;
        }
        for (const Case& c : cases) {
            EXPECT_EQ(Post(k->add, R"({"fields":[],"data":)" + c.data + "}").errmsg(), c.add) << c.data;
            // A set without `fields` keeps what it was not sent, so these name their keys.
            EXPECT_EQ(
                Post(k->set, R"({"id":")" + id +
                                 R"(","fields":["warehouse_id","supplier_id","bill_date","detail"],"data":)" +
                                 c.data + "}")
                    .errmsg(),
                c.set)
                << c.data;
        }
        // Unknown numbers, and for the receipt a number of another kind in its table.
        const std::string missing = std::string(k->not_found);
        // An empty number gets the same refusal as an unknown one, with nothing between the
        // brackets. W0001 exists in the receipt table, so there the type has to rule it out; for
        // the return it is simply unknown.
        for (const std::string other : {std::string(""), std::string("ZZ404"), std::string("W0001")})
            EXPECT_EQ(Post(k->set, SetBody(other, R"("state":1,)")).errmsg(),
                      missing + "[" + other + "]不存在");
        // No accepted key: success without data, nothing looked at.
        const auto none = Post(k->add, R"({"fields":["code"],"data":{"code":"x"}})");
        EXPECT_EQ(none.body, R"({"errcode":0})");
        // Compared once after the whole run, so a difference says that one of the requests of this
        // kind wrote something, but not which one.
        EXPECT_EQ(Snapshot(*k), before);
    }
}

// What cannot be read as text counts as empty text, an empty money as none, and entries without
// cells add no goods line: a bill of such entries only is saved without lines.
TEST_F(PurchaseBillsTsql, LooseValuesReadAsEmpty) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        struct Case {
            std::string more;  // data members beside the warehouse, the supplier and the lines
            std::string lines;
            std::string stored;  // remark|lines|payments of the saved bill
        };
        // One entry with an empty cell list and one without the key. The list itself is not empty,
        // so the check that refuses "detail":[] lets it pass.
        const std::string cellless = R"("detail":[{"goods_id":"A","price":10,"detail":[]},{"goods_id":"A"}])";
        const Case cases[] = {
            {R"("remark":[1],)", kLines, "|1|0"},
            {R"("remark":{},"balance_account_id":[1],)", kLines, "|1|0"},
            {R"("remark":12.5,)", kLines, "12.5|1|0"},
            {std::string(R"("state":1,")") + k->money_key + R"(":"",)", kLines, "|1|0"},
            {std::string(R"("state":1,")") + k->money_key + R"(":" ",)", kLines, "|1|0"},
            {R"("remark":"x",)", cellless, "x|0|0"},
            {R"("state":1,"remark":"y",)", cellless, "y|0|0"},
        };
        for (const Case& c : cases) {
            // Built by hand instead of with Data, because a case may replace the lines. It also
            // leaves out bill_date and, but for one case, the balance account, so these saves show
            // that both may be missing.
            const std::string body =
                R"({"fields":[],"data":{"warehouse_id":"W1","supplier_id":"V1",)" + c.more + c.lines + "}}";
            const auto a = Post(k->add, body);
            ASSERT_EQ(a.errcode(), 0) << body << ": " << a.body;
            const std::string id(a.data().at("id").as_string());
            // Reads the remark, the number of goods lines and the number of payments in one text,
            // such as "12.5|1|0". isnull makes a null remark and an empty one look the same, so
            // the test does not fix which of the two is stored.
            EXPECT_EQ(
                Scalar(std::string("select isnull(Remark,'')+'|'+(select cast(count(*) as varchar) from ") +
                       k->goods + " where " + k->id_column + "='" + id +
                       "')+'|'+(select cast(count(*) as "
                       "varchar) from Payments where " +
                       k->link_column + "='" + id + "') from " + k->table + " where " + k->id_column + "='" +
                       id + "'"),
                c.stored)
                << body;
        }
    }
}

// The closings on the bill day refuse add, set and (receipt) audit; the next day passes.
TEST_F(PurchaseBillsTsql, PayableAndStockClosingsGuardTheSavesAndTheAudit) {
    // Must be saved before a closing exists; afterwards the add itself would be refused and there
    // would be no bill for the set and the audit.
    const std::string receipt = Add(kReceipt);
    ASSERT_FALSE(receipt.empty());
    struct Case {
        const char* closing;
        const char* text;
    };
    const Case cases[] = {
        {"insert into HPayable(Supply_No,SaveDate) values('V1',?)",
         "在2030-05-02存在应付款结存，此日期之前的单据不能保存"},
        {"insert into HStock(Warehouse_No,StockDate) values('W1',?)",
         "在2030-05-02存在库存结存，此日期之前的单据不能保存"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        // The closing has the same day as the bills from Data, the last day that is still refused.
        Db().Exec(c.closing, std::string("2030-05-02"));
        for (const Kind* k : kKinds)
            EXPECT_EQ(Post(k->add, Data(R"("state":1,)")).errmsg(), c.text) << k->name;
        EXPECT_EQ(Post(kReceipt.set, SetBody(receipt)).errmsg(), c.text);
        EXPECT_EQ(Post(PurchaseInboundState, R"({"id":")" + receipt + R"(","state":1})").errmsg(), c.text);
        // Both tables are emptied after each case. If the payable closing stayed, its message
        // could come in place of the one for the stock closing.
        Db().Exec("delete from HPayable");
        Db().Exec("delete from HStock");
    }
    // One day before the bills' 2030-05-02: the same three kinds of request now pass with both
    // closings in place.
    Db().Exec("insert into HPayable(Supply_No,SaveDate) values('V1','2030-05-01')");
    Db().Exec("insert into HStock(Warehouse_No,StockDate) values('W1','2030-05-01')");
    EXPECT_EQ(Post(kReturn.add, Data()).errcode(), 0);
    EXPECT_EQ(Post(kReceipt.set, SetBody(receipt)).errcode(), 0);
    EXPECT_EQ(Post(PurchaseInboundState, R"({"id":")" + receipt + R"(","state":1})").errcode(), 0);
    // Only the receipt was audited; the return was saved as a draft and takes nothing out, so the
    // stock is 9 and not 0.
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock"), "9");
    EXPECT_EQ(Count("Payments"), "0");
}

// Runs the refusals first as a user without the audit right, then the real audit from two threads.
// The money sent with the draft must not come back as a payment when the bill is audited later.
TEST_F(PurchaseBillsTsql, TheReceiptAuditChecksStateFirstAndPostsOnce) {
    const std::string id = Add(kReceipt, R"("paid_money":200,)");
    ASSERT_FALSE(id.empty());
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    LogIn("U2");
    struct Case {
        std::string body;
        const char* message;
        int errcode;
    };
    // U2 may not audit, yet the cases with a missing or wrong state hear about the state. Only the
    // last case, with a valid state, gets as far as the right; if the right were checked first,
    // the others would answer 没有审核权限.
    const Case cases[] = {
        {R"({"id":")" + id + R"(","state":0})", "未实现反审核功能", 1},
        {R"({"id":")" + id + R"("})", "未实现反审核功能", 1},
        {R"({"id":")" + id + R"(","state":2})", "无效的state参数", 1},
        {R"({"id":")" + id + R"(","state":"1"})", nullptr, 400},
        {R"({"id":")" + id + R"(","state":1})", "没有审核权限", 1},
    };
    for (const Case& c : cases) {
        const auto a = Post(PurchaseInboundState, c.body);
        // A null message marks a reply whose text is not compared. For that row the code 400 is
        // checked instead; the others are judged by their message.
        if (c.message) EXPECT_EQ(a.errmsg(), c.message) << c.body;
        if (c.errcode == 400) EXPECT_EQ(a.errcode(), 400) << c.body;
    }
    // Needs the user with rights again: as U2 the request for W0001 would stop at the right and
    // never reach the lookup.
    LogIn("U1");
    EXPECT_EQ(Post(PurchaseInboundState, R"({"id":"W0001","state":1})").errmsg(), "采购入库单[W0001]不存在");
    // None of the refused audits so far has touched the stock, so the 9 below comes from the two
    // threads alone.
    EXPECT_EQ(Count("Stock"), "0");

    // Two audits at once: one posts, the other is refused, the stock is written once.
    std::barrier start(2);
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed as long as the vector does not grow.
    std::vector<std::string> answers(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            // Holds each thread until both are running, so that the two requests overlap as
            // closely as possible instead of one finishing before the other starts.
            start.arrive_and_wait();
            answers[t] = Post(PurchaseInboundState, R"({"id":")" + id + R"(","state":1})").body;
        });
    // The threads hold references to start, answers and id, and the answers may be read only after
    // both have ended.
    for (auto& t : threads)
        t.join();
    // Either thread may win, so the two answers are compared without regard to order.
    EXPECT_THAT(answers, ::testing::UnorderedElementsAre(
                             R"({"errcode":0})", ::testing::HasSubstr("采购收货已经审核过了，不能重复审核")));
    // 18 would mean that both audits posted the bill.
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock"), "9");
    EXPECT_EQ(Count("Payments"), "0");  // the money of an unaudited save is not kept
    EXPECT_EQ(Scalar("select case when PostedTime is null then 'no' else 'yes' end from PuReceipt" +
                     Where(kReceipt, id)),
              "yes");
}

// A goods on two lines at two prices: each line keeps its own cells when read back.
TEST_F(PurchaseBillsTsql, TheGetShowsEachLineWithItsOwnCellsAndTheMoney) {
    // The prices 50 and 60 keep the entries apart, since entries of equal goods, price and remark
    // become one line. The text ends with a comma because another member follows it in the body.
    const std::string two_lines =
        R"("detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"M1","quantity":2}]},)"
        R"({"goods_id":"A","price":60,"detail":[{"color_id":"RED","size_id":"M3","quantity":4}]}],)";
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto a = Post(k->add, R"({"fields":[],"data":{"warehouse_id":"W1","supplier_id":"V1",)"
                                    R"("balance_account_id":"现金","state":1,")" +
                                        std::string(k->money_key) + R"(":1.1,)" + two_lines +
                                        R"("bill_date":"2030-05-02"}})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        const std::string id(a.data().at("id").as_string());
        // The type text of an attachment differs by kind, so the row needs the right type as well
        // as the number to belong to this bill.
        Db().Exec("insert into BillAttachment(BillType,BillID,FileName) values(?,?,'a.jpg')",
                  std::string(k == &kReceipt ? "WReceipt" : "WPurchaseRtn"), id);
        // The blanks around the number are deliberate: the get finds the bill in spite of them.
        // The print handler does not, as the print test shows.
        const auto get = Post(k->get, R"({"id":"  )" + id + R"( ","extra":{"out_all":1}})");
        ASSERT_EQ(get.errcode(), 0) << get.body;
        SCOPED_TRACE(get.body);
        const auto& bill = get.data().as_object();
        // Checked before the at() calls below, so that a missing member fails with the reply in
        // the trace.
        ASSERT_TRUE(bill.contains("supplier_name") && bill.contains(k->money_key) &&
                    bill.contains("attachments"));
        EXPECT_EQ(bill.at("supplier_name").as_string(), "一号厂");
        EXPECT_EQ(bill.at("balance_account_name").as_string(), "现金");
        EXPECT_EQ(bill.at(k->money_key).to_number<double>(), 1.1);
        EXPECT_EQ(bill.at("state").as_int64(), 1);
        const auto& lines = bill.at("detail").as_array();
        ASSERT_EQ(lines.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // The unfolding procedure may also emit empty cells; the filled ones are the line's own.
            std::vector<std::string> filled;
            for (const auto& cell : cells_of(lines[i]))
                if (cell.at("quantity").to_number<double>() != 0)
                    filled.push_back(std::string(cell.at("size_name").as_string()));
            // Beside the cells this checks the order: the lines come back as they were sent, M1
            // first and M3 second.
            EXPECT_THAT(filled, ::testing::ElementsAre(i == 0 ? "M1" : "M3"))
                << zucommon::util::ToJson(lines[i]);
        }
        EXPECT_EQ(bill.at("attachments").as_array().size(), 1u);
        if (k == &kReceipt) {
            EXPECT_EQ(bill.at("bill_quantity").to_number<double>(), 6);
            // 2 * 50 + 4 * 60 = 340.
            EXPECT_EQ(bill.at("bill_amount").to_number<double>(), 340);
            // M3 is the third size of class C3; the last cell of the second line carries that
            // position.
            EXPECT_EQ(cells_of(lines[1]).back().at("size_ordidx").to_number<double>(), 3);
            EXPECT_EQ(zucommon::util::ToJson(bill.at("sizes")), R"([{"id":"C3","sizes":["M1","M2","M3"]}])");
            // The switch converts loosely: what reads as no flag asks for no totals.
            for (const char* out_all : {R"("true")", "true", "2", R"("abc")", "[1]", "{}", R"("")", "0"}) {
                const auto g = Post(k->get, R"({"id":")" + id + R"(","extra":{"out_all":)" + out_all + "}}");
                ASSERT_EQ(g.errcode(), 0) << out_all << ": " << g.body;
                // The texts are raw JSON, so R"("true")" is the quoted word and "true" the
                // boolean. These two and the number 2 switch the totals on; the other five leave
                // them out without an error.
                const bool asked = std::string_view(out_all) == R"("true")" ||
                                   std::string_view(out_all) == "true" || std::string_view(out_all) == "2";
                EXPECT_EQ(g.data().as_object().contains("bill_quantity"), asked) << out_all;
            }
        } else {
            // The return ignores out_all: the same request with the flag set gives neither sizes
            // nor totals.
            EXPECT_FALSE(bill.contains("sizes"));
            EXPECT_FALSE(bill.contains("bill_quantity"));
        }
        EXPECT_EQ(Post(k->get, R"({"id":"ZZ404"})").errmsg(), "单据信息不存在");
    }
    EXPECT_EQ(Post(kReceipt.get, R"({"id":"W0001"})").errmsg(), "单据信息不存在");
}

TEST_F(PurchaseBillsTsql, DeleteTakesLinesOwnRowAndAttachmentsAndRefusesUnknownNumbers) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // A second bill that has to survive. It is the reason why the counts after the delete are
        // 1 and not 0, and it would show a delete that takes the rows of other bills along.
        const std::string keep = Add(*k);
        const std::string id = Add(*k);
        ASSERT_FALSE(id.empty());
        Db().Exec("insert into BillAttachment(BillType,BillID,FileName) values(?,?,'a.jpg')",
                  std::string(k == &kReceipt ? "WReceipt" : "WPurchaseRtn"), id);
        const std::string before = Snapshot(*k);
        EXPECT_EQ(Post(k->del, R"({"id":"ZZ404"})").errmsg(), std::string(k->not_found) + "[ZZ404]不存在");
        EXPECT_EQ(Snapshot(*k), before);
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errcode(), 0);
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + k->table + Where(*k, id)), "0");
        // The line of the kept bill: kLines makes one goods line and one detail row per bill.
        EXPECT_EQ(Count(k->goods), "1");
        EXPECT_EQ(Count(k->detail), "1");
        EXPECT_EQ(Count(dbutil::FullTableName(k->own_table)), "1");
        EXPECT_EQ(Scalar("select count(*) from BillAttachment where BillID='" + id + "'"), "0");
    }
    // The kept receipt and W0001.
    EXPECT_EQ(Count("PuReceipt"), "2");  // the customer return stays
}

// A save that fails inside its transaction leaves no rows, and the pool keeps serving.
TEST_F(PurchaseBillsTsql, ASaveFailingHalfwayLeavesNothing) {
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The body sent below holds balance_account_id twice, once from Data and once with 300
        // characters. The test counts on the later one taking effect; if the first did, the save
        // would succeed.
        const std::string before = Snapshot(*k);
        // A balance account too long for the own row fails after header, lines and stock.
        const auto a = Post(k->add, Data(R"("state":1,")" + std::string(k->money_key) +
                                         R"(":5,"balance_account_id":")" + std::string(300, 'x') + R"(",)"));
        // Only the failure is checked, not its code or text. The snapshot then shows that the rows
        // written before the failing step, stock included, were rolled back.
        EXPECT_NE(a.errcode(), 0) << a.body;
        EXPECT_EQ(Snapshot(*k), before);
        // An ordinary save right after the failure would suffer if a connection had gone back to
        // the pool with its transaction still open.
        EXPECT_FALSE(Add(*k).empty());
    }
}

// The bodies are valid ones that succeed for U1, so the missing right is the only reason left for
// a refusal.
TEST_F(PurchaseBillsTsql, EachWriteNeedsItsRight) {
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    for (const Kind* k : kKinds) {
        SCOPED_TRACE(k->name);
        // The round before ended as U2, who could not make the bill for the second kind.
        LogIn("U1");
        const std::string id = Add(*k);
        const std::string before = Snapshot(*k);
        LogIn("U2");
        EXPECT_EQ(Post(k->add, Data()).errmsg(), "没有新增权限");
        EXPECT_EQ(Post(k->set, SetBody(id)).errmsg(), "没有修改权限");
        EXPECT_EQ(Post(k->del, R"({"id":")" + id + R"("})").errmsg(), "没有删除权限");
        EXPECT_EQ(Snapshot(*k), before);
    }
}

// The two lists: the supplier right, the amount right, the columns of first and further pages,
// the receipt's totals and order, and the filter keys the procedures do not take.
TEST_F(PurchaseBillsTsql, ListsPageTheBillsOfTheSuppliersTheUserMaySee) {
    // The order of the saves matters: the list shows the later bill first, so r2 is expected
    // before r1.
    const std::string r1 = Add(kReceipt, R"("state":1,"paid_money":120,"purchase_id":"P9",)");
    const std::string r2 = Add(kReceipt, R"("remark":"second",)");
    const std::string q1 = Add(kReturn, R"("remark":"back",)");
    ASSERT_FALSE(r1.empty() || r2.empty() || q1.empty());
    // Raises the amount of r1 to 9 * 100 = 900 while r2 stays at 9 * 50 = 450. The order by amount
    // thereby becomes the reverse of the usual one; with equal amounts the sort check would prove
    // nothing.
    Db().Exec("update PuReceiptGoods set UnitPrice=100 where PuReceiptID=?", r1);
    const auto list = [&](ReplyFunc handler, const std::string& body) {
        const auto a = Post(handler, body);
        EXPECT_EQ(a.errcode(), 0) << body << ": " << a.body;
        return a;
    };
    // Generic over the reply type; it keeps the order of the rows, which the checks below depend
    // on.
    const auto ids = [](const auto& reply) {
        std::vector<std::string> out;
        for (const auto& row : reply.data().as_array())
            out.push_back(std::string(row.at("id").as_string()));
        return out;
    };
    const auto fields = [](const zucommon::util::Json& columns) {
        std::vector<std::string> out;
        for (const auto& c : columns.as_array())
            out.push_back(std::string(c.at("field").as_string()));
        return out;
    };
    // No supplier right, no bill.
    EXPECT_EQ(list(PurchaseInboundList, "{}").extra().at("rptcount").as_int64(), 0);
    EXPECT_EQ(list(PurchaseOutboundReturnList, "{}").extra().at("rptcount").as_int64(), 0);
    // Being a superuser is not enough for the lists: U1 saw nothing until this row came in. 全部
    // opens the suppliers as a whole, while U2 further down gets V1 by its number.
    Db().Exec("insert into RightSupply(UserNo,Supply_No) values('U1',N'全部')");

    const auto receipts = list(PurchaseInboundList, "{}");
    SCOPED_TRACE(receipts.body);
    EXPECT_THAT(ids(receipts), ::testing::ElementsAre(r2, r1));
    const auto& extra = receipts.extra();
    EXPECT_THAT(fields(extra.at("columns")),
                ::testing::ElementsAre("code", "warehouse_name", "supplier_name", "state", "bill_date",
                                       "quantity", "amount", "created_at", "purchase_code", "cuser_code",
                                       "cuser_name", "remark"));
    EXPECT_EQ(zucommon::util::ToJson(extra.at("columns").as_array()[0]),
              R"({"field":"code","title":"单据编号","fixedWidth":120})");
    EXPECT_EQ(extra.at("total").at("quantity").as_int64(), 18);
    // 900 + 450, the two receipts after the price change.
    EXPECT_EQ(extra.at("total").at("amount").to_number<double>(), 1350);
    EXPECT_TRUE(extra.at("showSn").as_bool());
    EXPECT_TRUE(extra.at("sortByRemote").as_bool());
    EXPECT_TRUE(extra.at("sortedColumns").is_null());
    // Index 1 is r1, the older bill, because the later one comes first.
    const auto& row1 = receipts.data().as_array()[1].as_object();
    EXPECT_EQ(row1.at("paid_money").to_number<double>(), 120);
    EXPECT_EQ(row1.at("amount").to_number<double>(), 900);
    EXPECT_EQ(row1.at("purchase_code").as_string(), "P9");
    EXPECT_EQ(row1.at("supplier_name").is_null(), true);  // the supplier has no short name
    EXPECT_TRUE(row1.at("state_code").is_null());
    EXPECT_EQ(receipts.data().as_array()[0].at("state_text").as_string(), "草稿");

    // The largest amount first, echoed as sent; the return list keeps its order.
    const auto sorted =
        list(PurchaseInboundList, R"({"orderby":[{"field":"amount","name":"结算金额","order":-1}]})");
    EXPECT_THAT(ids(sorted), ::testing::ElementsAre(r1, r2));
    // The name travels with the sort key and comes back unchanged, although only field and order
    // say how to sort.
    EXPECT_EQ(zucommon::util::ToJson(sorted.extra().at("sortedColumns")),
              R"([{"field":"amount","name":"结算金额","order":-1}])");
    EXPECT_THAT(
        testsupport::ReadAllPages(
            [&](const std::string& body) { return Post(PurchaseInboundList, body).envelope; }, "{}", 1),
        ::testing::ElementsAre(r2, r1));
    // A further page is asked for with the rpttag of the first reply, which ties it to that
    // listing. The receipt list then leaves out the columns and the total.
    const auto next =
        list(PurchaseInboundList, R"({"rpttag":")" + std::string(receipts.extra().at("rpttag").as_string()) +
                                      R"(","offset":1,"limit":1})");
    EXPECT_EQ(zucommon::util::ToJson(next.extra()).find("columns"), std::string::npos) << next.body;
    EXPECT_FALSE(next.extra().contains("total"));

    // A whole filter and extra keys still list.
    for (const char* body : {R"({"one_filter":true})", R"({"extra":{"x":1}})"})
        EXPECT_EQ(list(PurchaseInboundList, body).extra().at("rptcount").as_int64(), 2) << body;
    // "P" is only part of P9, so the filter matches by part. r2 names no order and drops out.
    EXPECT_EQ(
        list(PurchaseInboundList, R"({"filter":{"purchase_code":"P"}})").extra().at("rptcount").as_int64(),
        1);
    EXPECT_EQ(Post(PurchaseInboundList, R"({"filter":{"date_type":"Today"}})").errmsg(),
              "无效的date_type参数");

    // The same sort and filter keys as for receipts, but here they have no effect: an order code
    // that fits no bill still lists q1, and no sortedColumns come back.
    const auto returns =
        list(PurchaseOutboundReturnList,
             R"({"orderby":[{"field":"amount","order":-1}],"filter":{"purchase_code":"ZZ"}})");
    EXPECT_THAT(ids(returns), ::testing::ElementsAre(q1));
    EXPECT_EQ(returns.extra().at("columns").as_array().size(), 12u);
    EXPECT_FALSE(returns.extra().contains("sortedColumns"));
    EXPECT_FALSE(returns.extra().contains("total"));
    EXPECT_EQ(returns.data().as_array()[0].at("remark").as_string(), "back");
    EXPECT_EQ(returns.data().as_array()[0].at("quantity").to_number<double>(), 9);
    const auto further =
        list(PurchaseOutboundReturnList,
             R"({"rpttag":")" + std::string(returns.extra().at("rpttag").as_string()) + R"(","offset":1})");
    // The return list keeps the columns key on a further page and sets it to null, where the
    // receipt list drops the key.
    EXPECT_TRUE(further.extra().at("columns").is_null()) << further.body;

    // Without the amount grant: eleven columns, no money in rows or totals, not even when named.
    Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U2','Clerk',0)");
    Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U2',0)");
    Db().Exec("insert into RightSupply(UserNo,Supply_No) values('U2','V1')");
    LogIn("U2");
    const auto clerk = list(PurchaseInboundList, "{}");
    EXPECT_EQ(clerk.extra().at("columns").as_array().size(), 11u);
    // Compared as the whole text, so an amount of 0 or null left in the total would fail as well.
    EXPECT_EQ(zucommon::util::ToJson(clerk.extra().at("total")), R"({"quantity":18})");
    for (const auto& row : clerk.data().as_array()) {
        EXPECT_FALSE(row.as_object().contains("amount"));
        EXPECT_FALSE(row.as_object().contains("paid_money"));
    }
    // Naming the column does not get around the missing grant: amount is dropped from the answer
    // without an error.
    const auto named = list(PurchaseInboundList, R"({"outfields":["code","amount"]})");
    EXPECT_THAT(fields(named.extra().at("columns")), ::testing::ElementsAre("code"));
    EXPECT_EQ(list(PurchaseOutboundReturnList, "{}").extra().at("columns").as_array().size(), 11u);
}

// Each filter of both lists narrows it by its own column: one draft of each kind (warehouse W1,
// supplier V1, goods A of manufacturer M1, by U1, dated 2030-05-02), asked with a value that matches
// it and one that does not.
TEST_F(PurchaseBillsTsql, EachFilterNarrowsItsList) {
    // The lists show nothing without a supplier right, so without this row the cases that expect 0
    // would pass for the wrong reason.
    Db().Exec("insert into RightSupply(UserNo,Supply_No) values('U1',N'全部')");
    Db().Exec("update Goods set manufacturer = 'M1'");
    // filter is the inside of the filter object, without its braces; rows is the expected
    // rptcount.
    struct Case {
        const char* filter;
        int64_t rows;
    };
    // The cases come as matching and non-matching values. A filter that is ignored fails on its 0
    // row, one that matches nothing fails on its 1 row. The creation time is the moment of the
    // run, so the years 2000 and 2999 stand clear on either side of it.
    const Case cases[] = {
        {R"("warehouse_id":"W1")", 1},
        {R"("warehouse_id":"W2")", 0},
        {R"("supplier_id":"V1")", 1},
        {R"("supplier_id":"V2")", 0},
        {R"("keywords":"V1")", 1},
        {R"("keywords":"V2")", 0},
        {R"("cuser_id":"U1")", 1},
        {R"("cuser_id":"U2")", 0},
        {R"("manufacturer_id":"M1")", 1},
        {R"("manufacturer_id":"M2")", 0},
        {R"("goods_id":"A")", 1},
        {R"("goods_id":"B")", 0},
        {R"("goods_code":"A")", 1},
        {R"("goods_code":"Z")", 0},
        {R"("state":0)", 1},
        {R"("state":1)", 0},
        {R"("created_begin":"2000-01-01")", 1},
        {R"("created_begin":"2999-01-01")", 0},
        {R"("created_end":"2999-01-01")", 1},
        {R"("created_end":"2000-01-01")", 0},
        // The bill days come from the period (a range the client sends for them is replaced).
        {R"("date_type":"custom","begin_date":"2030-05-02","end_date":"2030-05-02")", 1},
        {R"("date_type":"custom","begin_date":"2030-05-03","end_date":"2030-05-09")", 0},
        {R"("date_type":"custom","begin_date":"2030-04-01","end_date":"2030-05-01")", 0},
    };
    // The names must equal Kind::name, because they look up the bill numbers in ids. A name that
    // does not match would insert an empty number, and substr(1) on it throws.
    const std::pair<ReplyFunc, const char*> lists[] = {
        {PurchaseInboundList, "purchase_inbound"}, {PurchaseOutboundReturnList, "purchase_outbound_return"}};
    std::map<std::string, std::string> ids;
    for (const Kind* k : kKinds)
        ids[k->name] = Add(*k, R"("purchase_id":"P9",)");
    // Gives -1 after a failed reply, which equals none of the expected counts, so the table goes
    // on with its next case instead of reading an extra that may not be there.
    const auto rows = [](ReplyFunc list, const std::string& filter) {
        const auto reply = Post(list, R"({"limit":-1,"filter":{)" + filter + "}}");
        EXPECT_EQ(reply.errcode(), 0) << reply.body;
        return reply.errcode() == 0 ? reply.extra().at("rptcount").as_int64() : int64_t{-1};
    };
    for (const auto& [list, name] : lists) {
        for (const Case& c : cases)
            EXPECT_EQ(rows(list, c.filter), c.rows) << name << " " << c.filter;
        // Without its first letter the number still finds the bill, so the code is matched by
        // part.
        EXPECT_EQ(rows(list, R"("code":")" + ids[name].substr(1) + R"(")"), 1) << name;
        // One digit too many is contained in no number, so nothing is found.
        EXPECT_EQ(rows(list, R"("code":")" + ids[name] + R"(9")"), 0) << name;
    }
    // Asked of the receipt list only; the return list does not narrow by this key.
    EXPECT_EQ(rows(PurchaseInboundList, R"("purchase_code":"P9")"), 1);
    EXPECT_EQ(rows(PurchaseInboundList, R"("purchase_code":"P8")"), 0);
}

// The print document: the layouts of the print types, the label printer's refusal, the number
// exactly as stored, and the debt in decimal arithmetic.
TEST_F(PurchaseBillsTsql, PrintDataLaysTheLinesOutByPrintType) {
    // A second size class with five sizes beside the three of C3, so that the layouts have to deal
    // with lines of unequal length.
    for (int k = 1; k <= 5; ++k)
        Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C5',?,?)",
                  "L" + std::to_string(k), "S" + std::to_string(k));
    Db().Exec("insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice) values('B',N'裤子','C5',10)");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('B','RED')");
    Db().Exec("update Goods set HelpRemember='CS' where Goods_No='A'");
    // The amount is 1 * 1.1 + 2 * 0 = 1.1. With 0.2 paid the debt is 0.9, while in binary doubles
    // 1.1 - 0.2 gives 0.9000000000000001; the expected texts below would show that.
    const std::string lines =
        R"("detail":[{"goods_id":"A","price":1.1,"detail":[{"color_id":"RED","size_id":"M1","quantity":1}]},)"
        R"({"goods_id":"B","price":0,"detail":[{"color_id":"RED","size_id":"L5","quantity":2}]}],)";
    std::string ids[2];
    for (const Kind* k : kKinds) {
        // Inside the raw string the \n of the remark is a JSON escape, so a real line break is
        // stored. The print data shows it as a blank: "a b".
        const auto a =
            Post(k->add, R"({"fields":[],"data":{"warehouse_id":"W1","supplier_id":"V1","state":1,)"
                         R"("balance_account_id":"现金","bill_date":"2030-05-02",")" +
                             std::string(k->money_key) + R"(":0.2,)" + lines + R"("remark":"a\nb"}})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        ids[k == &kReceipt ? 0 : 1] = std::string(a.data().at("id").as_string());
    }
    testsupport::TempFolder folder;
    for (const char* kind : {"purchase_inbound", "purchase_outbound_return"}) {
        folder.Write(std::string("templates/vantoq/") + kind + ".print_data-4.json",
                     R"({"form":"-4","amount":"{{.bill_amount}}","groups":{{.group_count}}})");
        // One template body for four layouts, with form telling which file was used. sizes prints
        // the length of each size list. The hr part first asks whether detail holds lists of lines
        // or the lines themselves, since the layouts differ in that.
        for (const char* form : {"", "-1", "-2", "-3"})
            folder.Write(
                std::string("templates/vantoq/") + kind + ".print_data" + form + ".json",
                std::string(R"({"form":")") + form +
                    R"(","amount":"{{.bill_amount}}","debt":{{.bill_debt}},"q":{{.bill_quantity}},)"
                    R"("n":{{.__detail_length}},"remark":"{{.remark}}",)"
                    R"("sizes":[{{range $i, $l := .sizes}}{{if $i}},{{end}}{{len $l}}{{end}}],)"
                    R"("hr":"{{with .detail}}{{with index . 0}}{{if eq (printf "%T" .) "[]interface {}"}})"
                    R"({{(index . 0).helpremember}}{{else}}{{.helpremember}}{{end}}{{end}}{{end}}"})");
    }
    // The templates are found relative to the working folder. Declared after folder, so it is
    // destroyed first and the process has left the folder before folder itself goes.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // Returns the document as JSON or, for a refusal, the message, so both outcomes can be
    // compared as one text. The extra members bring their own leading comma.
    const auto print = [&](ReplyFunc handler, const std::string& id, const std::string& extra) {
        const auto reply = Post(handler, R"({"id":")" + id + R"(")" + extra + "}");
        return reply.errcode() == 0 ? zucommon::util::ToJson(reply.data()) : reply.errmsg();
    };
    const std::string receipt = ids[0], back = ids[1];
    // The label printer is accepted for this type. The receipt's lines carry no helpremember,
    // which the template renders as <no value>, while the return shows the CS of goods A.
    EXPECT_EQ(
        print(PurchaseInboundPrintData, receipt, R"(,"print_type":1,"printer_cmd":"tsc")"),
        R"({"amount":"1.1","debt":0.9,"form":"-1","hr":"\u003cno value\u003e","n":2,"q":3,"remark":"a b","sizes":[]})");
    EXPECT_EQ(print(PurchaseOutboundReturnPrintData, back, R"(,"print_type":2)"),
              R"({"amount":"1.1","debt":0.9,"form":"-2","hr":"CS","n":2,"q":3,"remark":"a b","sizes":[]})");
    // Size columns: both classes padded to the five sizes of the longer.
    EXPECT_EQ(
        print(PurchaseInboundPrintData, receipt, R"(,"print_type":3)"),
        R"({"amount":"1.1","debt":0.9,"form":"-3","hr":"\u003cno value\u003e","n":2,"q":3,"remark":"a b","sizes":[5,5]})");
    // One cell per size of each line's size class.
    EXPECT_EQ(print(PurchaseOutboundReturnPrintData, back, R"(,"print_type":7)"),
              R"({"amount":"1.1","debt":0.9,"form":"","hr":"CS","n":8,"q":3,"remark":"a b","sizes":[]})");
    // Goods A and goods B belong to different size classes, which gives two groups.
    EXPECT_EQ(print(PurchaseInboundPrintData, receipt, R"(,"print_type":4)"),
              R"({"amount":"1.1","form":"-4","groups":2})");
    // The printer alone is no reason to refuse, as type 1 above passed with it; only together with
    // these types is it turned down.
    for (const char* type : {"3", "4"})
        EXPECT_EQ(print(PurchaseInboundPrintData, receipt,
                        std::string(R"(,"printer_cmd":"tsc","print_type":)") + type),
                  "标签打印机还未适配尺码横排打印");
    // SQL Server ignores trailing blanks when it compares with =, so this result needs a stricter
    // comparison than a plain one in the query.
    EXPECT_EQ(print(PurchaseInboundPrintData, receipt + " ", ""), "单据信息不存在");
    EXPECT_EQ(print(PurchaseInboundPrintData, "W0001", ""), "单据信息不存在");  // a customer return
    // The number exists, but as a receipt: each handler finds only bills of its own kind.
    EXPECT_EQ(print(PurchaseOutboundReturnPrintData, receipt, ""), "单据信息不存在");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

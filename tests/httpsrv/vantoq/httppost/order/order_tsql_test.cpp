// Sales orders on the T-SQL engine with the stand-in ERP and the installer's objects: the order
// endpoints and the operations on an audited order, through the handler adapter with a real
// session store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/order/post_order.h"
#include "httpsrv/vantoq/httppost/order/post_saleorder.h"
#include "httpsrv/vantoq/httppost/order/post_saleorder_op.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::order {
namespace {

namespace dbutil = ::common::dbutil;
using testing::ElementsAre;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Posts JSON to the sales order and sales order operation handlers as a logged-in user, then
// checks the reply and reads the tables with SQL to see what was stored. The fixture empties and
// reseeds a small ERP before each test, and its helpers chain the usual path: add an order, audit
// it, ask for its open quantities, make follow-up bills. Audit comes before finishing and before
// the open quantities, so those tests start from an audited order. Two derived fixtures reuse the
// seed: one inserts orders directly to test the list, the other alters the accounting table. The
// database and the overrides for ERP version and current day are the state tests share, and they
// are reset around each test.
class OrderTsql : public testsupport::HandlerTsqlTest {
protected:
    // The base class has to run first because seeding needs its connection. A skip or fatal
    // failure inside the base SetUp returns from that function alone, so the state is tested again
    // here; without the early return the seeding would run against a database that was never
    // prepared.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dbutil::SetErpVersionForTest(std::nullopt);
        Reset();
    }
    // googletest runs TearDown even when an ASSERT has ended the test body early, so a forced ERP
    // version or a fixed current day cannot leak into the next test. Both are cleared before the
    // base class takes its own state down.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        zucommon::util::SetLocalTodayForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    // A small ERP: one size class of three sizes, goods A (tag price 100, price type 吊牌价2: 200)
    // and B (50), two colours, a wholesale customer, two shops, a warehouse; U1 an administrator
    // who may see every customer, U2 a user without rights.
    void Reset() {
        // Several tests count whole tables without a filter, for example expecting 0 rows in
        // SysLog or exactly one posted ShopTin, so rows left from before would break them. A test
        // that counts rows in another table needs that table added here. The brackets around Right
        // are required because RIGHT is a T-SQL keyword.
        for (const char* table :
             {"DictSize", "Goods", "GoodsColor", "DictColor", "Customer", "Warehouse", "Orders", "OrderGoods",
              "OrderDetail", "Sorting", "SortingGoods", "SortingDetail", "Delivery", "DeliveryGoods",
              "DeliveryDetail", "Renotice", "RenoticeGoods", "RenoticeDetail", "PuReceipt", "PuReceiptGoods",
              "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail", "ShopApplyout", "ShopApplyoutGoods",
              "ShopApplyoutDetail", "ShopTout", "ShopToutGoods", "ShopToutDetail", "ShopTin", "ShopTinGoods",
              "ShopTinDetail", "ShopTinSSGoods", "ShopTinSSDetail", "CStock", "CStockDetail", "Stock",
              "StockDetail", "Accounting", "AccountingList", "SysLog", "LogData", "[Right]", "RightCust",
              "ValidateSetting", "options"})
            Db().Exec(std::string("delete from dbo.") + table);
        Db().Exec("delete from vantoq.ztuser");
        Db().Exec("delete from vantoq.rpttable");
        // Size k gets the k-th letter, the k-th size column and display index k: S is kept in S1,
        // M in S2, L in S3. Tests that write size rows by hand or read CStockDetail rely on this
        // mapping, and the index comes back as size_ordidx in the order reply.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName,DisplayIndex) values('C3',?,?,?)",
                      std::string(1, "SML"[k - 1]), dbutil::SizeField(k), k);
        // These prices are the base of the discounts checked later. A line of A at 80 gives 80 /
        // 100 = 0.8 for a customer without a price type, while A at 90 gives 90 / 200 = 0.45 for
        // one on 吊牌价2.
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice,DpPrice2) values('A',N'衬衫','C3',100,200),"
            "('B',N'长裤','C3',50,80)");
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红'),('BLU',N'蓝')");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED'),('A','BLU'),('B','RED')");
        // C1 and S1 have no price type, so their discounts are taken from UnitPrice; S2 is on 吊牌价2
        // and takes them from DpPrice2. The shops are rows of Customer just as the wholesale
        // customer is, which is why a transfer can name C1 as one of its two ends.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,BalancePriceType) values('C1',N'一号客户',N'一号',"
            "null),('S1',N'一店',N'一店',null),('S2',N'二店',N'二店',N'吊牌价2')");
        Db().Exec("insert into Warehouse(Warehouse_No) values('W1')");
        Db().Exec("insert into [Right](UserNo,UserName) values('U1',N'安娜'),('U2',N'鲍勃'),('U3',N'陈')");
        // U3 is neither administrator nor unrestricted: position 1 limits the order list to the
        // orders U3 entered. The list tests change position and superior_id on these rows.
        Db().Exec("insert into vantoq.ztuser(id,isadmin,position) values('U1',1,0),('U2',0,0),('U3',0,1)");
        // The value 全部 gives U1 the whole customer range, U3 may see C1 alone, and U2 has no row
        // and therefore gets an empty order list.
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部'),('U3','C1')");
    }

    // Takes a user number where the base method takes a session, and logs that user in anew for
    // each request. The qualified call is needed: this method hides the base one, so an
    // unqualified call would come back here with the session taken for a user number and recurse
    // without end.
    JsonObject Post(ReplyFunc handler, const std::string& body, const std::string& user = "U1") {
        return HandlerTsqlTest::Post(handler, body, LogIn(user)).envelope;
    }
    // Gives integers and doubles the same text, so 80 and 80.0 both become "80" and a test need
    // not know which kind the reply used. The %g format keeps six significant digits, enough for
    // the small prices and quantities here. A value that is not a number throws.
    static std::string Num(const zucommon::util::Json& v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v.to_number<double>());
        return buf;
    }
    static int64_t Code(const JsonObject& reply) { return reply.at("errcode").as_int64(); }
    // A reply without a text message gives an empty string instead of throwing, so a request that
    // unexpectedly succeeds shows up as a failed comparison with the expected refusal.
    static std::string Msg(const JsonObject& reply) {
        const auto* m = reply.if_contains("errmsg");
        return m && m->is_string() ? std::string(m->as_string()) : std::string();
    }
    // A query without a value reads as "<null>", which keeps it apart from a stored empty string
    // in the comparisons.
    std::string Scalar(const std::string& sql, std::vector<dbutil::Value> args = {}) {
        return Db().QueryScalar(sql, std::move(args)).value_or("<null>");
    }

    // An order of C1: A at 80 (RED S 2, M 3; BLU L 1), A at 90 (RED S 4), B at 0 (RED M 5).
    std::string AddOrder(const std::string& extra_data = "") {
        // The extra text is spliced into the JSON ahead of the lines, so it must be whole members
        // ending in a comma, such as "remark":"r1", with that comma included. The order totals 2 +
        // 3 + 1 + 4 + 5 = 15 pieces and 6 x 80 + 4 x 90 + 5 x 0 = 840. A appears at two prices on
        // purpose: the tests use it to see that lines of one goods number are kept apart by price.
        const auto reply = Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1",)" + extra_data + R"("detail":[
            {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":2},
                                                 {"color_id":"RED","size_id":"M","quantity":3},
                                                 {"color_id":"BLU","size_id":"L","quantity":1}]},
            {"goods_id":"A","price":90,"detail":[{"color_id":"RED","size_id":"S","quantity":4}]},
            {"goods_id":"B","price":0,"detail":[{"color_id":"RED","size_id":"M","quantity":5}]}]}})");
        // EXPECT is used because googletest's ASSERT macros return without a value and do not
        // compile in a function that returns a string. After a refused save, the lookup of "data"
        // below throws if the reply has none, which ends the test.
        EXPECT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
        return std::string(reply.at("data").at("id").as_string());
    }
    // The operation endpoints answer 单据未审核 for a draft, so tests of open quantities and follow-up
    // bills start here. State 1 is the audit request.
    std::string AuditedOrder(const std::string& extra_data = "") {
        const std::string id = AddOrder(extra_data);
        const auto reply = Post(OrderState, R"({"id":")" + id + R"(","state":1})");
        EXPECT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
        return id;
    }

    // The open quantities as "goods@price color size=qty" texts, in reply order.
    std::vector<std::string> Open(const std::string& id, const std::string& mode) {
        // A refused request fails the check and returns an empty list. A test that expects no open
        // quantities therefore still fails on a refusal and cannot mistake it for an empty answer.
        const auto reply = Post(SaleorderOpGet, R"({"id":")" + id + R"(","opmode":")" + mode + R"("})");
        EXPECT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
        std::vector<std::string> out;
        if (Code(reply) != 0) return out;
        // The reply nests colour and size cells inside goods lines; the loops flatten them to one
        // text per cell. Keeping the price in the text tells the two lines of A apart: RED S
        // appears as both "A@80 RED S=2" and "A@90 RED S=4".
        for (const auto& g : reply.at("data").at("detail").as_array()) {
            const auto& row = g.as_object();
            for (const auto& c : row.at("detail").as_array()) {
                const auto& cell = c.as_object();
                out.push_back(std::string(row.at("id").as_string()) + "@" + Num(row.at("price")) + " " +
                              std::string(cell.at("color_id").as_string()) + " " +
                              std::string(cell.at("size_id").as_string()) + "=" + Num(cell.at("avlqty")));
            }
        }
        return out;
    }
    // The place is a warehouse number for fromWare and backWare and a shop number for fromShop and
    // backShop. The detail goes in as raw JSON, so a test can also send something that is not a
    // list and see how the endpoint answers.
    JsonObject OpAdd(const std::string& id, const std::string& mode, const std::string& place,
                     const std::string& detail) {
        return Post(SaleorderOpAdd, R"({"order_id":")" + id + R"(","opmode":")" + mode + R"(","io_item_id":")" +
                                        place + R"(","detail":)" + detail + "}");
    }
};

// Two equal lines of one piece each, so a bill made from them must add them up to a quantity of 2.
// Price 80 matches the first line that AddOrder writes.
constexpr const char* kTwoOfA = R"([{"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1},
                                    {"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1}])";

TEST_F(OrderTsql, AddWithOnlyCustomerAndDetailWritesTheDefaultsAndDiscounts) {
    // Remark, order type and date are sent but not listed in fields, so they must have no effect.
    // The two lines of A at 80 have different sizes, and B has a price of 0.
    const auto reply = Post(OrderAdd, R"({"fields":["customer_id","detail"],"data":{"customer_id":"C1",
        "remark":"ignored","order_type":"期货","bill_date":"2020-01-01","detail":[
        {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":2}]},
        {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"M","quantity":3}]},
        {"goods_id":"B","price":0,"detail":[{"color_id":"RED","size_id":"L","quantity":1}]}]}})");
    ASSERT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
    const std::string id(reply.at("data").at("id").as_string());
    EXPECT_EQ(reply.at("data").at("code").as_string(), id);
    EXPECT_EQ(id.substr(0, 1), "O");
    // The isnull(...,'?') markers separate null from empty text: a null remark would read "?", so
    // the empty results expected below show that empty strings were written.
    const auto head = Db().Query(
        "select convert(char(10),Order_Date,120) d, [Type] t, isnull(Remark,'?') r, isnull([Mode],'?') m, "
        "isnull(Saleman,'?') s, Operator o, cast(isnull(Posted,0) as int) p from Orders where OrderID=?",
        id);
    ASSERT_EQ(head.size(), 1u);
    // The sent date of 2020-01-01 was not listed, so the order takes the current day, read here
    // from the database clock.
    EXPECT_EQ(head[0].Text("d"), Scalar("select convert(char(10),getdate(),120)"));
    EXPECT_EQ(head[0].Text("t"), "补货");
    EXPECT_EQ(head[0].Text("r"), "");
    EXPECT_EQ(head[0].Text("m"), "");
    EXPECT_EQ(head[0].Text("s"), "");
    EXPECT_EQ(head[0].Text("o"), "U1");
    EXPECT_EQ(head[0].Text("p"), "0");
    // Two lines of one goods and price become one row; the discount is price / tag price.
    const auto goods = Db().Query(
        "select OrderGoodsID k, Goods_No g, Quantity q, Discount d from OrderGoods where OrderID=? order by 1", id);
    // Sorting by key puts A's merged row first. Its quantity is 2 + 3 = 5 and its key is the order
    // number followed by a five-digit line number counted from 00001.
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(goods[0].Text("k"), id + "00001");
    EXPECT_EQ(goods[0].Text("q"), "5");
    EXPECT_EQ(goods[0].Text("d"), "0.8000");
    EXPECT_EQ(goods[1].Text("d"), "0.0000");

    // A customer on a tag-price type: 160 / 200.
    Db().Exec("update Customer set BalancePriceType=N'吊牌价2' where Customer_ID='C1'");
    const auto typed = Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1","order_type":"期货","detail":[
        {"goods_id":"A","price":160,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})");
    ASSERT_EQ(Code(typed), 0);
    const std::string typed_id(typed.at("data").at("id").as_string());
    EXPECT_EQ(Scalar("select Discount from OrderGoods where OrderID=?", {typed_id}), "0.8000");
    // Here fields is empty, which selects whatever keys were sent, so 期货 is stored. In the first
    // order the same value was dropped because fields named other keys.
    EXPECT_EQ(Scalar("select [Type] from Orders where OrderID=?", {typed_id}), "期货");
}

TEST_F(OrderTsql, SaveRefusals) {
    // The cases cover a missing customer, an empty line list, lines that are not a list (answered
    // like an empty one), an unknown customer, and a size outside the goods' size class: A belongs
    // to C3, which has S, M and L but no XXL.
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {R"({"fields":[],"data":{"detail":[{"goods_id":"A"}]}})", "客户不能为空"},
        {R"({"fields":[],"data":{"customer_id":"C1","detail":[]}})", "明细不能为空"},
        {R"({"fields":[],"data":{"customer_id":"C1","detail":"x"}})", "明细不能为空"},
        {R"({"fields":[],"data":{"customer_id":"NOPE","detail":[
            {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})",
         "客户[NOPE]不存在"},
        {R"({"fields":[],"data":{"customer_id":"C1","detail":[
            {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"XXL","quantity":1}]}]}})",
         "货品[A]的尺码组没有尺码[XXL]"},
    };
    for (const Case& c : cases) {
        const auto reply = Post(OrderAdd, c.body);
        EXPECT_EQ(Code(reply), 500) << c.body;
        EXPECT_EQ(Msg(reply), c.message) << c.body;
    }
    // Counted after all the refusals together, so a header or goods line left by any one of them
    // would show.
    EXPECT_EQ(Scalar("select count(*) from Orders"), "0");
    EXPECT_EQ(Scalar("select count(*) from OrderGoods"), "0");

    // No chosen key: success without data, nothing written.
    EXPECT_EQ(zucommon::util::ToJson(Post(OrderAdd, R"({"fields":["other"],"data":{"customer_id":"C1"}})")),
              R"({"errcode":0})");
    // A body without fields is answered with 400, unlike the 500 of a refused order, whereas a
    // fields list that names no known key simply does nothing.
    EXPECT_EQ(Post(OrderAdd, R"({"data":{}})").at("errcode").as_int64(), 400);

    // Required fields: "SaleMan" is enforced, a rule of another spelling or field is not.
    const char* body = R"({"fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})";
    Db().Exec(
        "insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','saleman',1,"
        "N'小写'),('ReNewOrder','Customer_ID',1,N'客户')");
    EXPECT_EQ(Code(Post(OrderAdd, body)), 0);
    // The Customer_ID rule stays in the table for the next save, which shows that the refusal
    // there comes from the SaleMan rule added next.
    Db().Exec("delete from ValidateSetting where FieldName='saleman'");
    // The body sends no salesman, so this rule meets an empty value, and the rule's own Message
    // becomes the error text.
    Db().Exec(
        "insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','SaleMan',1,"
        "N'请选择销售员')");
    EXPECT_EQ(Msg(Post(OrderAdd, body)), "请选择销售员");

    // Rights: U2 holds none.
    EXPECT_EQ(Msg(Post(OrderAdd, body, "U2")), "没有新增权限");
}

// Every key but the lines is read as text: a number is its decimal text, a value without text (a
// list, an object) counts as empty, on add and on set alike. An empty customer is refused as a
// missing one, an empty type is the default type, and a required-field rule meets the empty value.
TEST_F(OrderTsql, KeysWithoutTextCountAsEmpty) {
    const std::string lines =
        R"("detail":[{"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}])";
    // Joins the four optional columns into one text. The markers tell null from empty; the type
    // has no marker, as a null there makes the whole concatenation null and the comparison fails
    // anyway.
    const auto head = [&](const std::string& id) {
        return Scalar(
            "select isnull(Remark,'?')+'|'+isnull(Saleman,'?')+'|'+[Type]+'|'+isnull([Mode],'?') "
            "from Orders where OrderID=?",
            {id});
    };
    // Each optional key starts with a value, so the first set in the loop has something to clear.
    // Later rounds of the loop start from the cleared order.
    const std::string id =
        AddOrder(R"("remark":"r","salesman_id":"S9","order_type":"期货","order_mode":"M",)");
    EXPECT_EQ(head(id), "r|S9|期货|M");
    // Empty and filled containers are both tried: the text inside ["r"] must not be picked out as
    // the remark. Each value goes through add, through set, and then in the place of the customer
    // number.
    for (const std::string value : {"[1]", "{}", R"(["r"])", R"({"a":1})"}) {
        const std::string keys = R"("remark":)" + value + R"(,"salesman_id":)" + value + R"(,"order_type":)" +
                                 value + R"(,"order_mode":)" + value + ",";
        const auto added =
            Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1",)" + keys + lines + "}}");
        ASSERT_EQ(Code(added), 0) << value << ": " << zucommon::util::ToJson(added);
        EXPECT_EQ(head(std::string(added.at("data").at("id").as_string())), "||补货|") << value;
        const auto set = Post(OrderSet, R"({"id":")" + id + R"(","fields":[],"data":{"customer_id":"C1",)" +
                                            keys + lines + "}}");
        ASSERT_EQ(Code(set), 0) << value << ": " << zucommon::util::ToJson(set);
        EXPECT_EQ(head(id), "||补货|") << value;
        const auto no_customer =
            Post(OrderAdd, R"({"fields":[],"data":{"customer_id":)" + value + "," + lines + "}}");
        EXPECT_EQ(Code(no_customer), 500) << value;
        EXPECT_EQ(Msg(no_customer), "客户不能为空") << value;
    }
    const auto numbers = Post(OrderSet, R"({"id":")" + id +
                                            R"(","fields":[],"data":{"customer_id":"C1","remark":12.5,)"
                                            R"("salesman_id":7,"order_type":2024,"order_mode":0,)" +
                                            lines + "}}");
    ASSERT_EQ(Code(numbers), 0) << zucommon::util::ToJson(numbers);
    // A number keeps its text: the mode 0 is stored as "0" and is not treated as empty, and 2024
    // is accepted as an order type.
    EXPECT_EQ(head(id), "12.5|7|2024|0");
    // The remark sent next is [1]. It counts as empty before the rules are applied, so the rule
    // refuses it as it would a remark left out.
    Db().Exec(
        "insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','Remark',1,"
        "N'请填写备注')");
    EXPECT_EQ(Msg(Post(OrderAdd, R"({"fields":[],"data":{"customer_id":"C1","remark":[1],)" + lines + "}}")),
              "请填写备注");
}

// A save that fails after its header and a goods line are written (a size row the table refuses)
// leaves nothing behind, and the next save on the pool goes through.
TEST_F(OrderTsql, ASaveThatFailsHalfwayLeavesNoRows) {
    const std::string heads = Scalar("select count(*) from Orders"),
                      goods = Scalar("select count(*) from OrderGoods");
    // The test sends 500 pieces of size S, which go to column S1 and break the limit of 100.
    // OrderDetail is the table refused, so the failure comes after the header and the goods line
    // have been written, which is the point where a missing rollback would leave rows.
    Db().Exec(
        "alter table OrderDetail add constraint ck_test_qty check "
        "(isnull(S1,0) < 100 and isnull(S2,0) < 100 and isnull(S3,0) < 100 and isnull(S4,0) < 100)");
    const std::string body = R"({"fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"A","price":80,"detail":[{"color_id":"RED","size_id":"S","quantity":500}]}]}})";
    const auto failed = Post(OrderAdd, body);
    // Dropped before anything is checked, so no failed check can leave the constraint on the
    // table, and the repeated save at the end needs it gone.
    Db().Exec("alter table OrderDetail drop constraint ck_test_qty");
    EXPECT_NE(Code(failed), 0) << zucommon::util::ToJson(failed);
    EXPECT_EQ(Scalar("select count(*) from Orders"), heads);
    EXPECT_EQ(Scalar("select count(*) from OrderGoods"), goods);
    EXPECT_EQ(Scalar("select count(*) from OrderDetail"), "0");
    // Without the refusing table the same save goes through: it failed on the size row alone.
    EXPECT_EQ(Code(Post(OrderAdd, body)), 0);
}

TEST_F(OrderTsql, SetReplacesTheLinesUntilTheOrderIsAudited) {
    const std::string id = AddOrder(R"("remark":"r1",)");
    const auto set = Post(OrderSet, R"({"id":")" + id + R"(","fields":[],"data":{"customer_id":"C1",
        "detail":[{"goods_id":"B","price":25,"detail":[{"color_id":"RED","size_id":"L","quantity":7}]}]}})");
    ASSERT_EQ(Code(set), 0) << zucommon::util::ToJson(set);
    EXPECT_EQ(set.at("data").at("id").as_string(), id);
    const auto goods = Db().Query("select OrderGoodsID k, Goods_No g, Discount d from OrderGoods where OrderID=?", id);
    // The three goods lines written by AddOrder give way to the single line of the set, whose
    // numbering starts again at 00001. The discount is 25 / 50 = 0.5 from B's tag price.
    ASSERT_EQ(goods.size(), 1u);
    EXPECT_EQ(goods[0].Text("k"), id + "00001");
    EXPECT_EQ(goods[0].Text("d"), "0.5000");
    // Size rows carry no order number, but their OrderGoodsID begins with it, so a prefix match
    // finds those of the whole order, including any left from the replaced lines.
    EXPECT_EQ(Scalar("select count(*) from OrderDetail where OrderGoodsID like ?", {id + "%"}), "1");
    // A set without `fields` writes only what it was sent: the remark not sent stays.
    EXPECT_EQ(Scalar("select isnull(Remark,'') + '|' + Modi_Operator from Orders where OrderID=?", {id}), "r1|U1");

    // An unknown order is refused and gets no lines.
    const auto unknown = Post(OrderSet, R"({"id":"O-NONE","fields":[],"data":{"customer_id":"C1",
        "detail":[{"goods_id":"B","price":25,"detail":[{"color_id":"RED","size_id":"L","quantity":7}]}]}})");
    EXPECT_EQ(Msg(unknown), "单据信息不存在");
    // The set must stop when the header is not found; otherwise goods lines would be written under
    // an order number that does not exist.
    EXPECT_EQ(Scalar("select count(*) from OrderGoods where OrderID='O-NONE'"), "0");

    // Audited: refused before the required-field rules.
    Db().Exec("insert into ValidateSetting(ModuleID,FieldName,IsValidate,Message) values('ReNewOrder','Remark',1,"
              "N'备注必填')");
    ASSERT_EQ(Code(Post(OrderState, R"({"id":")" + id + R"(","state":1})")), 0);
    EXPECT_EQ(Msg(Post(OrderSet, R"({"id":")" + id + R"(","fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})")),
              "订货单已经审核过了，不能重复修改");
}

TEST_F(OrderTsql, GetKeepsEachLinesCellsAndSizes) {
    // With this setting the reply gives the customer's short name 一号 instead of the full 一号客户.
    Configure([](common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    const std::string id = AddOrder();
    // The number is sent with spaces on both sides and must still find the order. The totals are
    // asked for through extra.out_all.
    const auto reply = Post(OrderGet, R"({"id":"  )" + id + R"(  ","extra":{"out_all":true}})");
    ASSERT_EQ(Code(reply), 0) << zucommon::util::ToJson(reply);
    const auto& data = reply.at("data").as_object();
    EXPECT_EQ(data.at("customer_name").as_string(), "一号");
    EXPECT_EQ(data.at("order_type").as_string(), "补货");
    EXPECT_EQ(data.at("size_count").as_int64(), 3);
    // The totals cover the three goods lines: 2 + 3 + 1 + 4 + 5 = 15 pieces. B costs 0 and adds
    // pieces but no amount, so the amount is 480 + 360 = 840.
    EXPECT_EQ(data.at("bill_quantity").as_int64(), 15);
    EXPECT_EQ(data.at("bill_amount").to_number<double>(), 80 * 6 + 90 * 4);
    EXPECT_TRUE(data.at("extra_infos").as_array().empty());
    EXPECT_EQ(zucommon::util::ToJson(data.at("sizes")), R"([{"id":"C3","sizes":["S","M","L"]}])");
    // `out_all` converts loosely: a yes-like value asks for the totals, any other value does not.
    for (const char* out_all : {R"("1")", "2", R"("abc")", "[1]", "{}", R"("")"}) {
        const auto got = Post(OrderGet, R"({"id":")" + id + R"(","extra":{"out_all":)" + out_all + "}}");
        ASSERT_EQ(Code(got), 0) << out_all << ": " << zucommon::util::ToJson(got);
        const bool asked = std::string_view(out_all) == R"("1")" || std::string_view(out_all) == "2";
        EXPECT_EQ(got.at("data").as_object().contains("bill_quantity"), asked) << out_all;
    }

    // Two lines of A at other prices: each lists only its own cells.
    const auto& detail = data.at("detail").as_array();
    ASSERT_EQ(detail.size(), 3u);
    std::vector<std::string> cells;
    // Cells with a null or zero quantity are left out, so the expected texts name just what was
    // ordered. Each cell reads colour, size, quantity and, after "#", the display index of the
    // size: 红M=3#2 is three pieces of RED in the second size of the class.
    for (const auto& g : detail) {
        std::string line = std::string(g.at("id").as_string()) + "@" + zucommon::util::ToJson(g.at("price")) + ":";
        for (const auto& c : g.at("detail").as_array())
            if (!c.at("quantity").is_null() && c.at("quantity").as_int64() != 0)
                line += " " + std::string(c.at("color_name").as_string()) + std::string(c.at("size_id").as_string()) +
                        "=" + std::to_string(c.at("quantity").as_int64()) + "#" +
                        std::to_string(c.at("size_ordidx").as_int64());
        cells.push_back(line);
    }
    EXPECT_THAT(cells, ElementsAre("A@80: 红S=2#1 红M=3#2 蓝L=1#3", "A@90: 红S=4#1", "B@0: 红M=5#2"));
    EXPECT_EQ(detail[0].at("name").as_string(), "衬衫");
    EXPECT_EQ(detail[0].at("unit_price").to_number<double>(), 100);

    // Without extra the totals are absent from the reply altogether; they are not sent as zero.
    const auto plain = Post(OrderGet, R"({"id":")" + id + R"("})");
    EXPECT_FALSE(plain.at("data").as_object().contains("bill_quantity"));
    EXPECT_EQ(Msg(Post(OrderGet, R"({"id":"O-NONE"})")), "单据信息不存在");
}

TEST_F(OrderTsql, DeleteAuditAndFinish) {
    const std::string id = AddOrder();
    // The order is still a draft here. State 0 has a message of its own, 2 is an invalid value,
    // and finishing is refused until the order is audited.
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":")" + id + R"(","state":0})")), "未实现反审核功能");
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":")" + id + R"(","state":2})")), "无效的state参数");
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":"O-NONE","state":1})")), "单据信息不存在");
    EXPECT_EQ(Msg(Post(OrderFinish, R"({"id":")" + id + R"(","finish":true})")), "单据未审核");
    EXPECT_EQ(Msg(Post(OrderFinish, R"({"id":"O-NONE","finish":true})")), "单据信息不存在");

    ASSERT_EQ(Code(Post(OrderState, R"({"id":")" + id + R"(","state":1})")), 0);
    // Posted is cast to text before the user is appended, because T-SQL would otherwise try to
    // turn "U1" into a number for the addition. "1U1" means audited by U1.
    EXPECT_EQ(Scalar("select cast(cast(Posted as int) as varchar(5)) + PostUser from Orders where OrderID=?", {id}), "1U1");
    EXPECT_EQ(Msg(Post(OrderState, R"({"id":")" + id + R"(","state":1})")), "订货单已经审核过了，不能重复审核");
    EXPECT_EQ(Msg(Post(OrderDel, R"({"id":")" + id + R"("})")), "订货单已经审核过了，不能被删除");

    EXPECT_EQ(Code(Post(OrderFinish, R"({"id":")" + id + R"(","finish":true})")), 0);
    EXPECT_EQ(Scalar("select Flag from Orders where OrderID=?", {id}), "1");
    // A request without finish counts as finish false, so it takes back the finish made just
    // before and Flag returns to 0.
    EXPECT_EQ(Code(Post(OrderFinish, R"({"id":")" + id + R"("})")), 0);
    EXPECT_EQ(Scalar("select Flag from Orders where OrderID=?", {id}), "0");

    // Deleting an unaudited order takes its lines with it.
    const std::string other = AddOrder();
    ASSERT_EQ(Code(Post(OrderDel, R"({"id":")" + other + R"("})")), 0);
    EXPECT_EQ(Scalar("select count(*) from Orders where OrderID=?", {other}), "0");
    EXPECT_EQ(Scalar("select count(*) from OrderGoods where OrderID=?", {other}), "0");
    EXPECT_EQ(Scalar("select count(*) from OrderDetail where OrderGoodsID like ?", {other + "%"}), "0");
    // The second delete of the same order is answered like a delete of an unknown one.
    EXPECT_EQ(Msg(Post(OrderDel, R"({"id":")" + other + R"("})")), "单据信息不存在");
}

// A user without the module's rights is refused every operation of the order and of the sales
// order, and neither order nor its lines change.
TEST_F(OrderTsql, EachOperationNeedsItsRightOnEitherModule) {
    // Change, delete and audit are tried on the draft and finishing on the audited order, so each
    // request would be valid apart from the missing right and the refusal cannot come from the
    // order's state.
    const std::string draft = AddOrder();
    const std::string audited = AuditedOrder();
    // Condenses the stored orders into one text: headers, audited and finished, then goods lines
    // and size rows. With the two orders made above it begins "2|1|0/6/", since each order has
    // three goods lines. A set that went through would replace three lines by one and bring the 6
    // down to 4.
    const auto stored = [&] {
        return Scalar(
                   "select cast(count(*) as varchar(10)) + '|' + cast(sum(cast(isnull(Posted, 0) as int)) as "
                   "varchar(10)) + '|' + cast(sum(cast(isnull(Flag, 0) as int)) as varchar(10)) from "
                   "Orders") +
               "/" + Scalar("select count(*) from OrderGoods") + "/" +
               Scalar("select count(*) from OrderDetail");
    };
    const std::string before = stored();
    const std::string add = R"({"fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":1}]}]}})";
    const std::string set = R"({"id":")" + draft + R"(","fields":[],"data":{"customer_id":"C1","detail":[
        {"goods_id":"B","price":1,"detail":[{"color_id":"RED","size_id":"S","quantity":7}]}]}})";
    struct Case {
        ReplyFunc order, saleorder;
        std::string body;
        const char* message;
    } cases[] = {
        {OrderAdd, SaleorderAdd, add, "没有新增权限"},
        {OrderSet, SaleorderSet, set, "没有修改权限"},
        {OrderDel, SaleorderDel, R"({"id":")" + draft + R"("})", "没有删除权限"},
        {OrderState, SaleorderState, R"({"id":")" + draft + R"(","state":1})", "没有审核权限"},
        {OrderFinish, SaleorderFinish, R"({"id":")" + audited + R"(","finish":true})", "没有完成权限"},
        {OrderFinish, SaleorderFinish, R"({"id":")" + audited + R"(","finish":false})", "没有取消完成权限"},
    };
    // The order and the sales order handler get the same body and must give the same message. The
    // stored state is compared after each request, so a handler that writes first and refuses
    // later is caught. Finishing and taking a finish back need separate rights.
    for (const Case& c : cases) {
        for (ReplyFunc handler : {c.order, c.saleorder}) {
            EXPECT_EQ(Msg(Post(handler, c.body, "U2")), c.message) << c.body;
            EXPECT_EQ(stored(), before) << c.body;
        }
    }
}

TEST_F(OrderTsql, AuditOnOlderGenerationsKeepsTheDayOnly) {
    // The version has to be forced before the order is added and audited, as those two requests
    // write the dates read below.
    dbutil::SetErpVersionForTest("635");
    const std::string id = AuditedOrder();
    EXPECT_EQ(Scalar("select convert(char(8),PostedDate,108) + '|' + convert(char(8),Input_Date,108) from Orders "
                     "where OrderID=?",
                     {id}),
              "00:00:00|00:00:00");
    // The shop transfer-in keeps no staging lines there, and its stock comes from its own lines.
    ASSERT_EQ(Code(OpAdd(id, "backShop", "S2", kTwoOfA)), 0);
    EXPECT_EQ(Scalar("select count(*) from ShopTinSSGoods"), "0");
    // The two equal lines add up to 2 in the stock of S2. Nothing had been sent out for this
    // order, and the return is still accepted: the operation does not hold the request to the open
    // quantity.
    EXPECT_EQ(Scalar("select cast(sum(Quantity) as varchar(10)) from CStock where Customer_ID='S2'"), "2");
    EXPECT_EQ(Scalar("select count(*) from ShopTin where PostedTime is null and convert(char(8),PostedDate,108)="
                     "'00:00:00'"),
              "1");
    // On this ERP version the bills write no LogData row, while the test of follow-up bills finds
    // one for its distribution bill on the default version.
    EXPECT_EQ(Scalar("select count(*) from LogData"), "0");
}


TEST_F(OrderTsql, OpenQuantitiesForwardAndBackThroughFollowUpBills) {
    using testing::UnorderedElementsAre;
    // The draft shows the refusal; the rest of the test needs a second order that is audited.
    const std::string draft = AddOrder();
    EXPECT_EQ(Msg(Post(SaleorderOpGet, R"({"id":")" + draft + R"(","opmode":"fromWare"})")), "单据未审核");
    EXPECT_EQ(Msg(Post(SaleorderOpGet, R"({"id":"O-NONE","opmode":"fromWare"})")), "单据不存在");

    const std::string id = AuditedOrder();
    EXPECT_THAT(Open(id, "fromWare"), UnorderedElementsAre("A@80 RED S=2", "A@80 RED M=3", "A@80 BLU L=1",
                                                           "A@90 RED S=4", "B@0 RED M=5"));
    // Nothing went out yet: nothing can come back, whatever was ordered.
    EXPECT_TRUE(Open(id, "backShop").empty());

    // A distribution bill from W1: its lines take the order's prices (B's 99 becomes 0).
    const auto ware = OpAdd(id, "fromWare", "W1", R"([
        {"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1},
        {"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1},
        {"goods_id":"B","price":99,"color_id":"RED","size_id":"M","qty":2}])");
    ASSERT_EQ(zucommon::util::ToJson(ware), R"({"data":null,"errcode":0})");
    // The reply carries no bill number, so a new bill is found through the order it refers to.
    // Transfers are followed the same way: order to notice, notice to transfer-out, transfer-out
    // to transfer-in.
    const std::string sorting = Scalar("select SortingID from Sorting where OrderID=?", {id});
    EXPECT_EQ(Scalar("select cast(Posted as varchar(5)) + '|' + Remark + '|' + Warehouse_No + '|' + Customer_ID + "
                     "'|' + PostUser + '|' + isnull(AddressID,'') from Sorting where SortingID=?",
                     {sorting}),
              "1|由销售订单生成|W1|C1|U1|");
    const auto lines = Db().Query(
        "select Goods_No g, Quantity q, UnitPrice p, Discount d from SortingGoods where SortingID=? order by 1",
        sorting);
    // Sorted by goods number: A has 1 + 1 = 2 pieces at the order's 80, and B has 2 at the order's
    // price of 0 although 99 was sent.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Text("q") + "@" + lines[0].Text("p") + "/" + lines[0].Text("d"), "2@80.00/0.8000");
    EXPECT_EQ(lines[1].Text("q") + "@" + lines[1].Text("p") + "/" + lines[1].Text("d"), "2@0.00/0.0000");
    EXPECT_EQ(Scalar("select count(*) from Accounting where ModuleID='Sorting' and BillID=?", {sorting}), "1");
    EXPECT_EQ(Scalar("select ModuleName + '|' + [Action] + '|' + F2 + '|' + F3 + '|' + F4 from SysLog where F1=?",
                     {sorting}),
              "配货单|新增|C1|W1|由销售订单[" + id + "]生成");
    EXPECT_EQ(Scalar("select count(*) from LogData where BillNo=?", {sorting}), "1");
    // RED S of A at 80 is used up (2 - 2) and disappears from the list instead of showing 0. B
    // drops from 5 to 3, so its pieces are counted on the order line although the request named
    // another price.
    EXPECT_THAT(Open(id, "fromWare"),
                UnorderedElementsAre("A@80 RED M=3", "A@80 BLU L=1", "A@90 RED S=4", "B@0 RED M=3"));

    // From shop S1 to the customer: a notice and its transfer-out count once; the goods leave S1.
    ASSERT_EQ(Code(OpAdd(id, "fromShop", "S1", R"([{"goods_id":"A","price":90,"color_id":"RED","size_id":"S","qty":3}])")), 0);
    const std::string notice = Scalar("select ShopApplyoutID from ShopApplyout where OrderID=?", {id});
    const std::string tout = Scalar("select ShopToutID from ShopTout where ShopApplyoutID=?", {notice});
    // Flag tells whether a transfer-in has taken the goods. It stays 0 here because sending goods
    // from a shop to the customer makes a notice and a transfer-out but no transfer-in.
    EXPECT_EQ(Scalar("select ToutShop + '>' + TinShop + '|' + isnull(cast(Flag as varchar(5)),'null') from ShopTout "
                     "where ShopToutID=?",
                     {tout}),
              "S1>C1|0");  // the table's default: no transfer-in has taken it
    EXPECT_EQ(Scalar("select BalancePrice from ShopToutGoods where ShopToutID=?", {tout}), "90.00");
    // S1 held no stock, so sending 3 pieces takes it to -3: the transfer does not require goods on
    // hand. The colon-separated text names shop S1, while the column S1 read at its end is the one
    // for size S.
    EXPECT_EQ(Scalar("select c.Customer_ID + ':' + cast(c.Quantity as varchar(10)) + ':' + cast(d.S1 as varchar(10)) "
                     "from CStock c inner join CStockDetail d on d.StockCode=c.StockCode"),
              "S1:-3:-3");
    EXPECT_EQ(Scalar("select F4 from SysLog where F1=?", {tout}), "由销售订单[" + id + "]调出通知[" + notice + "]生成");
    // RED S of A at 90 falls by 3, from 4 to 1, not by 6, although the pieces stand on both the
    // notice and the transfer-out.
    EXPECT_THAT(Open(id, "fromShop"),
                UnorderedElementsAre("A@80 RED M=3", "A@80 BLU L=1", "A@90 RED S=1", "B@0 RED M=3"));
    // The distribution bill has not been delivered: only the shop transfer reached the customer.
    EXPECT_THAT(Open(id, "backShop"), UnorderedElementsAre("A@90 RED S=3"));

    // Back from the customer to shop S2: notice, transfer-out (taken) and transfer-in.
    ASSERT_EQ(Code(OpAdd(id, "backShop", "S2", R"([{"goods_id":"A","price":90,"color_id":"RED","size_id":"S","qty":2}])")), 0);
    // The order now has two notices, so the sending side is needed to choose: C1 sends on the way
    // back, S1 sent on the way out.
    const std::string back_notice = Scalar("select ShopApplyoutID from ShopApplyout where OrderID=? and ToutShop='C1'", {id});
    const std::string back_tout = Scalar("select ShopToutID from ShopTout where ShopApplyoutID=?", {back_notice});
    const std::string tin = Scalar("select ShopTinID from ShopTin where ShopToutID=?", {back_tout});
    EXPECT_EQ(Scalar("select cast(Flag as varchar(5)) from ShopTout where ShopToutID=?", {back_tout}), "1");
    EXPECT_EQ(Scalar("select cast([Type] as varchar(5)) + '|' + ToutShop + '>' + TinShop from ShopTin where ShopTinID=?", {tin}),
              "2|C1>S2");
    EXPECT_EQ(Scalar("select count(*) from ShopTinSSGoods where ShopTinID=?", {tin}), "1");
    // S2 prices on 吊牌价2 (200): the transfer-in line keeps 90 and its discount is 0.45.
    EXPECT_EQ(Scalar("select cast(BalancePrice as varchar(20)) + '/' + cast(UnitPrice as varchar(20)) + '/' + "
                     "cast(Discount as varchar(20)) from ShopTinGoods where ShopTinID=?",
                     {tin}),
              "90.00/200.00/0.4500");
    const auto stock = Db().Query(
        "select c.Customer_ID shop, sum(c.Quantity) q from CStock c group by c.Customer_ID order by 1");
    // The texts join shop and quantity without a separator, so "S22" is shop S2 with 2 pieces. C1
    // stands at -2 and not at 1 because the goods sent to it never entered its stock through a
    // transfer-in, while the return did take 2 out.
    ASSERT_EQ(stock.size(), 3u);
    EXPECT_EQ(stock[0].Text("shop") + stock[0].Text("q"), "C1-2");
    EXPECT_EQ(stock[1].Text("shop") + stock[1].Text("q"), "S1-3");
    EXPECT_EQ(stock[2].Text("shop") + stock[2].Text("q"), "S22");
    EXPECT_EQ(Scalar("select F4 from SysLog where F1=?", {tin}),
              "由销售订单[" + id + "]调出通知[" + back_notice + "]调出[" + back_tout + "]生成");
    // Three pieces reached the customer and two went back to S2, which leaves 3 - 2 = 1. Returns
    // to a shop and to a warehouse draw on the same quantity.
    EXPECT_THAT(Open(id, "backWare"), UnorderedElementsAre("A@90 RED S=1"));

    // A return notice alone does not lower what can come back.
    ASSERT_EQ(Code(OpAdd(id, "backWare", "W1", R"([{"goods_id":"A","price":90,"color_id":"RED","size_id":"S","qty":1}])")), 0);
    EXPECT_EQ(Scalar("select ReturnType + '|' + PriceType + '|' + Warehouse_No from Renotice where OrderID=?", {id}),
              "批发|补货|W1");
    EXPECT_THAT(Open(id, "backWare"), UnorderedElementsAre("A@90 RED S=1"));

    // Deliveries count whether they name the order or its distribution bill; a delivered
    // distribution bill no longer counts by itself (its A went out on no delivery here).
    Db().Exec("insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,[Type],Posted,OrderID,SortingID) values"
              "('D-1','C1','W1',1,1,?,null),('D-2','C1','W1',1,1,null,?)",
              id, sorting);
    Db().Exec("insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) values"
              "('D-100001','D-1','A',1,80),('D-200001','D-2','B',2,0)");
    Db().Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,S3) values('D-100001','BLU',1)");
    Db().Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,S2) values('D-200001','RED',2)");
    // RED S of A at 80 is back at 2, since its distribution bill has been delivered without it.
    // BLU L is used up by D-1, and B stays at 5 - 2 = 3, now through the delivery. A at 90 stays
    // at 4 - 3 = 1: the two pieces that came back do not reopen the order line.
    EXPECT_THAT(Open(id, "fromWare"),
                UnorderedElementsAre("A@80 RED S=2", "A@80 RED M=3", "A@90 RED S=1", "B@0 RED M=3"));
    // What was delivered can now come back: one BLU L through D-1 and two of B through D-2, next
    // to the one piece of A at 90 still with the customer.
    EXPECT_THAT(Open(id, "backWare"), UnorderedElementsAre("A@80 BLU L=1", "A@90 RED S=1", "B@0 RED M=2"));
}

TEST_F(OrderTsql, OpAddIsAllOrNothing) {
    const std::string id = AuditedOrder();
    struct Case {
        const char* mode;
        const char* place;
        const char* detail;
        const char* message;
    } cases[] = {
        {"fromWare", "W9", kTwoOfA, "仓库[W9]不存在"},
        {"fromShop", "S9", kTwoOfA, "客户[S9]不存在"},
        // The stock of the transfer-out would be written before the second line fails.
        {"fromShop", "S1",
         R"([{"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1},
             {"goods_id":"A","price":80,"color_id":"GRN","size_id":"S","qty":1}])",
         "颜色[GRN]不存在"},
    };
    // The place is looked up according to the mode, hence a warehouse message for W9 and a
    // customer message for S9. In the third case the first line is valid and the second has an
    // unknown colour, so the whole chain of bills must be undone.
    for (const Case& c : cases) {
        const auto reply = OpAdd(id, c.mode, c.place, c.detail);
        EXPECT_EQ(Code(reply), 500) << c.mode;
        EXPECT_EQ(Msg(reply), c.message) << c.mode;
    }
    for (const char* table : {"Sorting", "Renotice", "ShopApplyout", "ShopTout", "ShopTin", "CStock", "SysLog"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table), "0") << table;
    // The detail is an object here, not a list, and is answered with 400 as a malformed request.
    EXPECT_EQ(OpAdd(id, "fromWare", "W1", R"({"goods_id":"A"})").at("errcode").as_int64(), 400);
    // A mode outside the four, also one differing only in letter case, makes nothing and succeeds.
    for (const char* mode : {"fromware", "copy"}) {
        const auto reply = OpAdd(id, mode, "W1", kTwoOfA);
        EXPECT_EQ(Code(reply), 0) << mode;
        EXPECT_TRUE(reply.at("data").is_null()) << mode;
    }
    // The order is looked up even when the mode would make nothing, so an unknown order is refused
    // where a known one succeeds.
    EXPECT_EQ(Msg(OpAdd("O-NONE", "copy", "W1", kTwoOfA)), "单据不存在");
    for (const char* table : {"Sorting", "Renotice", "ShopApplyout", "ShopTout", "SysLog"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table), "0") << table;

    // A sample order's bills carry no prices.
    const std::string sample = AuditedOrder(R"("order_mode":"铺样单",)");
    // The lines ask for 80 and the order itself holds 80, yet the bill is written at 0 with a
    // discount of 0, because the order's mode is 铺样单.
    ASSERT_EQ(Code(OpAdd(sample, "fromWare", "W1", kTwoOfA)), 0);
    EXPECT_EQ(Scalar("select cast(g.UnitPrice as varchar(20)) + '/' + cast(g.Discount as varchar(20)) from "
                     "SortingGoods g inner join Sorting s on s.SortingID=g.SortingID where s.OrderID=?",
                     {sample}),
              "0.00/0.0000");

    // An empty detail makes the bills, posted, with no lines.
    ASSERT_EQ(Code(OpAdd(id, "fromWare", "W1", "[]")), 0);
    ASSERT_EQ(Code(OpAdd(id, "backShop", "S2", "[]")), 0);
    // Limited to this order because the sample order above has a distribution bill of its own. The
    // shop tables below need no such limit, as this backShop request is the first in the test to
    // write to them.
    EXPECT_EQ(Scalar("select count(*) from Sorting where OrderID=? and Posted=1", {id}), "1");
    EXPECT_EQ(Scalar("select count(*) from SortingGoods g inner join Sorting s on s.SortingID=g.SortingID "
                     "where s.OrderID=?",
                     {id}),
              "0");
    for (const char* table : {"ShopApplyout", "ShopTout", "ShopTin"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table + " where Posted=1"), "1") << table;
    for (const char* table : {"ShopApplyoutGoods", "ShopToutGoods", "ShopTinGoods", "CStock"})
        EXPECT_EQ(Scalar(std::string("select count(*) from ") + table), "0") << table;
}

TEST_F(OrderTsql, ToSaleRepricesEveryBillOfTheChain) {
    // The order mode is set because the re-pricing request must repeat it. The second wrong value
    // differs by a trailing space alone, which a T-SQL equality would ignore, so the comparison
    // has to be stricter than that.
    const std::string id = AuditedOrder(R"("order_mode":"批发",)");
    // The mode the client saw must be the stored one, byte for byte.
    for (const char* seen : {"x", "批发 "})
        EXPECT_EQ(Msg(Post(SaleorderOpToSale, R"({"order_id":")" + id + R"(","order_mode":")" + seen + R"("})")),
                  "订单订货方式已经修改");
    // Re-pricing without follow-up bills changes nothing and succeeds.
    EXPECT_EQ(Code(Post(SaleorderOpToSale, R"({"order_id":")" + id + R"(","order_mode":"批发"})")), 0);

    // Two rounds out of S1 and one chain of three back to S2; a distribution bill and its delivery.
    const char* a80 = R"([{"goods_id":"A","price":80,"color_id":"RED","size_id":"S","qty":1},
                          {"goods_id":"A","price":90,"color_id":"RED","size_id":"S","qty":1}])";
    // Each bill gets a line at 80 and one at 90, so the re-pricing below must move one line and
    // leave the other. Two rounds make sure that it reaches more than one notice of the same
    // order.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Code(OpAdd(id, "fromShop", "S1", a80)), 0);
    ASSERT_EQ(Code(OpAdd(id, "backShop", "S2", a80)), 0);
    ASSERT_EQ(Code(OpAdd(id, "fromWare", "W1", a80)), 0);
    const std::string sorting = Scalar("select SortingID from Sorting where OrderID=?", {id});
    // The delivery names the distribution bill but not the order, so the re-pricing can reach it
    // only by way of Sorting.
    Db().Exec("insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,[Type],Posted,SortingID) "
              "values('D-1','C1','W1',1,1,?)",
              sorting);
    Db().Exec("insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity,UnitPrice) "
              "values('D-100001','D-1','A',1,80),('D-100002','D-1','C',1,7)");
    // C gets a tag price of 10 but is on no order line. Its delivery price of 7 must therefore
    // survive the re-pricing.
    Db().Exec("insert into Goods(Goods_No,Size_Class,UnitPrice) values('C','C3',10)");
    Db().Exec("insert into Accounting(AccountingID,ModuleID,BillID) values('11111111-1111-1111-1111-111111111111',"
              "'Delivery','D-1')");
    // The amount starts as 80 x 2 = 160 and has to be worked out again from the new price, not
    // merely left beside it.
    Db().Exec("insert into AccountingList(AccountingID,Goods_No,Price,Quantity,Amount) values("
              "'11111111-1111-1111-1111-111111111111','A',80,2,160)");

    // The order's A line at 80 now costs 120; the line at 90 stays.
    Db().Exec("update OrderGoods set UnitPrice=120 where OrderID=? and UnitPrice=80", id);
    ASSERT_EQ(Code(Post(SaleorderOpToSale, R"({"order_id":")" + id + R"(","order_mode":"批发"})")), 0);

    // The query must name its column p and take the order number as its one parameter.
    const auto prices = [&](const std::string& sql) {
        std::vector<std::string> out;
        for (const auto& row : Db().Query(sql, {id}))
            out.push_back(row.Text("p"));
        return out;
    };
    // Three notices, two out and one back, with two lines each give six prices. Within a notice
    // the rows are sorted by the price as text, where "120.00" comes before "90.00" because 1
    // sorts before 9. The queries below depend on the same text order.
    EXPECT_THAT(prices("select cast(g.BalancePrice as varchar(20)) p from ShopApplyoutGoods g inner join ShopApplyout "
                       "h on h.ShopApplyoutID=g.ShopApplyoutID where h.OrderID=? order by h.ShopApplyoutID, 1"),
                ElementsAre("120.00", "90.00", "120.00", "90.00", "120.00", "90.00"));
    EXPECT_THAT(prices("select cast(g.BalancePrice as varchar(20)) p from ShopToutGoods g inner join ShopTout t on "
                       "t.ShopToutID=g.ShopToutID inner join ShopApplyout h on h.ShopApplyoutID=t.ShopApplyoutID "
                       "where h.OrderID=? order by t.ShopToutID, 1"),
                ElementsAre("120.00", "90.00", "120.00", "90.00", "120.00", "90.00"));
    // The end of the chain of three, on both line tables, with S2's discount (tag price 200).
    for (const char* table : {"ShopTinGoods", "ShopTinSSGoods"})
        EXPECT_THAT(prices(std::string("select cast(g.BalancePrice as varchar(20)) + '/' + cast(g.Discount as "
                                       "varchar(20)) p from ") +
                           table +
                           " g inner join ShopTin n on n.ShopTinID=g.ShopTinID inner join ShopTout t on "
                           "t.ShopToutID=n.ShopToutID inner join ShopApplyout h on h.ShopApplyoutID=t.ShopApplyoutID "
                           "where h.OrderID=? order by 1"),
                    ElementsAre("120.00/0.6000", "90.00/0.4500"))
            << table;
    EXPECT_THAT(prices("select cast(g.UnitPrice as varchar(20)) p from SortingGoods g inner join Sorting s on "
                       "s.SortingID=g.SortingID where s.OrderID=? order by 1"),
                ElementsAre("120.00", "90.00"));
    // The delivery made from the distribution bill, and its accounting rows; C is not in the order.
    EXPECT_EQ(Scalar("select cast(UnitPrice as varchar(20)) + '/' + cast(Discount as varchar(20)) from DeliveryGoods "
                     "where DeliveryGoodsID='D-100001'"),
              "120.00/1.2000");
    EXPECT_EQ(Scalar("select UnitPrice from DeliveryGoods where DeliveryGoodsID='D-100002'"), "7.00");
    // The quantity stays 2, so the amount becomes 120 x 2 = 240.
    EXPECT_EQ(Scalar("select cast(Price as varchar(20)) + '/' + cast(Amount as varchar(20)) from AccountingList "
                     "where AccountingID='11111111-1111-1111-1111-111111111111'"),
              "120.00/240.00");
}

TEST_F(OrderTsql, RecycleDateAndAddressBlock) {
    const std::string id = AuditedOrder();
    // One body serves both handlers, as it carries the date for one and the address for the other.
    // Neither may write a log row for an order that does not exist, which is checked after the
    // loop.
    for (ReplyFunc handler : {SaleorderOpChrecycledate, SaleorderOpUpdateaddress}) {
        const auto reply = Post(handler, R"({"order_id":"O-NONE","date":"2025-01-01","address_id":"A1"})");
        EXPECT_EQ(Msg(reply), "单据不存在");
    }
    EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");

    ASSERT_EQ(Code(Post(SaleorderOpChrecycledate, R"({"order_id":")" + id + R"(","date":"2025-03-01"})")), 0);
    // The recycle date is kept on the goods lines, not on the header. One distinct value across
    // the order's three lines, together with the maximum below, gives the date that was stored.
    EXPECT_EQ(Scalar("select count(distinct convert(char(10),deliver_date,120)) from OrderGoods where OrderID=?", {id}),
              "1");
    EXPECT_EQ(Scalar("select convert(char(10),max(deliver_date),120) from OrderGoods where OrderID=?", {id}),
              "2025-03-01");
    EXPECT_EQ(Scalar("select ModuleName + '|' + [Action] + '|' + F2 + '|' + F3 from SysLog where F1=?", {id}),
              "订货单|修改|2025-03-01|铺样单修改回收日期");
    // Asks only that a bad date is refused with some message; the wording is not fixed by this
    // test.
    EXPECT_EQ(Msg(Post(SaleorderOpChrecycledate, R"({"order_id":")" + id + R"(","date":"not a date"})")).empty(),
              false);

    struct Case {
        const char* before;
        const char* after;
    } cases[] = {{"", "{发货地址:A12}"},
                 {"{发货地址:B7}送到门口", "{发货地址:A12}送到门口"},
                 {"送到门口", "{发货地址:A12}送到门口"}};
    // The address lives in a block at the start of the remark. It is added to an empty remark,
    // replaces an earlier block, or goes in front of other text, which is kept: {发货地址:B7}送到门口
    // becomes {发货地址:A12}送到门口. The remark is overwritten before each case so that the cases do not
    // build on each other.
    for (const Case& c : cases) {
        Db().Exec("update Orders set Remark=? where OrderID=?", c.before, id);
        ASSERT_EQ(Code(Post(SaleorderOpUpdateaddress, R"({"order_id":")" + id + R"(","address_id":"A12"})")), 0);
        EXPECT_EQ(Scalar("select Remark from Orders where OrderID=?", {id}), c.after) << c.before;
    }
    // The distribution bill takes the address from the block.
    ASSERT_EQ(Code(OpAdd(id, "fromWare", "W1", kTwoOfA)), 0);
    // The number A12 is cut out of the remark that the last case left. Without such a block the
    // address of a distribution bill is empty, as the test of follow-up bills shows.
    EXPECT_EQ(Scalar("select AddressID from Sorting where OrderID=?", {id}), "A12");
}


// Writes orders straight into the tables, because the list tests need to choose number, day,
// operator, audit state and customer, which the add endpoint does not let them do freely.
class OrderListTsql : public OrderTsql {
protected:
    // Each order gets one goods line of 2 x 10.5 = 21. The entry time is the given day plus a
    // growing number of minutes, so orders of one day have distinct times and the newest-first
    // list has a definite order.
    void Order(const std::string& id, const std::string& day, const std::string& op = "U1", int posted = 0,
               int flag = 0, const std::string& customer = "C1") {
        Db().Exec("insert into Orders(OrderID,Customer_ID,Order_Date,Input_Date,Operator,Posted,Flag) "
                  "values(?,?,?,dateadd(minute,?,?),?,?,?)",
                  id, customer, day, ++serial_, day, op, posted, flag);
        Db().Exec("insert into OrderGoods(OrderGoodsID,OrderID,Goods_No,Quantity,UnitPrice) values(?,?,'A',2,10.5)",
                  id + "00001", id);
    }
    JsonObject List(const std::string& body, const std::string& user = "U1") { return Post(OrderList, body, user); }
    // Keeps the order of the reply, so comparing the result checks the sorting as well as the
    // selection.
    static std::vector<std::string> Codes(const JsonObject& reply) {
        std::vector<std::string> out;
        for (const auto& row : reply.at("data").as_array())
            out.push_back(std::string(row.at("code").as_string()));
        return out;
    }
    static std::vector<std::string> Keys(const JsonObject& o) {
        std::vector<std::string> out;
        for (const auto& kv : o)
            out.push_back(std::string(kv.key()));
        return out;
    }
    // Starts at 0 in each test, as googletest builds a new fixture object for every one. It counts
    // minutes, so it stays within the day for the few orders made here.
    int serial_ = 0;
};

TEST_F(OrderListTsql, TagLifeCycleAndPaging) {
    // The numbers are padded to three digits so that sorting them as text agrees with the order of
    // entry.
    for (int i = 1; i <= 25; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "O%03d", i);
        Order(id, "2024-03-01");
    }
    const auto first = List(R"({"filter":{"date_type":"all"}})");
    ASSERT_EQ(Code(first), 0) << zucommon::util::ToJson(first);
    const auto& extra = first.at("extra").as_object();
    const std::string tag(extra.at("rpttag").as_string());
    EXPECT_EQ(tag.size(), 32u);
    EXPECT_TRUE(extra.at("reset").as_bool());
    EXPECT_EQ(extra.at("limit").as_int64(), 20);
    // The count and the totals cover the whole run and not just the 20 rows of the page: 25 orders
    // x 2 = 50 pieces and 25 x 21 = 525.
    EXPECT_EQ(extra.at("rptcount").as_int64(), 25);
    EXPECT_EQ(zucommon::util::ToJson(extra.at("total")), R"({"quantity":50,"amount":525})");
    EXPECT_TRUE(extra.at("showSn").as_bool());
    EXPECT_EQ(extra.at("fixedLeftColumns").as_int64(), 2);
    EXPECT_EQ(extra.at("columns").as_array()[6].at("field").as_string(), "quantity");
    EXPECT_EQ(extra.at("columns").as_array()[7].at("field").as_string(), "amount");
    // Newest entry first.
    EXPECT_EQ(Codes(first).front(), "O025");
    EXPECT_EQ(Codes(first).size(), 20u);

    // The tag stands for the run made by the first request, so no filter is sent again. Offset 20
    // skips the first page and leaves the five oldest orders. The reply carries only the paging
    // members, so the totals and columns have to be kept from the first reply.
    const auto second = List(R"({"rpttag":")" + tag + R"(","offset":20})");
    ASSERT_EQ(Code(second), 0) << zucommon::util::ToJson(second);
    EXPECT_THAT(Codes(second), ElementsAre("O005", "O004", "O003", "O002", "O001"));
    EXPECT_THAT(Keys(second.at("extra").as_object()), testing::UnorderedElementsAre("reset", "offset", "rpttag", "limit"));

    // A limit of -1 lifts the page size and returns the 25 rows at once.
    EXPECT_EQ(List(R"({"rpttag":")" + tag + R"(","limit":-1})").at("data").as_array().size(), 25u);
    // A tag not of the server's form starts a new run; one with other characters is refused.
    const auto fresh = List(R"({"rpttag":"abc","offset":20})");
    EXPECT_TRUE(fresh.at("extra").at("reset").as_bool());
    EXPECT_NE(fresh.at("extra").at("rpttag").as_string(), "abc");
    EXPECT_EQ(Msg(List(R"({"rpttag":"x'; drop table Orders --"})")), "Rpttag不能包含特殊字符");
    // A reset starts at the first row whatever offset is asked; the reply says the offset asked.
    const auto reset = List(R"({"rpttag":")" + tag + R"(","reset":true,"offset":40})");
    EXPECT_EQ(Codes(reset).front(), "O025");
    EXPECT_EQ(reset.at("extra").at("offset").as_int64(), 40);

    // Order by a known column; an unknown one is skipped.
    const auto sorted = List(R"({"orderby":[{"field":"nope","order":1},{"field":"code","order":1}],"limit":3})");
    EXPECT_THAT(Codes(sorted), ElementsAre("O001", "O002", "O003"));
    // An unknown period is refused, unlike an unknown sort column, which is passed over.
    EXPECT_EQ(Msg(List(R"({"filter":{"date_type":"quarter"}})")), "无效的date_type参数");
}

TEST_F(OrderListTsql, PeriodsWithinTheEarliestDay) {
    using std::chrono::day;
    using std::chrono::March;
    using std::chrono::year;
    // The relative periods below need a fixed current day: 2024-03-10. TearDown removes it again.
    zucommon::util::SetLocalTodayForTest(std::chrono::year_month_day(year(2024), March, day(10)));
    Order("O1", "2024-03-03");
    Order("O2", "2024-03-04");
    Order("O3", "2024-03-09");
    Order("O4", "2024-03-10");
    Order("O5", "2024-02-10");
    // Seven days include the current one, so the period runs from 03-04 to 03-10: O2 lies on its
    // first day and O1, one day earlier, is out.
    EXPECT_THAT(Codes(List(R"({"filter":{"date_type":"7days"}})")), ElementsAre("O4", "O3", "O2"));
    EXPECT_THAT(Codes(List(R"({"filter":{"date_type":"yesterday"}})")), ElementsAre("O3"));
    // Both ends of a custom period count, as O1 lies on its last day. The next request gives an
    // end without a beginning and so reaches back to O5.
    EXPECT_THAT(Codes(List(R"({"filter":{"date_type":"custom","begin_date":"2024-02-01","end_date":"2024-03-03"}})")),
                ElementsAre("O1", "O5"));
    EXPECT_THAT(Codes(List(R"({"filter":{"state":0,"bill_end":"2024-03-04"}})")), ElementsAre("O2", "O1", "O5"));
    // FindBillDays limits how far back the user may look, whatever period is asked. O2, six days
    // back, falls out even for the month, the year and a request without a filter.
    Db().Exec("update [Right] set FindBillDays=5 where UserNo='U1'");
    EXPECT_THAT(Codes(List(R"({"filter":{"date_type":"month"}})")), ElementsAre("O4", "O3"));
    EXPECT_THAT(Codes(List(R"({"filter":{"date_type":"year"}})")), ElementsAre("O4", "O3"));
    EXPECT_THAT(Codes(List("{}")), ElementsAre("O4", "O3"));
}

TEST_F(OrderListTsql, PositionCustomerRightsPickingAndHiddenMoney) {
    // O2 and O3 are entered by U3 and the others by U1; O3 alone belongs to S1. O4 is audited and
    // open, O5 audited and finished.
    Order("O1", "2024-03-01", "U1");
    Order("O2", "2024-03-01", "U3");
    Order("O3", "2024-03-01", "U3", 1, 0, "S1");
    Order("O4", "2024-03-01", "U1", 1, 0);
    Order("O5", "2024-03-01", "U1", 1, 1);
    // U3 sees its own orders (position 1) of the customers it may see (C1 only), without amounts.
    const auto own = List(R"({"filter":{}})", "U3");
    EXPECT_THAT(Codes(own), ElementsAre("O2"));
    // The amount must be gone from each place it could appear: the rows, the totals, the column
    // list and, below, a request that names the field itself.
    EXPECT_FALSE(own.at("data").as_array()[0].as_object().contains("amount"));
    EXPECT_FALSE(own.at("extra").at("total").as_object().contains("amount"));
    for (const auto& c : own.at("extra").at("columns").as_array())
        EXPECT_NE(c.at("field").as_string(), "amount");
    EXPECT_FALSE(List(R"({"outfields":["code","amount"]})", "U3").at("data").as_array()[0].as_object().contains("amount"));
    // Position 2: also the orders of the users whose superior one is.
    Db().Exec("update vantoq.ztuser set position=2 where id='U1'");
    Db().Exec("update vantoq.ztuser set superior_id='U1' where id='U3'");
    // U1 entered three of the orders, and the other two come from U3, whose superior is now U1.
    EXPECT_EQ(Codes(List("{}")).size(), 5u);
    // No customer rights, nothing.
    EXPECT_TRUE(List("{}", "U2").at("data").as_array().empty());
    // At position 1 the plain list would give U1 just O1, O4 and O5. That O3, entered by U3, still
    // shows up when picking proves that the limit by operator is not applied there.
    Db().Exec("update vantoq.ztuser set position=1 where id='U1'");

    // Picking: audited and unfinished, whoever entered them.
    EXPECT_THAT(Codes(List(R"({"filter":{"for":"sale_distribute"}})")), ElementsAre("O4", "O3"));
    Db().Exec("insert into Sorting(SortingID,OrderID,Posted) values('S-1','O4',1)");
    Configure([](common::config::Config& c) { c.custom.only_once_order_ref_by_sale_distribute = true; });
    // O4 is now used by the distribution bill S-1, and with this setting an order can be picked
    // once. Naming S-1 as the bill to leave out makes O4 available again, since no other bill uses
    // it.
    EXPECT_THAT(Codes(List(R"({"filter":{"for":"sale_distribute"}})")), ElementsAre("O3"));
    EXPECT_THAT(Codes(List(R"({"filter":{"for":"sale_distribute","exclude_sale_distribute_id":"S-1"}})")),
                ElementsAre("O4", "O3"));
    // An order without lines counts 0.
    Db().Exec("delete from OrderGoods where OrderID='O3'");
    const auto rows = List(R"({"filter":{"for":"sale_distribute"},"outfields":["code","quantity","amount","state_text"]})");
    ASSERT_EQ(rows.at("data").as_array().size(), 1u);
    // Quantity and amount are 0 and not null for an order without lines. The row numbers ordidx
    // and rptid come along although outfields does not name them.
    EXPECT_EQ(zucommon::util::ToJson(rows.at("data").as_array()[0]),
              R"({"amount":0,"code":"O3","ordidx":1,"quantity":0,"rptid":1,"state_text":null})");
}


TEST_F(OrderListTsql, EachFilterNarrowsTheRun) {
    Order("O1", "2024-03-01", "U1");
    Order("O12", "2024-03-02", "U3", 1);
    Order("X3", "2024-03-03", "U1", 1, 0, "S1");
    // The order numbers overlap on purpose: "O1" is found in O1 and O12, and "12" in the middle of
    // O12, so keywords and code match parts of the text. State -1 sets no limit. O1 was entered at
    // 00:01 on 03-01, so created_end must cover that whole day; a comparison with midnight would
    // lose it.
    const struct {
        const char* filter;
        std::vector<std::string> codes;
    } cases[] = {
        {R"({"date_type":"all"})", {"X3", "O12", "O1"}},
        {R"({"date_type":"all","keywords":"O1"})", {"O12", "O1"}},
        {R"({"date_type":"all","keywords":"S1"})", {"X3"}},  // the customer's number
        {R"({"date_type":"all","code":"12"})", {"O12"}},
        {R"({"date_type":"all","customer_id":"S1"})", {"X3"}},
        {R"({"date_type":"all","cuser_id":"U3"})", {"O12"}},
        {R"({"date_type":"all","state":1})", {"X3", "O12"}},
        {R"({"date_type":"all","state":0})", {"O1"}},
        {R"({"date_type":"all","state":-1})", {"X3", "O12", "O1"}},
        {R"({"date_type":"custom","begin_date":"2024-03-02","end_date":"2024-03-02"})", {"O12"}},
        {R"({"date_type":"all","created_begin":"2024-03-02"})", {"X3", "O12"}},
        {R"({"date_type":"all","created_end":"2024-03-01"})", {"O1"}},
    };
    for (const auto& c : cases) {
        const auto reply = List(std::string(R"({"filter":)") + c.filter + "}");
        ASSERT_EQ(Code(reply), 0) << c.filter << zucommon::util::ToJson(reply);
        EXPECT_EQ(Codes(reply), c.codes) << c.filter;
    }
}


// Databases whose AccountingList rows are keyed by ModuleID and BillID: a suite (and database) of
// its own, as its test changes the table.
class OrderOldAccountingTsql : public OrderTsql {};

TEST_F(OrderOldAccountingTsql, ToSaleRepricesTheAccountingRowsByBill) {
    // Replaces the link through AccountingID by the pair of module and bill number. The table is
    // changed before any request runs and is not restored afterwards.
    Db().Exec("alter table dbo.AccountingList drop column AccountingID");
    Db().Exec("alter table dbo.AccountingList add ModuleID varchar(20) null");
    Db().Exec("alter table dbo.AccountingList add BillID varchar(20) null");
    const std::string id = AuditedOrder(R"("order_mode":"批发",)");
    Db().Exec("insert into Sorting(SortingID,OrderID,Customer_ID,Posted) values('S-1',?,'C1',1)", id);
    Db().Exec("insert into SortingGoods(SortingGoodsID,SortingID,Goods_No,Quantity,UnitPrice) "
              "values('S-100001','S-1','A',3,1)");
    // Both rows have the same bill number and goods and differ only in the module, so re-pricing
    // the distribution bill must match on both key columns.
    Db().Exec("insert into AccountingList(ModuleID,BillID,Goods_No,Price,Quantity,Amount) values"
              "('Sorting','S-1','A',1,3,3),('Delivery','S-1','A',1,3,3)");
    ASSERT_EQ(Code(Post(SaleorderOpToSale, R"({"order_id":")" + id + R"(","order_mode":"批发"})")), 0);
    // The bill line started at 1 and takes the order's 80 for A; the accounting amount follows as
    // 80 x 3 = 240.
    EXPECT_EQ(Scalar("select cast(UnitPrice as varchar(20)) from SortingGoods"), "80.00");
    EXPECT_EQ(Scalar("select cast(Price as varchar(20)) + '/' + cast(Amount as varchar(20)) from AccountingList "
                     "where ModuleID='Sorting'"),
              "80.00/240.00");
    // The row of the other module keeps its price of 1 although its bill number is also S-1.
    EXPECT_EQ(Scalar("select cast(Price as varchar(20)) from AccountingList where ModuleID='Delivery'"), "1.00");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::order

// The customer return receipt end to end on the T-SQL engine with the stand-in ERP, the real
// installer and a real redis-server for the session: add, read, list, audit, print, and the
// return checks as the client sees them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/post_sale_inbound_return.h"
#include "httpsrv/vantoq/httppost/unaudit_bill.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// Sends requests through the real routes, with session and rights, and then checks the tables
// behind them. Each test starts from emptied tables, so many checks count whole tables without a
// filter.
class SaleInboundReturnTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        // Sets the ERP generation for the code under test. It decides which line tables a return
        // is written to and read from, and it stays set until TearDown clears it.
        dbutil::SetErpVersionForTest("mq");
        // The first list names tables of the ERP and the second those of the application.
        EmptyTables({"DictSize",        "DictColor",        "GoodsColor",
                     "Goods",           "Customer",         "Warehouse",
                     "Right",           "Delivery",         "DeliveryGoods",
                     "DeliveryDetail",  "Pureceipt",        "PuReceiptGoods",
                     "PuReceiptDetail", "PuReceiptSSGoods", "PuReceiptSSDetail",
                     "Dealereturn",     "DealereturnGoods", "DealereturnDetail",
                     "Stock",           "StockDetail",      "CStock",
                     "CStockDetail",    "Payment",          "Charges",
                     "BillPrint",       "SysLog",           "RGBlacklist",
                     "channeloptions",  "UnPostApply"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "sale_inbound_return"});
        // Size M1 is kept in column S1, M2 in S2 and M3 in S3. The size names here are not those
        // of the other test files.
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The two prices differ so that a check can tell them apart: a line that shows 100 took
        // DpPrice3, while one that shows 80 would have taken UnitPrice.
        Db().Exec(
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,DpPrice3) "
            "values('A',N'衬衫','C3',80,100)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        // BalancePriceType points this customer to DpPrice3 as the tag price, and the 30 is the
        // return cycle in days that the overflow test exceeds.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod,BalancePriceType,BuExchangeCyc) "
            "values('C1',N'一号客户','one',N'批发',N'吊牌价3',30)");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values('W1',N'总仓','CO1')");
        // Neither user has SuperPower. U1 gets the wider rights by being an administrator, and the
        // tests raise U2 by an update where they need it.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',0),('U2','Clerk',0)");
        Db().Exec("insert into " + dbutil::FullTableName("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        // U2 may save and audit returns, nothing more.
        Db().Exec("insert into " + dbutil::FullTableName("perm_role") +
                  "(id,name,state) values('R2000000000000000000000000000000','clerk',1)");
        // The role is bound to U2 alone; U1 needs none.
        Db().Exec("insert into " + dbutil::FullTableName("ztuser_role") +
                  "(user_id,role_id) values('U2','R2000000000000000000000000000000')");
        // The three rules cover adding, changing and auditing. No rule for seeing amounts is
        // given, which the list test for U2 depends on.
        for (const char* rule : {"add", "set", "state1"})
            Db().Exec("insert into " + dbutil::FullTableName("perm_role_detail") +
                          "(role_id,perm_id,rule_id) "
                          "values('R2000000000000000000000000000000','sale_inbound_return',?)",
                      rule);
        sid_ = Session("U1");
    }
    // The version override outlives the fixture object, so it has to be cleared here or later
    // tests would run with it. GoogleTest calls TearDown even when SetUp returned early.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    static std::string Session(const std::string& user) { return LogIn(user); }
    // Posts as U1 unless `sid` names another session.
    JsonObject Post(const httpsrv::Handler& route, const std::string& body, const std::string& sid = "") {
        // The route is called with a session id and a path, so the checks of session and rights
        // run before the handler. An empty sid means U1.
        return PostRoute(route, body, sid.empty() ? sid_ : sid, "/vantoq/sale_inbound_return.x").envelope;
    }
    // Builds a request with one line of goods A at 50: the given quantity of M1 and always 1 of
    // M2. AddBody(2) is therefore 3 pieces worth 150, and AddBody(5) is 6 pieces worth 300. The
    // arguments extra and pay are put in as raw JSON.
    static std::string AddBody(int quantity, const std::string& extra = "{}", int state = 0,
                               const std::string& pay = "null") {
        return R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":"2026-03-04 10:00",)"
               R"("remark":"back","pay_datas":)" +
               pay + R"(,"state":)" + std::to_string(state) +
               R"(,"detail":[{"goods_id":"A","price":50,"remark":"worn","detail":[{"color_id":"RED","size_id":"M1","quantity":)" +
               std::to_string(quantity) + R"(},{"color_id":"RED","size_id":"M2","quantity":1}]}]},"extra":)" +
               extra + "}";
    }
    // A query without a value gives "<null>", so a missing row differs from a stored zero or an
    // empty text.
    std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
    // Turns a member into comparable text: strings as they are, other values as JSON. A missing
    // key becomes "<absent>" and a JSON null becomes "null", so the two stay distinct, while the
    // number 0 and the text "0" compare as equal.
    static std::string Text(const JsonObject& o, const char* key) {
        const Json* v = o.if_contains(key);
        return v == nullptr     ? "<absent>"
               : v->is_string() ? std::string(v->as_string())
                                : zucommon::util::ToJson(*v);
    }

    std::string sid_;
};

// Takes one return through save, read, audit, print and list. The steps build on each other: the
// payment is booked by the audit, and the list shows the count left by the print.
TEST_F(SaleInboundReturnTsql, AddReadListAuditPrintAndCount) {
    // The refund of 30 in cash is sent with a draft. It must be kept with the bill but not booked
    // yet.
    const auto added =
        Post(Gated<SaleInboundReturnAdd>, AddBody(2, "{}", 0, R"([{"id":"现金","amount":30}])"));
    ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
    const std::string id = Text(added.at("data").as_object(), "id");
    EXPECT_EQ(id.substr(0, 1), "W");

    // Header, lines in the staging and the main tables, discount from the customer's tag price.
    EXPECT_EQ(Scalar("select [Type] from PuReceipt where PuReceiptID='" + id + "'"), "3");
    // The bill date was sent with a time of ten o'clock; the ten characters compared here are its
    // day.
    EXPECT_EQ(Scalar("select PriceType+'/'+ReturnType+'/'+convert(char(10),Receipt_Date,120) from PuReceipt"),
              "补货/批发/2026-03-04");
    for (const char* t : {"PuReceiptGoods", "PuReceiptSSGoods"}) {
        // 2 + 1 pieces, the tag price of 100 from DpPrice3, and the discount as 50 / 100. Both
        // line tables must hold the same values.
        EXPECT_EQ(Scalar(std::string("select cast(Quantity as varchar)+'/'+cast(UnitPrice as varchar)+'/'+"
                                     "cast(Discount as varchar) from ") +
                         t),
                  "3/100.00/0.5000")
            << t;
    }
    // A draft moves no stock.
    EXPECT_EQ(Scalar("select count(*) from Stock"), "0");

    // Read: the line with its own cells.
    const auto got =
        Post(GatedOrSigned<SaleInboundReturnGet>, R"({"id":" )" + id + R"( ","extra":{"out_all":true}})");
    ASSERT_EQ(Text(got, "errcode"), "0") << zucommon::util::ToJson(got);
    const JsonObject& bill = got.at("data").as_object();
    EXPECT_EQ(Text(bill, "customer_name"), "一号客户");
    EXPECT_EQ(Text(bill, "bill_quantity"), "3");
    EXPECT_EQ(Text(bill, "state_text"), "未审核");
    // The payments of a draft come back as they were sent, although the Payment table is still
    // empty, as the next check shows.
    EXPECT_EQ(Text(bill, "pay_datas"), R"([{"id":"现金","amount":30}])");
    EXPECT_EQ(Scalar("select count(*) from Payment"), "0");
    const auto& line = bill.at("detail").as_array().at(0).as_object();
    EXPECT_EQ(Text(line, "code"), "A");
    EXPECT_EQ(Text(line, "remark"), "worn");
    int64_t cells = 0;
    // A cell whose quantity is not an integer counts as zero here, so sizes the line does not hold
    // cannot break the sum.
    for (const auto& c : line.at("detail").as_array())
        cells += c.as_object().at("quantity").is_int64() ? c.as_object().at("quantity").as_int64() : 0;
    EXPECT_EQ(cells, 3);

    // Audit: warehouse stock in, shop stock out, the log entry.
    const auto audited = Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})");
    ASSERT_EQ(Text(audited, "errcode"), "0") << zucommon::util::ToJson(audited);
    // The returned 3 pieces enter the warehouse and leave the customer's shop. The shop stock
    // started empty, so it goes to -3 and the audit does not refuse that.
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "3");
    EXPECT_EQ(Scalar("select sum(Quantity) from CStock where Customer_ID='C1'"), "-3");
    EXPECT_EQ(Scalar("select count(*) from SysLog where [Action]=N'审核' and F1='" + id + "'"), "1");
    // The audit books the refund of the draft as a negative receipt, already posted.
    EXPECT_EQ(
        Scalar("select cast(Amount as varchar) from Payment where PureceiptID='" + id + "' and Posted=1"),
        "-30.00");
    const auto again = Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})");
    EXPECT_EQ(Text(again, "errmsg"), "销售退货已经审核过了，不能重复审核");
    // An audited return is refused before its values are looked at.
    EXPECT_EQ(Text(Post(Gated<SaleInboundReturnSet>,
                        R"({"id":")" + id + R"(","fields":[],"data":{"warehouse_id":"W1"}})"),
                   "errmsg"),
              "销售退货已经审核过了，不能被修改");

    // Print data and the counter.
    Db().Exec("update " + dbutil::FullTableName("print_setting") +
              " set print_type=1 where id='sale_inbound_return'");
    const auto printed = Post(Gated<SaleInboundReturnPrint>, R"({"id":")" + id + R"("})");
    EXPECT_EQ(Text(printed, "errcode"), "0") << zucommon::util::ToJson(printed);
    // One print raises the counter to 1, and the list row below shows the same number as
    // print_times.
    EXPECT_EQ(Scalar("select Quantity from BillPrint where BillType='WReturn'"), "1");

    // List: the audited, printed bill as one row, with totals.
    const auto list =
        Post(Gated<SaleInboundReturnList>, R"({"reset":true,"limit":10,"filter":{"date_type":"all"}})");
    ASSERT_EQ(Text(list, "errcode"), "0") << zucommon::util::ToJson(list);
    ASSERT_EQ(list.at("data").as_array().size(), 1u);
    const auto& row = list.at("data").as_array()[0].as_object();
    EXPECT_EQ(Text(row, "code"), id);
    EXPECT_EQ(Text(row, "quantity"), "3");
    EXPECT_EQ(Text(row, "print_times"), "1");
    const auto& extra = list.at("extra").as_object();
    EXPECT_EQ(Text(extra.at("total").as_object(), "quantity"), "3");
    // 3 pieces at 50.
    EXPECT_EQ(Text(extra.at("total").as_object(), "amount"), "150");
}

// The save carries state 1, so stock, payments and charges have to be written in the same request.
TEST_F(SaleInboundReturnTsql, SavedAuditedWritesTheSameStockAndIsLocked) {
    // Five payments are sent, and each takes its own way: cash becomes a receipt, "-change-" and
    // "-express-" become charges, and the entries with an empty id or a zero amount are booked
    // nowhere.
    const auto added =
        Post(Gated<SaleInboundReturnAdd>,
             AddBody(4, "{}", 1,
                     R"([{"id":"现金","amount":100},{"id":"-change-","amount":5},)"
                     R"({"id":"-express-","amount":12},{"id":"","amount":9},{"id":"刷卡","amount":0}])"));
    ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
    const std::string id = Text(added.at("data").as_object(), "id");
    // 4 pieces of M1 and 1 of M2.
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "5");
    EXPECT_EQ(Scalar("select sum(Quantity) from CStock where Customer_ID='C1'"), "-5");
    // Refunds are negative receipts dated the bill day; the let-off money a negative fee.
    EXPECT_EQ(Scalar("select Payment+':'+cast(Amount as varchar)+':'+convert(char(10),Received_Date,120)+':'+"
                     "cast(cast(Posted as int) as varchar) from Payment where PureceiptID='" +
                     id + "'"),
              "现金:-100.00:2026-03-04:1");
    // The cash refund is the one receipt. The let-off and the express money are charges, and the
    // last two entries leave no row.
    EXPECT_EQ(Scalar("select count(*) from Payment"), "1");
    // The let-off is stored with a minus sign, while the express fee below keeps its plus sign.
    EXPECT_EQ(Scalar("select Item+':'+cast(Amount as varchar) from Charges where PureceiptID='" + id +
                     "' and Item=N'抹零'"),
              "抹零:-5.00");
    EXPECT_EQ(Scalar("select cast(Amount as varchar) from Charges where PureceiptID='" + id +
                     "' and Item=N'快递费'"),
              "12.00");
    // The add body is turned into a change request by cutting off its opening brace and putting
    // the id in front.
    const auto set = Post(Gated<SaleInboundReturnSet>, "{\"id\":\"" + id + "\"," + AddBody(1).substr(1));
    EXPECT_EQ(Text(set, "errmsg"), "销售退货已经审核过了，不能被修改");
    EXPECT_EQ(Text(Post(Gated<SaleInboundReturnDel>, R"({"id":")" + id + R"("})"), "errmsg"),
              "销售退货已经审核过了，不能被删除");
    // A bill of another kind under the same table is not a customer return.
    Db().Exec("insert into PuReceipt(PuReceiptID,[Type],Customer_ID) values('P1',1,'C1')");
    // P1 lies in the same table but has Type 1, so the route must treat it as not found and leave
    // it as it is.
    const auto other = Post(Gated<SaleInboundReturnSet>, "{\"id\":\"P1\"," + AddBody(1).substr(1));
    EXPECT_EQ(Text(other, "errmsg"), "销售退货单不存在");
    EXPECT_EQ(Scalar("select [Type] from PuReceipt where PuReceiptID='P1'"), "1");
}

// Audited by the endpoint, at save, or by the endpoint with a copy to a shop return: the un-audit
// gives the warehouse and the customer's shop back what the audit moved, and a second audit moves
// it again.
TEST_F(SaleInboundReturnTsql, UnauditTakesBackBothStocksAndReauditMovesThemAgain) {
    // State 0 audits by the endpoint, 1 at save, and 2 by the endpoint with the copy option on.
    // The option row is not removed afterwards, so the pass that needs it has to be the last.
    for (const int state : {0, 1, 2}) {
        SCOPED_TRACE(state);
        if (state == 2)
            Db().Exec(
                "insert into channeloptions(OptionType,ChannelID,[Name],[data]) "
                "values('Customer','C1','Cust_PuReceiptCopyToDealeReturn','1')");
        const auto added = Post(Gated<SaleInboundReturnAdd>, AddBody(2, "{}", state == 1 ? 1 : 0));
        ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
        const std::string id = Text(added.at("data").as_object(), "id");
        // The bill saved with state 1 is audited already, and a second audit would be refused.
        if (state != 1)
            ASSERT_EQ(
                Text(Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})"), "errcode"),
                "0");
        // Checked before the un-audit so that the zeros below show a real movement back: in all
        // three ways the audit put 3 pieces in and took 3 out.
        ASSERT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "3");
        ASSERT_EQ(Scalar("select sum(Quantity) from CStock where Customer_ID='C1'"), "-3");

        // The un-audit is given the id of an application, so a matching row is written first. The
        // loop value makes the ids A0, A1 and A2.
        Db().Exec("insert into UnPostApply(UnPostApplyID,BillType,BillNo) values(?,'sale_inbound_return',?)",
                  "A" + std::to_string(state), id);
        // Called directly with the database and the user, not through a route.
        UnauditSaleInboundReturn(Db(), "U1", id, "A" + std::to_string(state));
        EXPECT_EQ(
            Scalar("select cast(isnull(Posted,0) as int) from PuReceipt where PuReceiptID='" + id + "'"),
            "0");
        // A sum over no rows would be null in SQL, so a 0 means that stock rows exist and cancel
        // out.
        EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "0");
        EXPECT_EQ(Scalar("select sum(Quantity) from CStock where Customer_ID='C1'"), "0");
        // The quantities per size must return to zero too, not just the sums in the stock header.
        EXPECT_EQ(Scalar("select sum(S1)+sum(S2) from CStockDetail"), "0");

        ASSERT_EQ(Text(Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})"), "errcode"),
                  "0");
        EXPECT_EQ(Scalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "3");
        EXPECT_EQ(Scalar("select sum(Quantity) from CStock where Customer_ID='C1'"), "-3");
        // With the copy option on there is one shop return after two audits, so the second audit
        // has not left a second copy behind.
        EXPECT_EQ(Scalar("select count(*) from Dealereturn"), state == 2 ? "1" : "0");
        // Clears bills and stock for the next pass, whose sums start from nothing again. The
        // master rows and the copy option stay.
        EmptyTables({"Pureceipt", "PuReceiptGoods", "PuReceiptDetail", "PuReceiptSSGoods",
                     "PuReceiptSSDetail", "Stock", "StockDetail", "CStock", "CStockDetail", "Payment",
                     "Charges", "SysLog"});
    }
}

// One delivery just outside the cycle lets every save and audit overflow. What then decides is the
// force flag in the request together with the right of the user.
TEST_F(SaleInboundReturnTsql, ReturnCycleOverflowAndForceOnlyWithTheRight) {
    Db().Exec("update " + dbutil::FullTableName("option_setting") +
              " set content='1' where id='sale_inbound_return_check_return_cycle'");
    // 31 days ago is one day more than the 30 days of C1.
    Db().Exec(
        "insert into Delivery(DeliveryID,Customer_ID,Delivery_Date,[Type],Posted) "
        "values('D1','C1',dateadd(day,-31,getdate()),1,1)");
    Db().Exec(
        "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,Quantity) "
        "values('D100001','D1','A',9)");
    // Sizes M1 and M2 were both delivered, 5 and 4 pieces, so it is the age of the delivery and
    // not a missing one that refuses them.
    Db().Exec("insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S2) values('D100001','RED',5,4)");
    const std::string clerk = Session("U2");

    const auto refused = Post(Gated<SaleInboundReturnAdd>, AddBody(1), clerk);
    EXPECT_EQ(Text(refused, "errmsg"), "超出补货退货周期，退货周期为30天。\n[A/RED/M1, A/RED/M2]");
    // The flag in the extra part tells the client that this refusal is about the cycle.
    EXPECT_EQ(Text(refused, "extra"), R"({"overflow":true})");
    // The clerk has no super right: force is ignored.
    EXPECT_EQ(Text(Post(Gated<SaleInboundReturnAdd>, AddBody(1, R"({"force":true})"), clerk), "extra"),
              R"({"overflow":true})");
    EXPECT_EQ(Scalar("select count(*) from PuReceipt"), "0");
    // For the administrator too, a force that is no yes or no is refused in the server's words
    // and forces nothing; a no is no force.
    for (const char* force :
         {R"("abc")", R"("1e3")", R"(" 100")", "[1]", "{}", R"("a\u0000b")", R"("2024-02-30")"}) {
        // These values are neither yes nor no. The request must fail with 400 and not fall back to
        // an unforced save, which would answer with the overflow flag.
        const auto loose =
            Post(Gated<SaleInboundReturnAdd>, AddBody(1, std::string(R"({"force":)") + force + "}"));
        EXPECT_EQ(Text(loose, "errcode"), "400") << force;
        // The value with the escaped null character has a message of its own. The search looks for
        // the six characters of the escape, because the raw string holds them as written.
        EXPECT_EQ(Text(loose, "errmsg"),
                  std::string_view(force).find("\\u0000") != std::string_view::npos ? "force不能包含空字符"
                                                                                   : "无效的force参数")
            << force;
    }
    // The three spellings of no are accepted as valid, so the answer is the usual overflow refusal
    // even for the administrator.
    for (const char* force : {"false", R"("0")", "0"})
        EXPECT_EQ(
            Text(Post(Gated<SaleInboundReturnAdd>, AddBody(1, std::string(R"({"force":)") + force + "}")),
                 "extra"),
            R"({"overflow":true})")
            << force;
    EXPECT_EQ(Scalar("select count(*) from PuReceipt"), "0");
    // The administrator holds super_check.
    const auto forced = Post(Gated<SaleInboundReturnAdd>, AddBody(1, R"({"force":true})"));
    ASSERT_EQ(Text(forced, "errcode"), "0") << zucommon::util::ToJson(forced);
    const std::string id = Text(forced.at("data").as_object(), "id");

    // The forced save does not carry over: the audit checks the cycle again. Here the answer also
    // says that the user lacks the super right, which the refusal at save did not.
    const auto audit = Post(Gated<SaleInboundReturnState>,
                            R"({"id":")" + id + R"(","state":1,"extra":{"force":true}})", clerk);
    EXPECT_EQ(Text(audit, "extra"), R"({"overflow":true,"super":false})");
    Db().Exec("update [Right] set SuperPower=1 where UserNo='U2'");
    // The session was opened before the update, so the new right counts without another login.
    const auto super = Post(Gated<SaleInboundReturnState>,
                            R"({"id":")" + id + R"(","state":1,"extra":{"force":true}})", clerk);
    EXPECT_EQ(Text(super, "errcode"), "0") << zucommon::util::ToJson(super);
}

// Checks the signs. Refunds and let-off are stored as negative numbers but read back as positive
// ones, and the unsigned debt of the return lowers what the customer owes.
TEST_F(SaleInboundReturnTsql, RefundsReadBackAsPositiveMoneyAndTheDebtFalls) {
    const auto added = Post(Gated<SaleInboundReturnAdd>, AddBody(5));  // 6 pieces at 50: 300
    ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
    const std::string id = Text(added.at("data").as_object(), "id");
    // The bill is posted by SQL and not by the audit, so the receipts and charges inserted next
    // are the only ones it has.
    Db().Exec("update PuReceipt set Posted=1,PostedTime=getdate() where PuReceiptID=?", id);
    Db().Exec(
        "insert into Payment(Payment_No,Customer_ID,Payment,Amount,PureceiptID,Posted) "
        "values('M1','C1',N'现金',-100,?,1)",
        id);
    // The let-off is stored as -2 and the express fee as 10, with the signs that the save uses.
    Db().Exec(
        "insert into Charges(Charge_No,Customer_ID,Item,Amount,PureceiptID,Posted) values"
        "('F1','C1',N'抹零',-2,?,1),('F2','C1',N'快递费',10,?,1)",
        id, id);
    const auto got =
        Post(GatedOrSigned<SaleInboundReturnGet>, R"({"id":")" + id + R"(","extra":{"out_all":true}})");
    ASSERT_EQ(Text(got, "errcode"), "0") << zucommon::util::ToJson(got);
    const JsonObject& bill = got.at("data").as_object();
    EXPECT_EQ(Text(bill, "paid_money"), "100");
    EXPECT_EQ(Text(bill, "change_money"), "2");
    EXPECT_EQ(Text(bill, "express_money"), "10");
    EXPECT_EQ(Text(bill, "bill_amount"), "300");
    // 300 less the 100 refunded and the 2 let off. The express fee is no part of it.
    EXPECT_EQ(Text(bill, "bill_debt"), "198");
    // The amount of 300 plus the express fee of 10.
    EXPECT_EQ(Text(bill, "bill_money"), "310");
    const double last = bill.at("last_debt").to_number<double>();
    // The return is taken off the earlier debt, so the total is lower by the 198 that is still
    // open.
    EXPECT_DOUBLE_EQ(bill.at("total_debt").to_number<double>(), last - 198);
    std::string pays;
    // Joined into one string and searched, so the order of the payments does not matter.
    for (const auto& p : bill.at("pay_datas").as_array())
        pays += Text(p.as_object(), "id") + "=" + Text(p.as_object(), "amount") + ";";
    EXPECT_NE(pays.find("现金=100;"), std::string::npos) << pays;
    EXPECT_NE(pays.find("-change-=2;"), std::string::npos) << pays;
    EXPECT_NE(pays.find("-express-=10;"), std::string::npos) << pays;

    // A second way of paying: the list has a column for each.
    Db().Exec(
        "insert into Payment(Payment_No,Customer_ID,Payment,Amount,PureceiptID,Posted) "
        "values('M2','C1',N'刷卡',-20,?,1)",
        id);
    const auto list = Post(Gated<SaleInboundReturnList>, R"({"reset":true,"filter":{"date_type":"all"}})");
    ASSERT_EQ(Text(list, "errcode"), "0") << zucommon::util::ToJson(list);
    const auto& row = list.at("data").as_array().at(0).as_object();
    // Both refunds as positive money: 100 + 20.
    EXPECT_EQ(Text(row, "paid_money"), "120");
    // 300 - 120 - 2 leaves 178 open, so the bill still counts as having debt.
    EXPECT_EQ(Text(row, "nondebt"), "false");
    // Unlike paid_money, the columns for the single ways of paying keep the stored minus sign.
    EXPECT_EQ(Text(row, "_m_现金_m_"), "-100");
    EXPECT_EQ(Text(row, "_m_刷卡_m_"), "-20");
    EXPECT_EQ(Text(list.at("extra").as_object().at("total").as_object(), "_m_现金_m_"), "-100");
    EXPECT_EQ(Text(list.at("extra").as_object().at("total").as_object(), "_m_刷卡_m_"), "-20");
}

// The option changes the sign of what is printed for the bill itself. The customer's running debt
// must not change with it.
TEST_F(SaleInboundReturnTsql, PrintDataSignsQuantitiesAndDebtsByTheOption) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder cwd(dir.path());
    dir.Write(
        "templates/vantoq/sale_inbound_return.print_data-1.json",
        R"({"q":{{.bill_quantity}},"a":"{{.bill_amount}}","debt":{{.bill_debt}},"total":{{.total_debt}},)"
        R"("last":{{.last_debt}},"paid":{{.paid_money}},"n":{{.__detail_length}},"groups":{{.bill_goods_count}}})");
    // Stored layout 1 makes a request without a print_type take the template ending in "-1".
    Db().Exec("update " + dbutil::FullTableName("print_setting") +
              " set print_type=1 where id='sale_inbound_return'");
    const auto added = Post(Gated<SaleInboundReturnAdd>, AddBody(5));  // 6 pieces at 50: 300
    ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
    const std::string id = Text(added.at("data").as_object(), "id");
    Db().Exec("update PuReceipt set Posted=1,PostedTime=getdate() where PuReceiptID=?", id);
    Db().Exec(
        "insert into Payment(Payment_No,Customer_ID,Payment,Amount,PureceiptID,Posted) "
        "values('M1','C1',N'现金',-100,?,1)",
        id);
    Db().Exec(
        "insert into Charges(Charge_No,Customer_ID,Item,Amount,PureceiptID,Posted) "
        "values('F1','C1',N'抹零',-2,?,1)",
        id);
    // Keeps the printed total debt of both passes: index 0 for positive and 1 for negative.
    std::string totals[2];
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "positive");
        Db().Exec("update " + dbutil::FullTableName("option_setting") +
                      " set content=? where id='sale_inbound_return_print_negative'",
                  negative ? "1" : "0");
        const auto printed = Post(Gated<SaleInboundReturnPrintData>, R"({"id":")" + id + R"("})");
        ASSERT_EQ(Text(printed, "errcode"), "0") << zucommon::util::ToJson(printed);
        const JsonObject& d = printed.at("data").as_object();
        EXPECT_EQ(Text(d, "q"), negative ? "-6" : "6");
        EXPECT_EQ(Text(d, "a"), negative ? "-300" : "300");
        EXPECT_EQ(Text(d, "paid"), negative ? "-100" : "100");
        // 300 - 100 - 2 = 198. No express fee is on this bill.
        EXPECT_EQ(Text(d, "debt"), negative ? "-198" : "198");
        EXPECT_EQ(Text(d, "n"), "1");
        EXPECT_EQ(Text(d, "groups"), "1");
        // The customer's debt falls by the unsigned bill debt either way.
        EXPECT_DOUBLE_EQ(d.at("total").to_number<double>(), d.at("last").to_number<double>() - 198);
        totals[negative ? 1 : 0] = Text(d, "total");
    }
    EXPECT_EQ(totals[0], totals[1]);
    EXPECT_EQ(Text(Post(Gated<SaleInboundReturnPrintData>, R"({"id":"nope"})"), "errmsg"), "单据信息不存在");
}

// The older generation "635" keeps the lines in PuReceiptGoods alone, while "mq" writes them to
// the SS tables as well. Reads and deletes have to follow the same choice.
TEST_F(SaleInboundReturnTsql, LinesByGenerationAndDeleteTakesThem) {
    for (const char* version : {"635", "mq"}) {
        SCOPED_TRACE(version);
        // Replaces the version set by the fixture. Each pass adds, reads and deletes its own bill
        // under one version.
        dbutil::SetErpVersionForTest(std::string(version));
        const auto added = Post(Gated<SaleInboundReturnAdd>, AddBody(2));
        ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
        const std::string id = Text(added.at("data").as_object(), "id");
        const bool old = std::string(version) == "635";
        EXPECT_EQ(Scalar("select count(*) from PuReceiptGoods where PureceiptID='" + id + "'"), "1");
        EXPECT_EQ(Scalar("select count(*) from PuReceiptSSGoods where PureceiptID='" + id + "'"),
                  old ? "0" : "1");
        // The read takes the lines of the generation.
        Db().Exec("update PuReceiptGoods set BalancePrice=7 where PureceiptID=?", id);
        const auto got = Post(GatedOrSigned<SaleInboundReturnGet>, R"({"id":")" + id + R"("})");
        // The price was changed to 7 in the main table only. The old generation reads that table
        // and shows 7, while the new one reads the untouched SS line and shows 50.
        EXPECT_EQ(Text(got.at("data").at("detail").as_array().at(0).as_object(), "price"), old ? "7" : "50");

        const auto del = Post(Gated<SaleInboundReturnDel>, R"({"id":")" + id + R"("})");
        EXPECT_EQ(Text(del, "errcode"), "0") << zucommon::util::ToJson(del);
        for (const char* t : {"PuReceipt", "PuReceiptGoods", "PuReceiptSSGoods"})
            EXPECT_EQ(Scalar(std::string("select count(*) from ") + t + " where PureceiptID='" + id + "'"),
                      "0")
                << t;
        // Counted without a filter, which works because no other bill has size rows in this test.
        EXPECT_EQ(Scalar("select count(*) from PuReceiptDetail"), "0");
        // The application keeps a row of its own for the return, and the delete must take that
        // too.
        EXPECT_EQ(Scalar("select count(*) from " + dbutil::FullTableName("sale_inbound_return") +
                         " where id='" + id + "'"),
                  "0");
        EXPECT_EQ(Text(Post(Gated<SaleInboundReturnDel>, R"({"id":")" + id + R"("})"), "errmsg"),
                  "销售退货单不存在");
    }
}

TEST_F(SaleInboundReturnTsql, AuditCopiesToAShopReturnOrRebuildsFromStaging) {
    // Switches the copying on for customer C1 only.
    Db().Exec(
        "insert into channeloptions(OptionType,ChannelID,[Name],[data]) "
        "values('Customer','C1','Cust_PuReceiptCopyToDealeReturn','1')");
    const auto copied = Post(Gated<SaleInboundReturnAdd>, AddBody(2));
    const std::string id = Text(copied.at("data").as_object(), "id");
    ASSERT_EQ(Text(Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})"), "errcode"),
              "0");
    // The audit writes the id of the new shop return onto the receipt, so the two can be linked in
    // either direction.
    const std::string shop_return =
        Scalar("select DealereturnID from PuReceipt where PuReceiptID='" + id + "'");
    EXPECT_EQ(shop_return.substr(0, 1), "N");
    EXPECT_EQ(
        Scalar("select cast(Flag as varchar)+'/'+cast(cast(Posted as int) as varchar) from Dealereturn"),
        "1/1");
    // The log entry of the audit names the copy as well.
    EXPECT_EQ(Scalar("select F3 from SysLog where [Action]=N'审核'"), shop_return);
    // The shop stock goes out once: through the shop return.
    EXPECT_EQ(Scalar("select sum(Quantity) from CStock where Customer_ID='C1'"), "-3");
    EXPECT_EQ(Scalar("select sum(Quantity) from Stock"), "3");

    // A return that belongs to a shop return: the main lines are rebuilt from the received ones.
    Db().Exec("insert into Dealereturn(DealereturnID,Customer_ID,[Type]) values('N9','C1',1)");
    const std::string body = AddBody(2);
    // Puts return_id in front of the first "remark" in the body, which is the one of the header;
    // the remark of the line comes later.
    const auto linked =
        Post(Gated<SaleInboundReturnAdd>, body.substr(0, body.find("\"remark\"")) + R"("return_id":"N9",)" +
                                              body.substr(body.find("\"remark\"")));
    ASSERT_EQ(Text(linked, "errcode"), "0") << zucommon::util::ToJson(linked);
    const std::string id2 = Text(linked.at("data").as_object(), "id");
    // Spoils the main line on purpose. The audit of a linked return has to replace it, and the 3
    // below can come only from the SS line.
    Db().Exec("update PuReceiptGoods set Quantity=99 where PureceiptID=?", id2);
    ASSERT_EQ(Text(Post(Gated<SaleInboundReturnState>, R"({"id":")" + id2 + R"(","state":1})"), "errcode"),
              "0");
    EXPECT_EQ(Scalar("select Quantity from PuReceiptGoods where PureceiptID='" + id2 + "'"), "3");
    EXPECT_EQ(Scalar("select Flag from Dealereturn where DealereturnID='N9'"), "1");
    EXPECT_EQ(Scalar("select count(*) from Dealereturn"), "2");  // no copy for a linked return
}

// The underscore is a wildcard for one character in a SQL LIKE pattern. The first remark would
// match the keyword if it were used as a pattern, and the second contains it literally.
TEST_F(SaleInboundReturnTsql, BuyoutKeywordsMatchAsLiteralTextUnlessSuper) {
    Configure([](common::config::Config& c) { c.custom.sale_inbound_return_buyout_keyword = {"买_断"}; });
    const std::string clerk = Session("U2");
    struct Case {
        const char* remark;
        bool refused;
    };
    for (const Case& c : {Case{"买A断", false}, Case{"已买_断的", true}}) {
        SCOPED_TRACE(c.remark);
        std::string body = AddBody(1);
        // Replaces the remark of the line, the one place where "worn" stands in the body.
        body.replace(body.find("worn"), 4, c.remark);
        const auto added = Post(Gated<SaleInboundReturnAdd>, body, clerk);
        ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
        const std::string id = Text(added.at("data").as_object(), "id");
        const auto audit = Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})", clerk);
        // A successful audit carries no message, hence "<absent>" for the remark that does not
        // match.
        EXPECT_EQ(Text(audit, "errmsg"), c.refused ? "此单据有退货买断相关描述，没有权限审核。" : "<absent>");
    }
    Db().Exec("update [Right] set SuperPower=1 where UserNo='U2'");
    // The first bill was audited in the loop, so the one still open is the bill with the keyword.
    const std::string id = Scalar("select PuReceiptID from PuReceipt where isnull(Posted,0)=0");
    // The same bill and the same session pass now that the user has SuperPower.
    EXPECT_EQ(
        Text(Post(Gated<SaleInboundReturnState>, R"({"id":")" + id + R"(","state":1})", clerk), "errcode"),
        "0");
}

// Renders the same bill in each print form with the negative option on and compares the structure
// of the detail: groups of rows for forms 0 to 2, a flat list for form 3 and size groups for form
// 4.
TEST_F(SaleInboundReturnTsql, EveryPrintFormLaysOutTheLines) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder cwd(dir.path());
    const auto added = Post(Gated<SaleInboundReturnAdd>, AddBody(2));  // A RED: M1 2, M2 1
    const std::string id = Text(added.at("data").as_object(), "id");
    Db().Exec("update " + dbutil::FullTableName("option_setting") +
              " set content='1' where id='sale_inbound_return_print_negative'");
    struct Case {
        int type;
        std::string expected;
    };
    // Form 0 gives a row per size of the class, so M3 appears with a null. The other forms add the
    // line up to -3 and have no size name.
    const Case cases[] = {
        {0, R"([[{"q":-2,"size":"M1"},{"q":-1,"size":"M2"},{"q":null,"size":"M3"}]])"},
        {1, R"([[{"q":-3,"size":null}]])"},
        {2, R"([[{"q":-3,"size":null}]])"},
        {3, R"([{"q":-3,"size":null}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The template's "if" treats a zero like a missing value, so an empty size comes out as
        // null and not as 0.
        const std::string row =
            R"({"q":{{if .quantity}}{{.quantity}}{{else}}null{{end}},"size":{{if .size_name}}"{{.size_name}}"{{else}}null{{end}}})";
        // The index variables put a comma before each element but the first, which keeps the
        // output valid JSON for any number of groups and rows.
        const std::string group =
            c.type == 3
                ? ""
                : R"({{range $i, $g := .detail}}{{if $i}},{{end}}[{{range $j, $r := $g}}{{if $j}},{{end}}{{with $r}})" +
                      row + "{{end}}{{end}}]{{end}}";
        const std::string flat =
            R"({{range $i, $r := .detail}}{{if $i}},{{end}}{{with $r}})" + row + "{{end}}{{end}}";
        // Form 0 uses the template without a suffix; the others have their number added.
        dir.Write("templates/vantoq/sale_inbound_return.print_data" +
                      (c.type ? "-" + std::to_string(c.type) : std::string()) + ".json",
                  "[" + (c.type == 3 ? flat : group) + "]");
        const auto printed = Post(Gated<SaleInboundReturnPrintData>,
                                  R"({"id":")" + id + R"(","print_type":)" + std::to_string(c.type) + "}");
        ASSERT_EQ(Text(printed, "errcode"), "0") << zucommon::util::ToJson(printed);
        EXPECT_EQ(Text(printed, "data"), c.expected);
    }
    // The size groups: the negated sizes of the line.
    dir.Write(
        "templates/vantoq/sale_inbound_return.print_data-4.json",
        R"({"groups":{{.group_count}},"q":{{range .detail}}{{range .detail}}{{.quantity}}{{end}}{{end}},"s1":{{range .detail}}{{range .detail}}{{.s1}}{{end}}{{end}}})");
    // Form 4 nests the lines inside size groups, hence the double range. The values are joined
    // without separators, which works because there is one group with one line: -3 pieces, of
    // which -2 are in s1.
    const auto grouped = Post(Gated<SaleInboundReturnPrintData>, R"({"id":")" + id + R"(","print_type":4})");
    ASSERT_EQ(Text(grouped, "errcode"), "0") << zucommon::util::ToJson(grouped);
    EXPECT_EQ(Text(grouped, "data"), R"({"groups":1,"q":-3,"s1":-2})");
}

// Every key a print form puts into the map, for a bill with goods A on lines 1 and 3 and goods B
// on line 2, printed plain and negated.
TEST_F(SaleInboundReturnTsql, PrintFormsKeepTheirWholeLayout) {
    testsupport::TempFolder dir;
    testsupport::ScopedWorkingFolder cwd(dir.path());
    // Its tag price of 70 differs from the 100 of goods A, so the amounts at tag price show which
    // goods a row took it from.
    Db().Exec(
        "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,DpPrice3) "
        "values('B',N'长裤','C3',60,70)");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('B','RED')");
    // The lines are 3 pieces of A at 50, 1 of B at 30 and 4 of A at 45. That makes 8 pieces and
    // 150 + 30 + 180 = 360; at tag prices it is 7 x 100 + 70 = 770.
    const std::string body =
        R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","bill_date":"2026-03-04 10:00","state":0,)"
        R"("detail":[{"goods_id":"A","price":50,"remark":"worn","detail":[{"color_id":"RED","size_id":"M1","quantity":2},)"
        R"({"color_id":"RED","size_id":"M2","quantity":1}]},)"
        R"({"goods_id":"B","price":30,"detail":[{"color_id":"RED","size_id":"M1","quantity":1}]},)"
        R"({"goods_id":"A","price":45,"detail":[{"color_id":"RED","size_id":"M3","quantity":4}]}]},"extra":{}})";
    const auto added = Post(Gated<SaleInboundReturnAdd>, body);
    ASSERT_EQ(Text(added, "errcode"), "0") << zucommon::util::ToJson(added);
    const std::string id = Text(added.at("data").as_object(), "id");
    // Asks for the keys of all forms at once. A key that a form does not set prints as "<no
    // value>", so the test notices a key that appears or vanishes.
    const std::string keys =
        R"("d":"{{.detail}}","n":"{{.__detail_length}}","c":"{{.bill_goods_count}}","sizes":"{{.sizes}}",)"
        R"("last":"{{.sizes_last_index}}","q":"{{.bill_quantity}}","a":"{{.bill_amount}}","u":"{{.bill_unit_amount}}",)"
        R"("groups":"{{.group_count}}","widest":"{{.max_size_count}}","rows":"{{.detail_count}}",)"
        R"("remarks":"{{.goods_remark_count}}")";
    // The five templates are identical, so differences between the results come from the data of
    // the form.
    for (int type = 0; type <= 4; ++type)
        dir.Write("templates/vantoq/sale_inbound_return.print_data" +
                      (type ? "-" + std::to_string(type) : std::string()) + ".json",
                  "{" + keys + "}");
    struct Case {
        int type;
        bool negative;
        std::string expected;
    };
    // Form 0 has 3 lines x 3 sizes = 9 rows and the forms 1 to 3 have 3. Forms 0 to 2 group by
    // goods with the line at 45 before the one at 50, although they were entered the other way
    // round. Form 3 is flat and puts B first. In form 4 "_islast" marks the last line of each
    // goods. The negative cases flip quantities and amounts, while prices keep their sign.
    const Case cases[] =
        {
            {0, false,
             R"json({"a":"360","c":"2","d":"[[map[amount:0 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:0 size_id:M1 size_name:M1 unit_amount:0 unit_price:100] map[amount:0 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:0 size_id:M2 size_name:M2 unit_amount:0 unit_price:100] map[amount:180 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:4 size_id:M3 size_name:M3 unit_amount:400 unit_price:100] map[amount:100 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:2 size_id:M1 size_name:M1 unit_amount:200 unit_price:100] map[amount:50 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:1 size_id:M2 size_name:M2 unit_amount:100 unit_price:100] map[amount:0 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:0 size_id:M3 size_name:M3 unit_amount:0 unit_price:100]] [map[amount:30 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:1 size_id:M1 size_name:M1 unit_amount:70 unit_price:70] map[amount:0 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:0 size_id:M2 size_name:M2 unit_amount:0 unit_price:70] map[amount:0 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:0 size_id:M3 size_name:M3 unit_amount:0 unit_price:70]]]","groups":"\u003cno value\u003e","last":"\u003cno value\u003e","n":"9","q":"8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"\u003cno value\u003e","u":"770","widest":"\u003cno value\u003e"})json"},
            {1, false,
             R"json({"a":"360","c":"2","d":"[[map[amount:180 code:A id:A name:衬衫 price:45 quantity:4 unit_amount:400 unit_price:100] map[amount:150 code:A id:A name:衬衫 price:50 quantity:3 unit_amount:300 unit_price:100]] [map[amount:30 code:B id:B name:长裤 price:30 quantity:1 unit_amount:70 unit_price:70]]]","groups":"\u003cno value\u003e","last":"\u003cno value\u003e","n":"3","q":"8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"\u003cno value\u003e","u":"770","widest":"\u003cno value\u003e"})json"},
            {2, false,
             R"json({"a":"360","c":"2","d":"[[map[amount:180 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:4 unit_amount:400 unit_price:100] map[amount:150 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:3 unit_amount:300 unit_price:100]] [map[amount:30 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:1 unit_amount:70 unit_price:70]]]","groups":"\u003cno value\u003e","last":"\u003cno value\u003e","n":"3","q":"8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"\u003cno value\u003e","u":"770","widest":"\u003cno value\u003e"})json"},
            {3, false, R"json({"a":"360","c":"\u003cno value\u003e","d":"[map[amount:30 code:B color_id:RED color_name:红 name:长裤 price:30 quantity:1 s1:1 s2:0 s3:0 unit_amount:70 unit_price:70] map[amount:180 code:A color_id:RED color_name:红 name:衬衫 price:45 quantity:4 s1:0 s2:0 s3:4 unit_amount:400 unit_price:100] map[amount:150 code:A color_id:RED color_name:红 name:衬衫 price:50 quantity:3 s1:2 s2:1 s3:0 unit_amount:300 unit_price:100]]","groups":"\u003cno value\u003e","last":"0","n":"3","q":"8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"[[M1 M2 M3]]","u":"770","widest":"\u003cno value\u003e"})json"},
            {4, false,
             R"json({"a":"360","c":"2","d":"[map[_prnRowIndex:0 detail:[map[amount:180 code:A color_id:RED color_name:红 helpremember: name:衬衫 price:45 quantity:4 remark: s1:0 s2:0 s3:4 sizegroup:C3 unit_amount:400 unit_price:100] map[_islast:true amount:150 code:A color_id:RED color_name:红 helpremember: name:衬衫 price:50 quantity:3 remark:worn s1:2 s2:1 s3:0 sizegroup:C3 unit_amount:300 unit_price:100] map[_islast:true amount:30 code:B color_id:RED color_name:红 helpremember: name:长裤 price:30 quantity:1 remark: s1:1 s2:0 s3:0 sizegroup:C3 unit_amount:70 unit_price:70]] padding_size_count:0 padding_sizes:[] sizegroup:C3 sizes:[map[field:s1 size:M1] map[field:s2 size:M2] map[field:s3 size:M3]]]]","groups":"1","last":"\u003cno value\u003e","n":"\u003cno value\u003e","q":"8","remarks":"1","rows":"3","sizes":"\u003cno value\u003e","u":"770","widest":"3"})json"},
            {0, true,
             R"json({"a":"-360","c":"2","d":"[[map[amount:0 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:0 size_id:M1 size_name:M1 unit_amount:0 unit_price:100] map[amount:0 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:0 size_id:M2 size_name:M2 unit_amount:0 unit_price:100] map[amount:-180 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:-4 size_id:M3 size_name:M3 unit_amount:-400 unit_price:100] map[amount:-100 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:-2 size_id:M1 size_name:M1 unit_amount:-200 unit_price:100] map[amount:-50 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:-1 size_id:M2 size_name:M2 unit_amount:-100 unit_price:100] map[amount:0 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:0 size_id:M3 size_name:M3 unit_amount:0 unit_price:100]] [map[amount:-30 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:-1 size_id:M1 size_name:M1 unit_amount:-70 unit_price:70] map[amount:0 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:0 size_id:M2 size_name:M2 unit_amount:0 unit_price:70] map[amount:0 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:0 size_id:M3 size_name:M3 unit_amount:0 unit_price:70]]]","groups":"\u003cno value\u003e","last":"\u003cno value\u003e","n":"9","q":"-8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"\u003cno value\u003e","u":"-770","widest":"\u003cno value\u003e"})json"},
            {1, true,
             R"json({"a":"-360","c":"2","d":"[[map[amount:-180 code:A id:A name:衬衫 price:45 quantity:-4 unit_amount:-400 unit_price:100] map[amount:-150 code:A id:A name:衬衫 price:50 quantity:-3 unit_amount:-300 unit_price:100]] [map[amount:-30 code:B id:B name:长裤 price:30 quantity:-1 unit_amount:-70 unit_price:70]]]","groups":"\u003cno value\u003e","last":"\u003cno value\u003e","n":"3","q":"-8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"\u003cno value\u003e","u":"-770","widest":"\u003cno value\u003e"})json"},
            {2, true,
             R"json({"a":"-360","c":"2","d":"[[map[amount:-180 code:A color_id:RED color_name:红 id:A name:衬衫 price:45 quantity:-4 unit_amount:-400 unit_price:100] map[amount:-150 code:A color_id:RED color_name:红 id:A name:衬衫 price:50 quantity:-3 unit_amount:-300 unit_price:100]] [map[amount:-30 code:B color_id:RED color_name:红 id:B name:长裤 price:30 quantity:-1 unit_amount:-70 unit_price:70]]]","groups":"\u003cno value\u003e","last":"\u003cno value\u003e","n":"3","q":"-8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"\u003cno value\u003e","u":"-770","widest":"\u003cno value\u003e"})json"},
            {3, true,
             R"json({"a":"-360","c":"\u003cno value\u003e","d":"[map[amount:-30 code:B color_id:RED color_name:红 name:长裤 price:30 quantity:-1 s1:-1 s2:0 s3:0 unit_amount:-70 unit_price:70] map[amount:-180 code:A color_id:RED color_name:红 name:衬衫 price:45 quantity:-4 s1:0 s2:0 s3:-4 unit_amount:-400 unit_price:100] map[amount:-150 code:A color_id:RED color_name:红 name:衬衫 price:50 quantity:-3 s1:-2 s2:-1 s3:0 unit_amount:-300 unit_price:100]]","groups":"\u003cno value\u003e","last":"0","n":"3","q":"-8","remarks":"\u003cno value\u003e","rows":"\u003cno value\u003e","sizes":"[[M1 M2 M3]]","u":"-770","widest":"\u003cno value\u003e"})json"},
            {4, true,
             R"json({"a":"-360","c":"2","d":"[map[_prnRowIndex:0 detail:[map[amount:-180 code:A color_id:RED color_name:红 helpremember: name:衬衫 price:45 quantity:-4 remark: s1:0 s2:0 s3:-4 sizegroup:C3 unit_amount:-400 unit_price:100] map[_islast:true amount:-150 code:A color_id:RED color_name:红 helpremember: name:衬衫 price:50 quantity:-3 remark:worn s1:-2 s2:-1 s3:0 sizegroup:C3 unit_amount:-300 unit_price:100] map[_islast:true amount:-30 code:B color_id:RED color_name:红 helpremember: name:长裤 price:30 quantity:-1 remark: s1:-1 s2:0 s3:0 sizegroup:C3 unit_amount:-70 unit_price:70]] padding_size_count:0 padding_sizes:[] sizegroup:C3 sizes:[map[field:s1 size:M1] map[field:s2 size:M2] map[field:s3 size:M3]]]]","groups":"1","last":"\u003cno value\u003e","n":"\u003cno value\u003e","q":"-8","remarks":"1","rows":"3","sizes":"\u003cno value\u003e","u":"-770","widest":"3"})json"},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.negative ? " negative" : ""));
        // The option is written before each print, since the cases switch between the two signs.
        Db().Exec("update " + dbutil::FullTableName("option_setting") +
                      " set content=? where id='sale_inbound_return_print_negative'",
                  c.negative ? "1" : "0");
        const auto printed = Post(Gated<SaleInboundReturnPrintData>,
                                  R"({"id":")" + id + R"(","print_type":)" + std::to_string(c.type) + "}");
        ASSERT_EQ(Text(printed, "errcode"), "0") << zucommon::util::ToJson(printed);
        // Data is compared as JSON text with its keys in sorted order and the angle brackets
        // escaped, which is the form the expected strings use.
        EXPECT_EQ(Text(printed, "data"), c.expected);
    }
}

// The bodies have more than one reason to fail in several cases, so the message shows which check
// comes first.
TEST_F(SaleInboundReturnTsql, RefusalsOfTheRequestComeInOrder) {
    struct Case {
        const httpsrv::Handler* route;
        std::string body, errmsg;
    };
    // Starts with a comma because it is put behind the other members of the data object.
    const std::string d =
        R"(,"detail":[{"goods_id":"A","detail":[{"color_id":"RED","size_id":"M1","quantity":1}]}])";
    // Goods A is barred for C1 from the start, so the cases that complain about the warehouse or a
    // missing entry show that those checks come before the blacklist.
    Db().Exec("insert into RGBlacklist(goods_no,Customer_ID) values('A','C1')");
    // The two state cases name W1, which is no bill here, and still get the message about the
    // state: the value is judged before the bill is looked up.
    const Case cases[] = {
        {&Gated<SaleInboundReturnAdd>, R"({"fields":[],"data":{"customer_id":"C1")" + d + "}}",
         "收货仓库不能为空"},
        {&Gated<SaleInboundReturnAdd>,
         R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":" ")" + d + "}}", "退货客户不能为空"},
        {&Gated<SaleInboundReturnAdd>,
         R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1","detail":[]}})", "出货明细不能为空"},
        {&Gated<SaleInboundReturnAdd>, R"({"fields":["nothing"],"data":{}})",
         "<absent>"},  // no listed key named
        // A return posted at save never books stock under a place that is not there.
        {&Gated<SaleInboundReturnAdd>,
         R"({"fields":[],"data":{"warehouse_id":"NOWH","customer_id":"C1","state":1)" + d + "}}",
         "仓库[NOWH]不存在"},
        {&Gated<SaleInboundReturnAdd>,
         R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C9")" + d + "}}", "客户[C9]不存在"},
        {&Gated<SaleInboundReturnAdd>,
         R"({"fields":[],"data":{"warehouse_id":"W1","customer_id":"C1")" + d + "}}",
         "黑名单货品不能退货。A"},
        {&Gated<SaleInboundReturnState>, R"({"id":"W1","state":0})", "未实现反审核功能"},
        {&Gated<SaleInboundReturnState>, R"({"id":"W1","state":2})", "无效的state参数"},
        {&GatedOrSigned<SaleInboundReturnGet>, R"({"id":"nope"})", "单据信息不存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Text(Post(*c.route, c.body), "errmsg"), c.errmsg);
    }
    // None of the refused saves, including the one with state 1, may leave a header behind.
    EXPECT_EQ(Scalar("select count(*) from PuReceipt"), "0");
}

// U2 holds rights to add, change and audit, but none to see amounts, so money must be gone from
// the rows, the totals and the columns alike.
TEST_F(SaleInboundReturnTsql, ListWithoutTheAmountRightHidesMoney) {
    ASSERT_EQ(Text(Post(Gated<SaleInboundReturnAdd>, AddBody(2)), "errcode"), "0");
    // The state filter is sent as the text "0" here and as the number 1 below; both forms have to
    // work.
    const auto list = Post(Gated<SaleInboundReturnList>,
                           R"({"reset":true,"filter":{"date_type":"all","state":"0"}})", Session("U2"));
    ASSERT_EQ(Text(list, "errcode"), "0") << zucommon::util::ToJson(list);
    const auto& row = list.at("data").as_array().at(0).as_object();
    EXPECT_EQ(Text(row, "quantity"), "3");
    // Expects the keys to be missing altogether; a null would read as "null" and fail the check.
    for (const char* hidden : {"amount", "total_amount", "paid_money", "change_money", "express_money"})
        EXPECT_EQ(Text(row, hidden), "<absent>") << hidden;
    const auto& extra = list.at("extra").as_object();
    EXPECT_EQ(Text(extra, "total"), R"({"quantity":3})");
    std::string columns;
    for (const auto& c : extra.at("columns").as_array())
        columns += Text(c.as_object(), "field") + ",";
    // The fields are joined in their order, so an added, moved or reappearing money column changes
    // the string.
    EXPECT_EQ(
        columns,
        "code,manual_code,warehouse_code,warehouse_name,customer_code,customer_name,salesman_name,bill_date,"
        "audit_time,quantity,return_code,cuser_code,cuser_name,remark,state,finished,state_text,outbound_"
        "mode,"
        "remark,");
    // Audited only: none yet.
    const auto audited =
        Post(Gated<SaleInboundReturnList>, R"({"reset":true,"filter":{"date_type":"all","state":1}})");
    EXPECT_EQ(audited.at("data").as_array().size(), 0u);
}

// Five bills in pages of 2 need three pages, the last with a single row.
TEST_F(SaleInboundReturnTsql, ListPagesEveryBillOnce) {
    std::set<std::string> added;
    for (int i = 0; i < 5; ++i) {
        const auto reply = Post(Gated<SaleInboundReturnAdd>, AddBody(2));
        ASSERT_EQ(Text(reply, "errcode"), "0") << zucommon::util::ToJson(reply);
        added.insert(Text(reply.at("data").as_object(), "id"));
    }
    // Captures by reference because Post is a member here and needs the session of the fixture.
    const auto post = [&](const std::string& body) { return Post(Gated<SaleInboundReturnList>, body); };
    const auto seen = testsupport::ReadAllPages(post, R"({"filter":{"date_type":"all"}})", 2);
    // The two checks complete each other: equal sets mean that no bill was skipped, and equal
    // sizes mean that none came twice.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), added);
    EXPECT_EQ(seen.size(), added.size());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

// The sale outbound bill through its routes on the T-SQL engine (stand-in ERP, real installer)
// with a real redis-server for the session: add, read, audit, print, list, and the stock,
// payment and accounting rows it leaves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <ctime>
#include "common/config/config.h"
#include "common/utils/cipher.h"
#include "httpsrv/vantoq/httppost/post_goods_base_size_group.h"
#include "httpsrv/vantoq/httppost/post_sale_distribute_get.h"
#include "httpsrv/vantoq/httppost/post_sale_outbound.h"
#include "httpsrv/vantoq/route.h"
#include "support/handler_tsql_fixture.h"
#include "support/list_pages.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using zucommon::util::JsonObject;

// Every test starts from the same small ERP: warehouse W1, customer C1, goods A in colour RED with
// five sizes, and the logged-in admin U1. Many tests count rows over a whole table, so they rely
// on SetUp having emptied it first.
class SaleOutboundFlow : public testsupport::HandlerTsqlTest {
protected:
    // The order matters. The base may skip or fail, and then nothing here may touch the database.
    // Configure edits the config before it goes live, and Reset deletes and writes back the user
    // rows before LogIn names U1.
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        common::config::Config c = MakeConfig();
        Configure(c);
        common::config::SetConfigForTest(c);
        Reset();
        LogIn("U1");
    }
    // Hook for a derived fixture to switch options on. It runs from SetUp, not from a constructor,
    // so the override is the one called, and its changes are in place before the first request.
    virtual void Configure(common::config::Config&) {}

    // Empties the tables and seeds them again. Rows of an earlier test would otherwise change the
    // whole-table counts and sums below. Tables missing from this list, such as GoodsLabel or
    // Sorting, must be cleared by the test that uses them.
    void Reset() {
        EmptyTables({"DictSize",       "DictColor", "Goods",         "GoodsColor",     "Customer",
                     "Warehouse",      "Delivery",  "DeliveryGoods", "DeliveryDetail", "Stock",
                     "StockDetail",    "Payment",   "Charges",       "BillPrint",      "SysLog",
                     "LogData",        "Right",     "HStock",        "HReceivable",    "Accounting",
                     "AccountingList", "ShopTin",   "channeloptions"});
        // These two tables belong to the vantoq schema and get their own statements. The user row
        // must go before U1 is inserted again at the end.
        Db().Exec("delete from vantoq.ztuser; delete from vantoq.sale_outbound");
        // Size C5-k has its quantity in column Sk, so C5-3 is read from S3. The bill uses only
        // C5-1 and C5-2, which leaves three sizes without a quantity.
        for (int k = 1; k <= 5; ++k)
            Db().Exec("insert into DictSize(Size_Class,[Size],FieldName) values('C5',?,?)", "C5-" + std::to_string(k),
                      "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        // The goods price of 100 differs from the 50 on the bill, so a test can tell unit_price
        // from the price actually charged.
        Db().Exec("insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice) values('A',N'衬衫','C5',100)");
        Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('A','RED')");
        // Name and abbreviation differ, so the customer_name check shows which of the two is
        // returned. The 批发 value matters to the label test, where the audit moves a label to
        // status 6.
        Db().Exec("insert into Customer(Customer_ID,Customer_Na,Abbrev,Mathod) values('C1',N'一店',N'一',N'批发')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na,Company_ID) values('W1',N'总仓','CO1')");
        Db().Exec("insert into [Right](UserNo,UserName) values('U1',N'张三')");
        // U1 is an admin and sees the money columns. The list test adds U2 with isadmin 0 to see
        // the same list without them.
        Db().Exec("insert into vantoq.ztuser(id,isadmin) values('U1',1)");
    }

    // Posts the body to the handler under the /vantoq prefix and returns only the reply's
    // envelope. The handler and the path are passed separately, so a caller must keep the two in
    // step.
    JsonObject Call(const httpsrv::Handler& route, const std::string& path, const std::string& body) {
        return PostRoute(route, body, session_, "/vantoq" + path).envelope;
    }
    // Folds a reply into one string, so a single comparison checks success or the exact refusal
    // text. errmsg is read only when errcode is not 0, because a successful reply may hold nothing
    // but errcode.
    static std::string Err(const JsonObject& reply) {
        return reply.at("errcode").as_int64() == 0 ? "(ok)" : std::string(reply.at("errmsg").as_string());
    }
    // Saves a bill and returns its new id. A failure is recorded without stopping the test, and
    // the result is then empty, so callers that go on to use the id assert that it is not empty.
    std::string Add(const std::string& data) {
        const auto reply = Call(Gated<SaleOutboundAdd>, "/sale_outbound.add", R"({"fields":[],"data":)" + data + "}");
        EXPECT_EQ(Err(reply), "(ok)");
        return reply.contains("data") ? std::string(reply.at("data").at("id").as_string()) : "";
    }

    // The amounts used throughout come from this bill: 2 + 3 = 5 pieces at 50 make 250, with 100
    // paid in cash, 5 of change and 12 of express fee. The blanks around C1 are deliberate. Tests
    // edit the text by position and by search: insert(1, ...) adds a member right after the
    // opening brace, and the pay lines are found by their exact spelling, so a change of spacing
    // here breaks those edits.
    static constexpr const char* kBill =
        R"({"warehouse_id":"W1","customer_id":" C1 ","bill_date":"2030-05-01 10:30:00","salesman_id":"S1",
            "remark":"急","balance_account_id":"现金",
            "pay_datas":[{"id":"现金","amount":100},{"id":"-change-","amount":5},{"id":"-express-","amount":12}],
            "detail":[{"goods_id":"A","price":50,"detail":[{"color_id":"RED","size_id":"C5-1","quantity":2},
                                                          {"color_id":"RED","size_id":"C5-2","quantity":3}]}]})";

    std::string session_;  // the session of Call; empty: the last LogIn's
};

// One bill is carried through its whole life, and each step needs the one before it: the print
// count shows up in the list, and the refusals at the end depend on the audit.
TEST_F(SaleOutboundFlow, AddGetAuditPrintList) {
    const std::string id = Add(kBill);
    ASSERT_FALSE(id.empty());
    // Customer_ID comes back as C1, so the blanks sent around it were trimmed before the row was
    // stored.
    EXPECT_EQ(Db().QueryScalar("select convert(char(10),Delivery_Date,120)+'|'+Customer_ID+'|'+[Mode]+'|'+"
                               "cast([Type] as varchar) from Delivery where DeliveryID=?",
                               id),
              "2030-05-01|C1|补货|1");
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment"), "0");  // unaudited: pay lines stay on the own row

    // The id is sent with a blank on both sides and the bill is still found. The print data route
    // further down refuses an id with a trailing blank.
    auto get = Call(GatedOrSigned<SaleOutboundGet>, "/sale_outbound.get", R"({"id":" )" + id + R"( "})");
    ASSERT_EQ(Err(get), "(ok)");
    const auto& bill = get.at("data").as_object();
    // Comparing the JSON text fixes the order of the lines and of the members too: an unaudited
    // bill returns its pay lines just as they were sent.
    EXPECT_EQ(zucommon::util::ToJson(bill.at("pay_datas")),
              R"([{"id":"现金","amount":100},{"id":"-change-","amount":5},{"id":"-express-","amount":12}])");
    ASSERT_EQ(bill.at("detail").as_array().size(), 1u);
    const auto& line = bill.at("detail").as_array()[0].as_object();
    EXPECT_EQ(line.at("code").as_string(), "A");
    EXPECT_EQ(line.at("unit_price").to_number<double>(), 100);
    EXPECT_EQ(line.at("detail").as_array().size(), 5u);  // every size of the class, with its quantity
    // This is not a property of the bill alone. It is 5 here because C5 is the only size class;
    // another test gets 12 for a bill of the same goods once wider classes exist.
    EXPECT_EQ(bill.at("size_count").as_int64(), 5);
    EXPECT_EQ(bill.at("customer_name").as_string(), "一店");

    // Audit, then a second audit.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":")" + id + R"(","state":1})")),
              "(ok)");
    // The second audit must be refused before it writes anything. The stock, payment, charge and
    // log checks that follow run after both calls, so a double posting would show up in them.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":")" + id + R"(","state":1})")),
              "出货单已经审核过了，不能重复审核");
    EXPECT_EQ(Db().QueryScalar("select cast(Posted as int) from Delivery where DeliveryID=?", id), "1");
    // Stock was empty, so shipping 2 + 3 pieces leaves -5: the audit makes the missing stock row
    // and lets it go below zero.
    EXPECT_EQ(Db().QueryScalar("select sum(Quantity) from Stock where Warehouse_No='W1'"), "-5");
    // Only the real pay way becomes a Payment row. The -change- and -express- lines go to Charges,
    // which is checked next.
    EXPECT_EQ(Db().QueryScalar("select Amount from Payment where DeliveryID=? and Posted=1 and Payment=N'现金'", id),
              "100.00");
    // Change is booked with its sign turned, as -5.00, and the express fee as 12.00. Ordering by
    // Amount therefore puts the change first and makes the two indexes below reliable.
    const auto fees = Db().Query("select Item,Amount from Charges where DeliveryID=? and Posted=1 order by Amount", id);
    ASSERT_EQ(fees.size(), 2u);
    EXPECT_EQ(fees[0].Text("Amount"), "-5.00");
    EXPECT_EQ(fees[1].Text("Amount"), "12.00");
    // Exactly one log row, although the audit was called twice.
    EXPECT_EQ(Db().QueryScalar("select count(*) from SysLog where F1=? and [Action]=N'审核'", id), "1");

    // out_all asks for the computed sums as well, which are checked below.
    get = Call(GatedOrSigned<SaleOutboundGet>, "/sale_outbound.get",
               R"({"id":")" + id + R"(","extra":{"out_all":true}})");
    ASSERT_EQ(Err(get), "(ok)");
    const auto& audited = get.at("data").as_object();
    std::vector<std::string> pays;
    // Each line is turned into "id=amount" and the result is sorted, so the check does not depend
    // on the order of the lines after the audit. The change reads as 5 again, although its charge
    // row holds -5.
    for (const auto& p : audited.at("pay_datas").as_array())
        pays.push_back(std::string(p.at("id").as_string()) + "=" + zucommon::util::ToJson(p.at("amount")));
    std::sort(pays.begin(), pays.end());
    EXPECT_THAT(pays, ElementsAre("-change-=5", "-express-=12", "现金=100"));
    // 5 pieces at 50 make the bill amount of 250.
    EXPECT_EQ(audited.at("bill_amount").to_number<double>(), 250);
    // 250 less 100 cash less 5 change leaves 145. The express fee is not part of this debt.
    EXPECT_EQ(audited.at("bill_debt").to_number<double>(), 145);
    // 250 plus the express fee of 12. The change is not taken off here, while total_amount in the
    // list does take it off.
    EXPECT_EQ(audited.at("bill_money").to_number<double>(), 262);

    // Two prints, then the print data.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Err(Call(Gated<SaleOutboundPrint>, "/sale_outbound.print", R"({"id":")" + id + R"("})")), "(ok)");
    // The counter is one quantity per bill and type, raised by each print: two calls give 2.
    EXPECT_EQ(Db().QueryScalar("select Quantity from BillPrint where BillNo=? and BillType='Wout'", id), "2");
    {
        // Templates are looked up by a path relative to the working folder, so the folder has to
        // be switched before the call. cwd is declared after folder and is therefore destroyed
        // first, before the folder it points to goes away.
        testsupport::TempFolder folder;
        // print_type 1 picks the template with the suffix -1. A quoted placeholder gives a string
        // and a bare one a number, which is why amount comes out as "250" and debt as 145.
        folder.Write("templates/vantoq/sale_outbound.print_data-1.json",
                     R"({"id":"{{.id}}","amount":"{{.bill_amount}}","debt":{{.bill_debt}},"n":{{.__detail_length}}})");
        testsupport::ScopedWorkingFolder cwd(folder.path());
        const auto print = Call(Gated<SaleOutboundPrintData>, "/sale_outbound.print_data",
                                R"({"id":")" + id + R"(","print_type":1})");
        ASSERT_EQ(Err(print), "(ok)");
        // The members come out in alphabetical order, not in the order of the template, so the
        // expected text starts with amount.
        EXPECT_EQ(zucommon::util::ToJson(print.at("data")),
                  R"({"amount":"250","debt":145,"id":")" + id + R"(","n":1})");
        // The id is taken literally here: with one trailing blank the bill counts as missing.
        EXPECT_EQ(Err(Call(Gated<SaleOutboundPrintData>, "/sale_outbound.print_data",
                           R"({"id":")" + id + R"( ","print_type":1})")),
                  "单据信息不存在");
    }

    // The list counts the prints under the counter's type and sums each pay way.
    const auto list = Call(Gated<SaleOutboundList>, "/sale_outbound.list",
                           R"({"rpttag":"","offset":0,"limit":0,"filter":{"date_type":"all"}})");
    ASSERT_EQ(Err(list), "(ok)");
    ASSERT_EQ(list.at("data").as_array().size(), 1u);
    const auto& row = list.at("data").as_array()[0].as_object();
    EXPECT_EQ(row.at("print_times").as_int64(), 2);
    // 250 less 5 change plus 12 express fee.
    EXPECT_EQ(row.at("total_amount").to_number<double>(), 257);
    EXPECT_EQ(row.at("state_text").as_string(), "欠款已打印");
    EXPECT_EQ(row.at("recv_state_text").as_string(), "已部分收款");
    // Each pay way gets a column named after it between _m_ marks. The express line appears under
    // its display name 快递费 and not under -express-.
    EXPECT_EQ(row.at("_m_现金_m_").to_number<double>(), 100);
    EXPECT_EQ(row.at("_m_快递费_m_").to_number<double>(), 12);
    const auto& extra = list.at("extra").as_object();
    // A limit of 0 in the request does not mean an empty page: the reply falls back to 20 rows.
    EXPECT_EQ(extra.at("limit").as_int64(), 20);
    EXPECT_EQ(extra.at("rptcount").as_int64(), 1);
    EXPECT_EQ(extra.at("total").at("quantity").as_int64(), 5);
    EXPECT_EQ(extra.at("total").at("_m_现金_m_").to_number<double>(), 100);

    // A further page of the same run still carries the pay way columns.
    const std::string tag(extra.at("rpttag").as_string());
    // The tag of the first reply stands in for the filter, which is not sent again. The rows come
    // from the run that the first call built.
    const auto page = Call(Gated<SaleOutboundList>, "/sale_outbound.list",
                           R"({"rpttag":")" + tag + R"(","offset":0,"limit":10})");
    ASSERT_EQ(Err(page), "(ok)");
    ASSERT_EQ(page.at("data").as_array().size(), 1u);
    EXPECT_TRUE(page.at("data").as_array()[0].as_object().contains("_m_现金_m_"));
    EXPECT_EQ(page.at("extra").as_object().size(), 4u);

    // An audited bill is neither changed nor deleted.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundDel>, "/sale_outbound.del", R"({"id":")" + id + R"("})")),
              "出货单已经审核过了，不能被删除");
    // Sends the full original bill, so the refusal can only come from the audited state and not
    // from bad data.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundSet>, "/sale_outbound.set",
                       R"({"id":")" + id + R"(","fields":[],"data":)" + kBill + "}")),
              "出货单已经审核过了，不能被修改");
}

// Covers the refusals of save, set and state, then deletes an unaudited bill and checks that
// nothing of it stays behind.
TEST_F(SaleOutboundFlow, SaveRefusalsAndDelete) {
    struct Case {
        const char* data;
        const char* want;
    };
    // Each entry is complete up to the fault it is meant to show, because the first fault found
    // decides the message. The first entry lacks both warehouse and detail and is refused for the
    // warehouse; the second lacks detail too and is refused for the customer, whose blanks count
    // as empty. The later entries use a date after the stock closing so that they get as far as
    // the goods and quantity checks.
    const Case cases[] = {
        {R"({"customer_id":"C1"})", "出货仓库不能为空"},
        {R"({"warehouse_id":"W1","customer_id":"  "})", "收货客户不能为空"},
        {R"({"warehouse_id":"W1","customer_id":"C1","detail":[]})", "出货明细不能为空"},
        {R"({"warehouse_id":"W1","customer_id":"CX",
             "detail":[{"goods_id":"A","detail":[{"color_id":"RED","size_id":"C5-1","quantity":1}]}]})",
         "客户[CX]不存在"},
        {R"({"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-01-31",
             "detail":[{"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"C5-1","quantity":1}]}]})",
         "在2030-01-31存在库存结存，此日期之前的单据不能保存"},
        {R"({"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-06-01",
             "detail":[{"goods_id":"ZZ","price":1,"detail":[{"color_id":"RED","size_id":"C5-1","quantity":1}]}]})",
         "货品[ZZ]不存在"},
        // No quantity, or one the int columns cannot hold: nothing NULL or out of range is stored.
        {R"({"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-06-01",
             "detail":[{"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"C5-1","quantity":null}]}]})",
         "货品[A]的数量无效"},
        {R"({"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-06-01",
             "detail":[{"goods_id":"A","price":1,"detail":[{"color_id":"RED","size_id":"C5-1","quantity":3e9}]}]})",
         "货品[A]的数量无效"},
    };
    // Closes the stock of W1 on 2030-01-31. The entry dated that same day is refused, so the
    // closing day itself is already shut, while the bills dated in May and June are accepted.
    Db().Exec("insert into HStock(Warehouse_No,StockDate) values('W1','2030-01-31')");
    for (const Case& c : cases) {
        const auto reply = Call(Gated<SaleOutboundAdd>, "/sale_outbound.add",
                                std::string(R"({"fields":[],"data":)") + c.data + "}");
        EXPECT_EQ(Err(reply), c.want) << c.data;
    }
    // Counted once after the loop, so a header left behind by any one of the refused saves would
    // show.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Delivery"), "0");

    EXPECT_EQ(Err(Call(Gated<SaleOutboundSet>, "/sale_outbound.set",
                       std::string(R"({"id":"DX","fields":[],"data":)") + kBill + "}")),
              "出货单[DX]不存在");
    // DX does not exist, yet the message is about the state: the state value is judged before the
    // bill is looked up. The same holds for the state of 2 below.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":"DX","state":0})")),
              "未实现反审核功能");
    EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":"DX","state":2})")),
              "无效的state参数");

    // The bill is dated 2030-05-01, after the closing inserted above, so it can still be saved.
    const std::string id = Add(kBill);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Err(Call(Gated<SaleOutboundDel>, "/sale_outbound.del", R"({"id":")" + id + R"("})")), "(ok)");
    EXPECT_EQ(Db().QueryScalar("select count(*) from DeliveryGoods where DeliveryID=?", id), "0");
    // The detail rows carry the id of their goods line and not that of the bill, so the whole
    // table is counted. That works because this test stored only one bill.
    EXPECT_EQ(Db().QueryScalar("select count(*) from DeliveryDetail"), "0");
    EXPECT_EQ(Db().QueryScalar("select count(*) from vantoq.sale_outbound"), "0");
    // A second delete finds nothing and says so, instead of reporting success again.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundDel>, "/sale_outbound.del", R"({"id":")" + id + R"("})")),
              "出货单[" + id + "]不存在");
}

// A save with state 1 stores and audits in one call. The rows it posts must carry the day of the
// bill and not the day on which the test runs.
TEST_F(SaleOutboundFlow, AddThatAuditsWritesPostedRowsDatedTheBillDay) {
    std::string data = kBill;
    // Position 1 is just behind the opening brace, so the new member comes first and its trailing
    // comma joins it to the rest.
    data.insert(1, R"("state":1,)");
    const std::string id = Add(data);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Db().QueryScalar("select convert(char(10),Received_Date,120) from Payment where DeliveryID=?", id),
              "2030-05-01");
    // Both the change and the express fee are posted, each dated like the bill.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Charges where DeliveryID=? and Posted=1 and "
                               "convert(char(10),Charge_Date,120)='2030-05-01'",
                               id),
              "2");
    EXPECT_EQ(Db().QueryScalar("select sum(Quantity) from Stock"), "-5");
    // The audit endpoint's own effects are not part of a save that audits.
    EXPECT_EQ(Db().QueryScalar("select count(*) from SysLog where [Action]=N'审核'"), "0");
}

// A size's quantity lives in column S<k> of every line table: a group never outgrows the
// narrowest of them (12 columns in the stand-in ERP), and one that did (written outside the
// server) leaves every other bill working.
TEST_F(SaleOutboundFlow, SizeGroupsStayWithinTheBillColumns) {
    // Builds a JSON array of made-up size names: sizes(2) gives ["X1","X2"].
    const auto sizes = [](int n) {
        std::string out;
        for (int k = 1; k <= n; ++k)
            out += (k > 1 ? "," : "") + ("\"X" + std::to_string(k) + "\"");
        return "[" + out + "]";
    };
    // The verb chooses both the handler and the end of the path, so the two cannot drift apart.
    const auto group = [&](const char* verb, const std::string& body) {
        return Err(
            Call(std::string(verb) == "add" ? Gated<GoodsBaseSizeGroupAdd> : Gated<GoodsBaseSizeGroupSet>,
                 std::string("/goods_base_size_group.") + verb, body));
    };
    // 12 is the limit, so 13 is the first count to be refused and 12, tried below, the last to be
    // accepted. The refused group must leave no rows.
    EXPECT_EQ(group("add", R"({"fields":[],"data":{"name":"G13","sizes":)" + sizes(13) + "}}"),
              "尺码数量不能超过12个");
    EXPECT_EQ(Db().QueryScalar("select count(*) from DictSize where Size_Class='G13'"), "0");
    EXPECT_EQ(group("add", R"({"fields":[],"data":{"name":"G12","sizes":)" + sizes(12) + "}}"), "(ok)");
    // The class of goods A, in use, may grow at its end, but not past the columns.
    std::string c5 = R"(["C5-1","C5-2","C5-3","C5-4","C5-5")";
    // Continues the existing five names up to C5-13. The array stays open here and is closed where
    // the request is put together.
    for (int k = 6; k <= 13; ++k)
        c5 += ",\"C5-" + std::to_string(k) + "\"";
    EXPECT_EQ(group("set", R"({"id":"C5","fields":[],"data":{"name":"C5","sizes":)" + c5 + "]}}"),
              "尺码数量不能超过12个");
    // The refused change left the class as it was, with its five sizes.
    EXPECT_EQ(Db().QueryScalar("select count(*) from DictSize where Size_Class='C5'"), "5");

    // A 13-size class that came in some other way.
    for (int k = 1; k <= 13; ++k)
        Db().Exec("insert into DictSize(Size_Class,[Size],FieldName,DisplayIndex) values('C13',?,?,?)",
                  "B-" + std::to_string(k), "S" + std::to_string(k), k);
    // Goods B uses the class of 13 sizes, so its last size B-13 points to a column S13 that the
    // bill tables do not have.
    Db().Exec("insert into Goods(Goods_No,Goods_Name,Size_Class,UnitPrice) values('B',N'裤','C13',80)");
    Db().Exec("insert into GoodsColor(Goods_No,ColorID) values('B','RED')");
    std::string data = kBill;
    data.insert(1, R"("state":1,)");
    // The bill holds only goods A. It must save and be audited although the too wide class is in
    // the database.
    const std::string id = Add(data);
    ASSERT_FALSE(id.empty());
    const auto get = Call(GatedOrSigned<SaleOutboundGet>, "/sale_outbound.get", R"({"id":")" + id + R"("})");
    ASSERT_EQ(Err(get), "(ok)");
    // The widest class has 13 sizes, but the count stops at the 12 columns of the bill tables. The
    // line of goods A below still lists only its own five sizes.
    EXPECT_EQ(get.at("data").at("size_count").as_int64(), 12);
    EXPECT_EQ(get.at("data").at("detail").as_array()[0].at("detail").as_array().size(), 5u);
    // The text stops in the middle of the size id, so each call below completes it: 13 falls
    // outside the columns, and 12 is the last one inside.
    const std::string line =
        R"({"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-06-01",)"
        R"("detail":[{"goods_id":"B","price":1,"detail":[{"color_id":"RED","size_id":"B-)";
    EXPECT_EQ(Err(Call(Gated<SaleOutboundAdd>, "/sale_outbound.add",
                       R"({"fields":[],"data":)" + line + R"(13","quantity":1}]}]}})")),
              "货品[B]的尺码[B-13]超出单据的尺码列");
    // The one row is the bill of goods A saved above; the refused bill left no header.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Delivery"), "1");
    const std::string b = Add(line + R"(12","quantity":2}]}]})");
    ASSERT_FALSE(b.empty());
    // Size B-12 is stored in the last column, S12. The detail row is reached through its goods
    // line, since it has no bill id of its own.
    EXPECT_EQ(Db().QueryScalar("select d.S12 from DeliveryDetail d inner join DeliveryGoods g on "
                               "g.DeliveryGoodsID=d.DeliveryGoodsID where g.DeliveryID=?",
                               b),
              "2");
}

// A pay amount is a number or numeric text the money columns hold, and a pay way fits its column;
// anything else refuses the save, audited or not, before a row of it stays.
TEST_F(SaleOutboundFlow, PayLinesAreReadStrictly) {
    // 4000 bytes, far beyond the 50 that the message allows for a pay way.
    const std::string wide(4000, 'w');
    const struct {
        std::string pay;
        const char* want;
    } cases[] = {
        {R"({"id":"现金","amount":1e300})", "付款方式[现金]的金额无效"},
        {R"({"id":"现金","amount":-1e300})", "付款方式[现金]的金额无效"},
        {R"({"id":"现金","amount":"abc"})", "付款方式[现金]的金额无效"},
        {R"({"id":"现金","amount":[100]})", "付款方式[现金]的金额无效"},
        {R"({"id":"现金","amount":true})", "付款方式[现金]的金额无效"},
        {R"({"id":"现金","amount":{}})", "付款方式[现金]的金额无效"},
        {R"({"id":"-change-","amount":"12345678901234567"})", "付款方式[-change-]的金额无效"},
        {R"({"id":")" + wide + R"(","amount":1})", "字段[pay_datas.id]不能超过50个字节(25个汉字)"},
    };
    // Each pay line is tried in a plain save and in one that audits, because the audit also writes
    // pay lines to Payment and Charges. Both must refuse with the same message.
    for (const char* state : {"0", "1"})
        for (const auto& c : cases) {
            // A valid 刷卡 line comes before the bad one. A save that wrote line by line would
            // already have stored it when it met the fault, and the counts after the loop would
            // show it.
            const std::string data = R"({"state":)" + std::string(state) +
                                     R"(,"warehouse_id":"W1","customer_id":"C1","bill_date":"2030-06-01",)"
                                     R"("pay_datas":[{"id":"刷卡","amount":3},)" +
                                     c.pay +
                                     R"(],"detail":[{"goods_id":"A","price":1,"detail":[{"color_id":"RED",)"
                                     R"("size_id":"C5-1","quantity":1}]}]})";
            EXPECT_EQ(Err(Call(Gated<SaleOutboundAdd>, "/sale_outbound.add",
                               R"({"fields":[],"data":)" + data + "}")),
                      c.want)
                << state << " " << c.pay.substr(0, 40);
        }
    // After 16 refused saves, 8 pay lines in 2 states, none of the tables may hold a row.
    for (const char* table : {"Delivery", "DeliveryGoods", "Payment", "Charges", "vantoq.sale_outbound"})
        EXPECT_EQ(Db().QueryScalar(std::string("select count(*) from ") + table), "0") << table;

    // A set of a stored bill is refused the same way and leaves the stored lines.
    const std::string id = Add(kBill);
    ASSERT_FALSE(id.empty());
    std::string set = kBill;
    // The 12 characters replaced are exactly "amount":100, which occurs only in the cash line. The
    // other lines and the goods stay valid, so only this amount can cause the refusal.
    set.replace(set.find(R"("amount":100)"), 12, R"("amount":"abc")");
    EXPECT_EQ(Err(Call(Gated<SaleOutboundSet>, "/sale_outbound.set",
                       R"({"id":")" + id + R"(","fields":[],"data":)" + set + "}")),
              "付款方式[现金]的金额无效");
    // The own row keeps the pay lines as JSON text, and it must still be what the first save
    // wrote.
    EXPECT_EQ(Db().QueryScalar("select pay_datas from vantoq.sale_outbound where id=?", id),
              R"([{"id":"现金","amount":100},{"id":"-change-","amount":5},{"id":"-express-","amount":12}])");
    // Numeric text still counts, and the audit posts it.
    set.replace(set.find(R"("amount":"abc")"), 14, R"("amount":" 99.5 ")");
    EXPECT_EQ(Err(Call(Gated<SaleOutboundSet>, "/sale_outbound.set",
                       R"({"id":")" + id + R"(","fields":[],"data":)" + set + "}")),
              "(ok)");
    EXPECT_EQ(
        Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":")" + id + R"(","state":1})")),
        "(ok)");
    // The text " 99.5 " was read without its blanks and posted as 99.50, replacing the 100 of the
    // first save.
    EXPECT_EQ(Db().QueryScalar("select Amount from Payment where DeliveryID=? and Posted=1", id), "99.50");
}

// Looks up what a customer last paid for a goods item, using an audited bill as the source.
TEST_F(SaleOutboundFlow, LastOutboundPrice) {
    std::string data = kBill;
    data.insert(1, R"("state":1,)");
    const std::string first = Add(data);
    const auto reply = Call(Gated<GoodsLastSaleOutboundInfoGet>, "/goods_last_sale_outbound_info.get",
                            R"({"customer_id":"C1","goods_id":"A"})");
    ASSERT_EQ(Err(reply), "(ok)");
    EXPECT_EQ(reply.at("data").at("bill_code").as_string(), first);
    // The quantity is summed over the sizes, 2 + 3, and the price is the 50 charged on the bill,
    // not the goods price of 100.
    EXPECT_EQ(reply.at("data").at("quantity").as_int64(), 5);
    EXPECT_EQ(reply.at("data").at("price").to_number<double>(), 50);
    // With the only bill excluded there is nothing to report. That is a success without a data
    // member, not an error, so a caller has to check whether data is there.
    const auto none = Call(Gated<GoodsLastSaleOutboundInfoGet>, "/goods_last_sale_outbound_info.get",
                           R"({"customer_id":"C1","goods_id":"A","exclude_bill_id":")" + first + R"("})");
    EXPECT_EQ(zucommon::util::ToJson(none), R"({"errcode":0})");
    // The customer is required: leaving it out gives errcode 400.
    EXPECT_EQ(Call(Gated<GoodsLastSaleOutboundInfoGet>, "/goods_last_sale_outbound_info.get", R"({"goods_id":"A"})")
                  .at("errcode")
                  .as_int64(),
              400);
}

TEST_F(SaleOutboundFlow, ListPeriodsAndTheAmountRight) {
    const std::string id = Add(kBill);
    ASSERT_FALSE(id.empty());
    // The empty rpttag starts a new run on every call, so each filter is applied afresh and no
    // rows of an earlier call are reused.
    const auto list = [&](const std::string& filter) {
        return Call(Gated<SaleOutboundList>, "/sale_outbound.list",
                    R"({"rpttag":"","offset":0,"limit":0,"filter":)" + filter + "}");
    };
    EXPECT_EQ(Err(list(R"({"date_type":"bogus"})")), "无效的date_type参数");
    EXPECT_EQ(list(R"({"date_type":"today"})").at("data").as_array().size(), 0u);  // the bill is dated 2030
    // Both ends of a custom period belong to it: a period of one day finds the bill of that day.
    EXPECT_EQ(list(R"({"date_type":"custom","begin_date":"2030-05-01","end_date":"2030-05-01"})")
                  .at("data").as_array().size(), 1u);
    EXPECT_EQ(Err(list(R"({"one_filter":true})")), "(ok)");
    // Asked for its whole filter as one text, which its procedure does not take, the list reads
    // the filter member by member.
    const auto whole = Call(Gated<SaleOutboundList>, "/sale_outbound.list",
                            R"({"rpttag":"","one_filter":true,"filter":{"date_type":"today"}})");
    EXPECT_EQ(Err(whole), "(ok)");
    // The bill of 2030 is left out, which shows that the period was still applied and the filter
    // not silently dropped.
    EXPECT_EQ(whole.at("data").as_array().size(), 0u);
    // Offset and limit may be missing, and an unknown member in extra does no harm.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundList>, "/sale_outbound.list",
                       R"({"rpttag":"","extra":{"x":1},"filter":{}})")), "(ok)");

    // A user without show_amount sees the list without money.
    Db().Exec("insert into [Right](UserNo,UserName) values('U2',N'李四')");
    Db().Exec("insert into vantoq.ztuser(id,isadmin) values('U2',0)");
    // session_ is empty, so from here on Call acts as U2. The user rows must exist before this
    // login.
    LogIn("U2");
    const auto plain = list("{}");
    ASSERT_EQ(Err(plain), "(ok)");
    const auto& row = plain.at("data").as_array()[0].as_object();
    // The money members are missing altogether, not set to zero or null, so a client must not
    // expect the keys.
    for (const char* key : {"amount", "total_amount", "received_money", "change_money", "express_money"})
        EXPECT_FALSE(row.contains(key)) << key;
    EXPECT_TRUE(row.contains("quantity"));
    const auto& extra = plain.at("extra").as_object();
    // The totals follow the same right: only the quantity is left.
    EXPECT_EQ(zucommon::util::ToJson(extra.at("total")), R"({"quantity":5})");
    std::vector<std::string> ids;
    for (const auto& c : extra.at("columns").as_array())
        ids.push_back(std::string(c.at("field").as_string()));
    // The column list must drop amount as well, or the client would show a heading without values.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "amount"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "remark"), 2);  // default items and the tail
    EXPECT_EQ(ids.back(), "remark");
}

// The five bills are identical and share one date. Sorting by date alone would leave ties, and
// pages could then repeat one bill and miss another.
TEST_F(SaleOutboundFlow, ListPagesEveryBillOnceAndLeavesOutUnknownOutputFields) {
    std::set<std::string> added;
    for (int i = 0; i < 5; ++i)
        added.insert(Add(kBill));
    // A set of five confirms that every save returned an id of its own.
    ASSERT_EQ(added.size(), 5u);

    const auto post = [&](const std::string& body) { return Call(Gated<SaleOutboundList>, "/sale_outbound.list", body); };
    // Five bills do not divide evenly by 2, so the last page is a short one.
    const auto seen = testsupport::ReadAllPages(post, R"({"filter":{"date_type":"all"}})", 2);
    // Equal sets prove that no bill is missing; the size check after it is needed because a set
    // hides repeats.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), added);
    EXPECT_EQ(seen.size(), added.size());  // no bill twice

    // A name outside the list's columns never reaches the page query; the known one is output.
    const auto chosen = Call(Gated<SaleOutboundList>, "/sale_outbound.list",
                             R"({"rpttag":"","offset":0,"limit":1,"outfields":["code","a\"b"],)"
                             R"("extra":{"outitems":["code","a\"b"]}})");
    ASSERT_EQ(Err(chosen), "(ok)");
    ASSERT_EQ(chosen.at("data").as_array().size(), 1u);
    const auto& row = chosen.at("data").as_array()[0].as_object();
    EXPECT_TRUE(row.contains("code"));
    EXPECT_FALSE(row.contains("a\"b"));
    // customer_name is a real column, but it was not asked for, so it must not be output either.
    EXPECT_FALSE(row.contains("customer_name"));
}

// A receipt-state filter numbers the remaining rows again from the run table's own columns: the
// audited, partly received bills alone, newest first, on gapless pages that keep the pay ways.
TEST_F(SaleOutboundFlow, ReceiptStateFilterRenumbersTheRunAndKeepsPayWays) {
    std::string unpaid = kBill;
    const auto pays = unpaid.find(R"("pay_datas")");
    // Cuts from pay_datas up to the first detail member, including the comma between them, so the
    // text stays valid JSON.
    unpaid.erase(pays, unpaid.find(R"("detail")") - pays);
    std::vector<std::string> partly;
    // Partly paid, audited bills alternate with unpaid, unaudited ones. The three that pass the
    // filter are therefore not neighbours in the run, and paging by the old row numbers would
    // leave gaps.
    for (int i = 0; i < 3; ++i) {
        partly.push_back(Add(kBill));
        EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state",
                           R"({"id":")" + partly.back() + R"(","state":1})")),
                  "(ok)");
        Add(unpaid);
    }
    const auto post = [&](const std::string& body) { return Call(Gated<SaleOutboundList>, "/sale_outbound.list", body); };
    // recv_state 2 selects the rows shown as 已部分收款: 3 of the 6 bills.
    const auto run = testsupport::ReadAllPageRows(post, R"({"filter":{"date_type":"all","recv_state":2}})", 2);
    std::vector<std::string> seen;
    for (const auto& row : run.rows) {
        seen.push_back(testsupport::RowId(row));
        EXPECT_EQ(row.at("recv_state_text").as_string(), "已部分收款");
        EXPECT_EQ(row.at("_m_现金_m_").to_number<double>(), 100);
    }
    // The ids were collected oldest first, so the reversed order is newest first. All the bills
    // carry the same date, which means the order has to come from something finer than the day.
    EXPECT_EQ(seen, std::vector<std::string>(partly.rbegin(), partly.rend()));
}

// Checks which template each print_type picks and which counters that form fills in.
TEST_F(SaleOutboundFlow, PrintForms) {
    const std::string id = Add(kBill);
    testsupport::TempFolder folder;
    // One template per form, each writing its own suffix into the output, so the result proves
    // which file was used. The empty suffix serves a request without print_type.
    for (const char* suffix : {"", "-1", "-2", "-3", "-4"})
        folder.Write(std::string("templates/vantoq/sale_outbound.print_data") + suffix + ".json",
                     std::string(R"({"form":")") + suffix +
                         R"(","n":"{{.__detail_length}}","goods":"{{.bill_goods_count}}","groups":"{{.group_count}}"})");
    testsupport::ScopedWorkingFolder cwd(folder.path());
    // The members are pasted in behind the id, so a text that is not empty has to begin with a
    // comma. The result is either the rendered data or the refusal text, and one comparison covers
    // both.
    const auto print = [&](const std::string& members) {
        const auto reply = Call(Gated<SaleOutboundPrintData>, "/sale_outbound.print_data",
                                R"({"id":")" + id + R"(")" + members + "}");
        return reply.at("errcode").as_int64() == 0 ? zucommon::util::ToJson(reply.at("data")) : Err(reply);
    };
    // A key the form does not set renders as the template engine's "<no value>".
    const auto want = [](std::string text) {
        for (size_t at; (at = text.find("NV")) != std::string::npos;)
            text.replace(at, 2, "\\u003cno value\\u003e");
        return text;
    };
    EXPECT_EQ(print(""), want(R"({"form":"","goods":"1","groups":"NV","n":"5"})"));  // one row per size
    EXPECT_EQ(print(R"(,"print_type":1)"), want(R"({"form":"-1","goods":"1","groups":"NV","n":"1"})"));
    EXPECT_EQ(print(R"(,"print_type":2)"), want(R"({"form":"-2","goods":"1","groups":"NV","n":"1"})"));
    EXPECT_EQ(print(R"(,"print_type":3)"), want(R"({"form":"-3","goods":"NV","groups":"NV","n":"1"})"));
    // This form counts groups and sets no detail length, the opposite of the forms above.
    EXPECT_EQ(print(R"(,"print_type":4)"), want(R"({"form":"-4","goods":"1","groups":"1","n":"NV"})"));
    EXPECT_EQ(print(R"(,"print_type":3,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
    EXPECT_EQ(print(R"(,"print_type":4,"printer_cmd":"tsc")"), "标签打印机还未适配尺码横排打印");
    // The printer name is matched with its case: only the lower-case tsc is refused. The check
    // says no more than that this particular refusal does not appear.
    EXPECT_NE(print(R"(,"print_type":3,"printer_cmd":"TSC")"), "标签打印机还未适配尺码横排打印");
}

// The read route accepts either a session or a signature. Here only the signature can open it.
TEST_F(SaleOutboundFlow, SignedViewerReadsWithoutSession) {
    const std::string id = Add(kBill);
    // Replaces the login with a session id that was never issued, so the calls below cannot pass
    // on U1's session.
    session_ = "none";
    const int64_t ts = std::time(nullptr);
    // The signature is made over this timestamp and nonce, so the request has to send the same two
    // values.
    const std::string sig = common::utils::MakeCustomSignature("shop1", "tok123456", ts, "n1");
    const auto reply = Call(GatedOrSigned<SaleOutboundGet>, "/sale_outbound.get",
                            R"({"id":")" + id + R"(","extra":{"from":"zivedora","timestamp":)" + std::to_string(ts) +
                                R"(,"nonce":"n1","signature":")" + sig + R"("}})");
    EXPECT_EQ(Err(reply), "(ok)");
    EXPECT_EQ(Err(Call(GatedOrSigned<SaleOutboundGet>, "/sale_outbound.get",
                       R"({"id":")" + id + R"(","extra":{"from":"zivedora","timestamp":1,"nonce":"n2","signature":"x"}})")),
              "无效的签名");
}

// With labels switched on and the customer's option set, one audit has two further effects: it
// moves the labels tied to the bill and makes a shop receipt.
TEST_F(SaleOutboundFlow, AuditMakesTheShopReceiptAndMovesLabels) {
    // Starts from the config already in force, so only the label switch changes and what SetUp
    // configured stays.
    common::config::Config c = common::config::ReadConfig();
    c.custom.use_goods_label = true;
    common::config::SetConfigForTest(c);
    // Reset does not empty these tables, so rows of an earlier run have to be removed here.
    Db().Exec("delete from GoodsLabel; delete from GoodsLabelBill; delete from ShopTinGoods; delete from ShopTinDetail");
    const std::string id = Add(kBill);
    Db().Exec("insert into GoodsLabel(LabelNo,LabelStatus) values('L1',1),('L2',1)");
    // Only L1 is tied to the bill. L2 is there to show that the audit leaves other labels alone.
    Db().Exec("insert into GoodsLabelBill(LabelNo,AccBillNo,AccBillType) values('L1',?,N'出货单')", id);
    // The option is stored per customer, and C1 is the customer of the bill. Reset empties this
    // table, so the option does not reach other tests.
    Db().Exec("insert into channeloptions(OptionType,ChannelID,[Name],[data]) "
              "values('Customer','C1','Cust_WareOutPostBuildShopReceive','1')");
    EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":")" + id + R"(","state":1})")),
              "(ok)");
    EXPECT_EQ(Db().QueryScalar("select LabelStatus from GoodsLabel where LabelNo='L1'"), "6");  // 批发
    EXPECT_EQ(Db().QueryScalar("select LabelStatus from GoodsLabel where LabelNo='L2'"), "1");
    const auto tin = Db().QueryScalar("select ShopTinID from ShopTin where DeliveryID=?", id);
    // Must stop the test if there is no receipt, because the value is dereferenced below.
    ASSERT_TRUE(tin);
    // The log row of the audit keeps the id of the receipt it made, which links the two.
    EXPECT_EQ(Db().QueryScalar("select F3 from SysLog where F1=? and [Action]=N'审核'", id), *tin);
}

// Reads a distribution bill with two lines of the same goods and colour, which only their line ids
// keep apart.
TEST_F(SaleOutboundFlow, DistributionReadKeepsEachLinesCellsAndItsState) {
    // Reset does not cover the tables of the distribution bill either.
    Db().Exec("delete from Sorting; delete from SortingGoods; delete from SortingDetail; delete from vantoq.sale_distribute");
    Db().Exec("insert into Sorting(SortingID,Customer_ID,Warehouse_No,Sorting_Date,Operator,[Type],flag) "
              "values('S1','C1','W1','2030-05-02','U1',N'补货',1)");
    Db().Exec("insert into SortingGoods(SortingGoodsID,SortingID,Goods_No,Quantity,UnitPrice) "
              "values('S100001','S1','A',2,50),('S100002','S1','A',7,40)");
    // The first line has 2 pieces in S1 and the second 7 in S3. If the cells were matched by goods
    // and colour and not by line id, each line would show all 9.
    Db().Exec("insert into SortingDetail(SortingGoodsID,ColorID,Long,S1,S2,S3,S4,S5) "
              "values('S100001','RED','0',2,0,0,0,0),('S100002','RED','0',0,0,7,0,0)");
    Db().Exec("insert into vantoq.sale_distribute(id,created_at,pay_datas) values('S1',getdate(),'[{\"id\":\"现金\",\"amount\":9}]')");
    const auto read = [&] {
        const auto reply = Call(GatedOrSigned<SaleDistributeGet>, "/sale_distribute.get",
                                R"({"id":"S1","extra":{"out_all":true}})");
        EXPECT_EQ(Err(reply), "(ok)");
        return reply.contains("data") ? reply.at("data").as_object() : JsonObject();
    };
    // With flag 1 and no delivery made from it, the bill reads as both canceled and finished.
    auto bill = read();
    EXPECT_EQ(bill.at("canceled").as_int64(), 1);
    EXPECT_EQ(bill.at("finished").as_int64(), 1);
    EXPECT_EQ(zucommon::util::ToJson(bill.at("pay_datas")), R"([{"id":"现金","amount":9}])");
    // 2 at 50 plus 7 at 40, that is 100 + 280. Each line keeps its own price.
    EXPECT_EQ(bill.at("bill_amount").to_number<double>(), 380);
    EXPECT_FALSE(bill.contains("attachments"));
    // This reference points into bill, so it must not be used after bill is read again below.
    const auto& lines = bill.at("detail").as_array();
    ASSERT_EQ(lines.size(), 2u);
    // Each goods row shows only its own quantities.
    for (size_t i = 0; i < 2; ++i) {
        int64_t sum = 0;
        for (const auto& cell : lines[i].at("detail").as_array())
            sum += cell.at("quantity").as_int64();
        EXPECT_EQ(sum, i == 0 ? 2 : 7);
    }
    // A delivery that names S1 as its source is enough to turn canceled back to 0, although the
    // flag of the bill has not changed.
    Db().Exec("insert into Delivery(DeliveryID,SortingID,[Type]) values('D9','S1',1)");
    bill = read();
    EXPECT_EQ(bill.at("canceled").as_int64(), 0);
    EXPECT_EQ(Err(Call(GatedOrSigned<SaleDistributeGet>, "/sale_distribute.get", R"({"id":"S9"})")), "单据信息不存在");
}

// The same data and helpers with the warehouse retail option on. Only the tests written for this
// fixture run with it; those of the base are not repeated.
class SaleOutboundRetail : public SaleOutboundFlow {
protected:
    void Configure(common::config::Config& c) override { c.custom.mq_warehouse_retail = true; }
};

// In this mode a pay line is a Payment row from the first save on, and the audit posts it. The own
// row of the bill holds no pay lines.
TEST_F(SaleOutboundRetail, PayLinesLiveAsReceiptsPostedByTheAudit) {
    // The bill is refused as it stands because it has change and express lines, for which this
    // mode has no place.
    EXPECT_EQ(Err(Call(Gated<SaleOutboundAdd>, "/sale_outbound.add",
                       std::string(R"({"fields":[],"data":)") + kBill + "}")),
              "仓库零售方式不支持抹零和快递费");
    std::string data = kBill;
    // Starts with the comma behind the cash line, so erasing it leaves a valid list with one
    // entry. The text must match the bill constant exactly, or erase throws.
    const std::string fees = R"(,{"id":"-change-","amount":5},{"id":"-express-","amount":12})";
    data.erase(data.find(fees), fees.size());
    const std::string id = Add(data);
    ASSERT_FALSE(id.empty());
    // Before the audit the receipt is tied to the bill by Manual_ID and Posted is still null. In
    // the normal mode Payment is empty at this point.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment where Manual_ID=? and Posted is null", id), "1");
    // isnull makes a null and an empty text look the same, so either one passes.
    EXPECT_EQ(Db().QueryScalar("select isnull(pay_datas,'') from vantoq.sale_outbound where id=?", id), "");
    const auto get = Call(GatedOrSigned<SaleOutboundGet>, "/sale_outbound.get", R"({"id":")" + id + R"("})");
    // The members come in another order than the client sent, amount before id, while the normal
    // mode returned them as sent.
    EXPECT_EQ(zucommon::util::ToJson(get.at("data").at("pay_datas")), R"([{"amount":100,"id":"现金"}])");
    EXPECT_EQ(Err(Call(Gated<SaleOutboundState>, "/sale_outbound.state", R"({"id":")" + id + R"(","state":1})")),
              "(ok)");
    // After the audit exactly one receipt carries the bill's DeliveryID, so the payment was not
    // booked twice.
    EXPECT_EQ(Db().QueryScalar("select count(*) from Payment where DeliveryID=?", id), "1");
    const auto no = Db().QueryScalar("select Payment_No from Payment where DeliveryID=? and Posted=1", id);
    ASSERT_TRUE(no);
    // The audit's log row also records that the bill was posted in retail mode.
    EXPECT_EQ(Db().QueryScalar("select F4 from SysLog where F1=? and [Action]=N'审核'", id), "仓库零售方式");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

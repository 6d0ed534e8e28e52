// The receipt grid, the receipt report, the day sums, the summary tabs and the bank accounts
// through their handlers on the T-SQL engine with the stand-in ERP and the installer's procedures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/names.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/finance/post_accounts.h"
#include "httpsrv/vantoq/httppost/finance/post_receipt_v2.h"
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt.h"
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt_day_sum.h"
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt_sum.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;
using zucommon::util::Json;
using zucommon::util::ToJson;

// Gives each test the same four customers, nine receipts and two users: ADM, an administrator for
// whom no customer is held back, and CLERK, who has no role and sees customer K1. The tables are
// emptied and refilled before each test, so a right granted or a row added by one test does not
// reach the next.
class ReceiptReportsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // When the base set-up was skipped or failed there may be no engine to fill, so nothing
        // below is run.
        if (IsSkipped() || HasFailure()) return;
        srvbase::SetUIConfigFolder(VANTOQ_SOURCE_DIR "/config/uiconfig");
        // The first list holds ERP tables; the second holds names that the inserts reach through
        // App(), such as ztuser and perm_role. Right is bracketed because it is a T-SQL keyword.
        EmptyTables({"Customer", "Payment", "RightCust", "DictAccounts", "[Right]"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        // K2 has a null shutout and its receipts still count in the summary, so null reads as not
        // shut out, unlike the 1 of K3. The salesman of K1 is stored with a trailing blank.
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev,Mathod,Saleman,Region,shutout) values"
            "('K1',N'甲公司','k1',N'批发','S1 ','R1',0),('K2',N'乙公司','k2',N'加盟',null,'R2',null),"
            "('K3',N'停用','k3',N'批发','S1','R1',1),('K4',N'自营店','k4',N'自营','S2','R1',0)");
        // Counted where audited receipts count: M1..M6 and M8 (K3 is shut out, K4 a shop of its own,
        // which only the summary leaves out); M7 is not audited; M4 and M5 cancel out on 05-02.
        Db().Exec(
            "insert into "
            "Payment(Payment_No,Customer_ID,Received_Date,Payment,Amount,Posted,Saleman,Manual_ID,"
            "Remarks,Input_Date,PostedDate,Operator) values"
            "('M1','K1','2030-05-01 10:00',N'现金',100,1,'S1','H1',N'首付','2030-05-01 10:00',"
            "'2030-05-01 11:00','ADM'),"
            "('M2','K1','2030-05-01 23:59',N'现金',50,1,'S1',null,null,'2030-05-01',null,'ADM'),"
            "('M3','K2','2030-05-01',N'银行',30,1,null,null,null,'2030-05-01',null,'ADM'),"
            "('M4','K1','2030-05-02',N'现金',100,1,'S1',null,null,'2030-05-02',null,'ADM'),"
            "('M5','K1','2030-05-02',N'现金',-100,1,'S1',null,null,'2030-05-02',null,'ADM'),"
            "('M6','K2','2030-05-03',null,20,1,null,null,null,'2030-05-03',null,'ADM'),"
            "('M7','K1','2030-05-03',N'现金',999,0,'S1',null,null,'2030-05-03',null,'ADM'),"
            "('M8','K3','2030-05-03',N'现金',7,1,'S1',null,null,'2030-05-03',null,'ADM'),"
            "('M9','K4','2030-05-03',N'现金',9,1,'S2',null,null,'2030-05-03',null,'ADM')");
        for (const char* u : {"ADM", "CLERK"})
            Db().Exec("insert into dbo.[Right](UserNo,UserName) values(?,?)", u, u);
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('ADM',1),('CLERK',0)");
        // The word in ADM's row means all customers and replaces a row per customer. CLERK has a
        // row for K1 alone.
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('ADM',N'全部'),('CLERK','K1')");
    }
    void TearDown() override {
        // The folder is set through a free function and would otherwise stay set after the test.
        srvbase::SetUIConfigFolder("");
        HandlerTsqlTest::TearDown();
    }
    // Gives CLERK one rule of one permission through the role R1. The role and its link to the
    // user are made on the first call and kept on later ones, so a test may call this several
    // times; the permission row is inserted on each call.
    static void Grant(const std::string& perm, const std::string& rule) {
        Db().Exec("if not exists(select 1 from " + App("perm_role") + " where id='R1') insert into " +
                  App("perm_role") + "(id,name,state) values('R1','r',1)");
        Db().Exec("if not exists(select 1 from " + App("ztuser_role") +
                  " where user_id='CLERK') insert into " + App("ztuser_role") +
                  "(user_id,role_id) values('CLERK','R1')");
        Db().Exec("insert into " + App("perm_role_detail") + "(role_id,perm_id,rule_id) values('R1',?,?)",
                  perm, rule);
    }
    // The tag names the run: a test sends it back to read a later page and derives the result
    // table's name from it.
    static std::string Tag(const Answer& a) { return std::string(a.extra().at("rpttag").as_string()); }
    // Joins the columns as "field:title;" in reply order, so one comparison covers names, titles
    // and order.
    static std::string Fields(const Answer& a) {
        std::string out;
        for (const Json& c : a.extra().at("columns").as_array())
            out +=
                std::string(c.at("field").as_string()) + ":" + std::string(c.at("title").as_string()) + ";";
        return out;
    }
    // "key=value" of each row, in the row's order, the rows joined by " | ".
    static std::string Rows(const Answer& a, const std::vector<std::string>& keys) {
        std::string out;
        for (const Json& row : a.data().as_array()) {
            if (!out.empty()) out += " | ";
            std::string one;
            for (const std::string& k : keys) {
                // A key that the row lacks prints as "-", which keeps it apart from a null or an
                // empty string, both printed as JSON.
                const Json* v = row.as_object().if_contains(k);
                one += (one.empty() ? "" : " ") + (v == nullptr ? std::string("-") : ToJson(*v));
            }
            out += one;
        }
        return out;
    }
};

// The grid: one column and one sum per pay way, the later pages without them, the table dropped
// after the last page.
TEST_F(ReceiptReportsTsql, GridPaywayColumnsSumsAndPages) {
    LogIn("ADM");
    // The two days hold M1 to M5, so a page of four leaves one row for the second page.
    const std::string body = R"({"limit":4,"filter":{"bill_begin":"2030-05-01","bill_end":"2030-05-02"}})";
    const auto first = Post(ReceiptV2List, body);
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 5);
    // Cash is 100 + 50 + 100 - 100 = 150 and bank is 30, which add up to the 180 of amount.
    EXPECT_EQ(ToJson(first.extra().at("total")), R"({"_m_现金_m_":150,"_m_银行_m_":30,"amount":180})");
    EXPECT_EQ(Fields(first),
              "code:单据编号;manual_code:手工单号;salesman_name:销售员;customer_code:客户编号;customer_name:"
              "客户名称;bill_date:单据日期;amount:金额;payway:付款方式;state:已审核;created_at:录入日期;"
              "audited_at:审核日期;remark:备注;_m_现金_m_:现金;_m_银行_m_:银行;");
    // Twelve fixed columns come first, so index 12 is the first pay-way column.
    EXPECT_EQ(ToJson(first.extra().at("columns").as_array()[12]),
              R"({"field":"_m_现金_m_","title":"现金","numeric":true,"fixedWidth":100})");
    for (const char* key : {"showSn", "fixedLeftColumns", "fixedLeftColumnsSm", "allowSorting"})
        EXPECT_TRUE(first.extra().contains(key)) << key;
    // Each row repeats its amount under its own pay way and has 0 under the other. The bill date
    // loses its time, as M2 of 23:59 shows.
    EXPECT_EQ(Rows(first, {"id", "bill_date", "amount", "_m_现金_m_", "_m_银行_m_", "state"}),
              R"("M1" "2030-05-01" 100 100 0 1 | "M2" "2030-05-01" 50 50 0 1 | )"
              R"("M3" "2030-05-01" 30 0 30 1 | "M4" "2030-05-02" 100 100 0 1)");
    // Unlike the bill date, the time of entry keeps its hours, minutes and seconds.
    EXPECT_EQ(ToJson(first.data().as_array()[0].at("created_at")), R"("2030-05-01 10:00:00")");
    EXPECT_EQ(ToJson(first.data().as_array()[0].at("remark")), R"("首付")");

    const std::string tag = Tag(first);
    const std::string table = dbutil::RptDataTableName(tag);
    // The next page sends the tag without the filter, since the rows were already fixed by the
    // first request. Offset 4 of 5 rows leaves M5.
    const auto last = Post(ReceiptV2List, R"({"rpttag":")" + tag + R"(","offset":4,"limit":4})");
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_EQ(Rows(last, {"id", "_m_现金_m_"}), R"("M5" -100)");
    EXPECT_FALSE(last.extra().contains("total"));
    // That page reached the end of the run, so its table must be gone now.
    EXPECT_FALSE(dbutil::ExistTable(Db(), table));

    // A tag the server did not make is refused before any statement, by every grid.
    for (ReplyFunc list : {ReceiptV2List, RptReceiptList, RptReceiptDaySumList, AccountsList}) {
        const auto bad = Post(list, R"({"rpttag":")" + std::string(32, 'A') + R"(","offset":4})");
        EXPECT_EQ(bad.errcode(), 400);
        EXPECT_EQ(bad.errmsg(), "无效的请求");
    }

    // Not audited, audited, both; a state that is no number counts as 0, the unaudited receipts.
    for (const auto& [state, count] : std::vector<std::pair<std::string, int>>{
             {"0", 1}, {"1", 8}, {"-1", 9}, {"null", 1}, {R"("x")", 1}, {"[1]", 1}, {"{}", 1}}) {
        // A limit of -1 returns the whole list in one reply, so the row count is the number of
        // matches: 1 unaudited and 8 audited receipts, 9 together.
        const auto a = Post(ReceiptV2List, R"({"limit":-1,"filter":{"state":)" + state + "}}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(a.data().as_array().size(), static_cast<size_t>(count)) << state;
    }
    // The lists of ids, values bound: a pay way, the empty pay way, a salesman, a customer.
    const auto empty_payway = Post(ReceiptV2List, R"({"filter":{"payways":[""]}})");
    // M6 was stored with a null pay way; the empty string in the filter finds it, and the row
    // shows it as empty text.
    EXPECT_EQ(Rows(empty_payway, {"id", "payway"}), R"("M6" "")");
    EXPECT_EQ(Rows(Post(ReceiptV2List, R"({"filter":{"customers":["K2"],"keywords":"乙"}})"), {"id"}),
              R"("M3" | "M6")");
    // M9 belongs to S2, but no pay way equals this text. Were it pasted into the SQL, its "or 1=1"
    // would let rows through.
    EXPECT_EQ(
        Rows(Post(ReceiptV2List, R"({"filter":{"salesmans":["S2"],"payways":["现金' or 1=1 --"]}})"), {"id"}),
        "");
    // An empty run: null sums, and the table goes on its first page.
    const auto none = Post(ReceiptV2List, R"({"filter":{"code":"NONE"}})");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    // Without rows there is no pay way to make a column from, and the sum is null and not 0.
    EXPECT_EQ(ToJson(none.extra().at("total")), R"({"amount":null})");
    EXPECT_FALSE(dbutil::ExistTable(Db(), dbutil::RptDataTableName(Tag(none))));
}

// Each filter of the grid and of the report narrows them by its own column, over the nine
// receipts of the set-up: a value that matches some and one that matches none.
TEST_F(ReceiptReportsTsql, EachFilterNarrowsItsList) {
    LogIn("ADM");
    struct Case {
        const char* filter;
        size_t rows;
    };
    // An end date takes in its whole day: bill_end 2030-05-01 keeps M2 of 23:59 and so gives M1,
    // M2 and M3. M1 alone has an audit date, so the audited ranges find one row or none. The
    // keyword is compared with the customer's name as well as the manual number: 甲 finds the five
    // receipts of K1, H1 finds M1.
    const Case cases[] = {
        {R"("keywords":"甲")", 5},
        {R"("keywords":"丙")", 0},
        {R"("keywords":"H1")", 1},
        {R"("code":"M1")", 1},
        {R"("code":"M0")", 0},
        {R"("manual_code":"H1")", 1},
        {R"("manual_code":"H2")", 0},
        {R"("state":0)", 1},
        {R"("state":1)", 8},
        {R"("created_begin":"2030-05-03")", 4},
        {R"("created_begin":"2030-05-04")", 0},
        {R"("created_end":"2030-05-01")", 3},
        {R"("created_end":"2030-04-30")", 0},
        {R"("bill_begin":"2030-05-03")", 4},
        {R"("bill_begin":"2030-05-04")", 0},
        {R"("bill_end":"2030-05-01")", 3},
        {R"("bill_end":"2030-04-30")", 0},
        {R"("audited_begin":"2030-05-01")", 1},
        {R"("audited_begin":"2030-05-02")", 0},
        {R"("audited_end":"2030-05-01")", 1},
        {R"("audited_end":"2030-04-30")", 0},
        {R"("customers":["K2"])", 2},
        {R"("customers":["K9"])", 0},
        {R"("salesmans":["S2"])", 1},
        {R"("salesmans":["S9"])", 0},
        {R"("payways":["银行"])", 1},
        {R"("payways":["支票"])", 0},
    };
    // The grid and the report must give the same count for the same filter, so both run through
    // one table of cases.
    for (ReplyFunc list : {ReceiptV2List, RptReceiptList}) {
        for (const Case& c : cases) {
            // A case holds just the inside of the filter object; the braces are added here.
            const auto reply = Post(list, std::string(R"({"limit":-1,"filter":{)") + c.filter + "}}");
            ASSERT_EQ(reply.errcode(), 0) << reply.body;
            EXPECT_EQ(reply.data().as_array().size(), c.rows) << c.filter;
        }
    }
}

// Without the amount right: no amount, no totals, no pay-way columns, whatever the client names;
// the number and the state always reach the rows; a picker gets the number column.
TEST_F(ReceiptReportsTsql, GridWithoutAmountRightAndPickerMode) {
    LogIn("CLERK");
    // The client asks for amount although CLERK has no right to it, to show that naming a column
    // does not bring it back.
    const auto clerk =
        Post(ReceiptV2List, R"({"limit":-1,"extra":{"outitems":["amount","payway","customer_name"]}})");
    ASSERT_EQ(clerk.errcode(), 0) << clerk.body;
    // The columns follow the client's order: payway comes before customer_name, the reverse of the
    // full grid.
    EXPECT_EQ(Fields(clerk), "payway:付款方式;customer_name:客户名称;");
    EXPECT_FALSE(clerk.extra().contains("total"));
    // Only the customer of the user's rights.
    EXPECT_EQ(Rows(clerk, {"code", "state", "payway", "amount", "_m_现金_m_"}),
              R"("M1" 1 "现金" - - | "M2" 1 "现金" - - | "M4" 1 "现金" - - | "M5" 1 "现金" - - | )"
              R"("M7" 0 "现金" - -)");

    // The same user asks again with the right; no new login is needed for it to take effect.
    Grant("receipt_list", "show_amount");
    const auto seer = Post(ReceiptV2List, R"({"limit":-1,"extra":{"outitems":["payway"]}})");
    ASSERT_EQ(seer.errcode(), 0) << seer.body;
    // No state is given, so the unaudited M7 counts: 100 + 50 + 100 - 100 + 999 = 1149. The amount
    // sum is missing because amount was not among the items asked for.
    EXPECT_EQ(ToJson(seer.extra().at("total")), R"({"_m_现金_m_":1149})");
    EXPECT_EQ(Fields(seer), "payway:付款方式;_m_现金_m_:现金;");

    const auto picker =
        Post(ReceiptV2List, R"({"extra":{"outitems":["customer_name"]},"filter":{"_type_":"select"}})");
    ASSERT_EQ(picker.errcode(), 0) << picker.body;
    // The client did not ask for code; picker mode adds it after the columns asked for.
    EXPECT_EQ(Fields(picker), "customer_name:客户名称;code:单据编号;");
    // Fifteen characters cover the first row and the start of the second. The customer name shown
    // is the abbreviation k1, not the full name.
    EXPECT_EQ(Rows(picker, {"code", "customer_name"}).substr(0, 15), R"("M1" "k1" | "M2)");
}

// The documents: delete actions with the right only, the output columns by the amount right, the
// filter form less what the page fixes, the detail form without a session.
TEST_F(ReceiptReportsTsql, GridDocuments) {
    // The columns wanted travel in the query string, and the session is passed in so that the same
    // request can be made as either user.
    const auto ui = [](const std::string& session) {
        return Post(ReceiptUIV2Get, "", session, "/vantoq/receipt_ui_v2.get?outitems=code,amount");
    };
    const auto admin = ui(LogIn("ADM"));
    ASSERT_EQ(admin.errcode(), 0) << admin.body;
    // The condition ties the action to state 0, so it is offered on unaudited receipts.
    EXPECT_EQ(ToJson(admin.data().at("columnActions")),
              R"([{"id":"delete","label":"删除","condition":{"state":0}}])");
    EXPECT_EQ(ToJson(admin.data().at("endSlidables")),
              R"([{"label":"删除","type":"delete","condition":{"state":0}}])");
    EXPECT_FALSE(admin.data().as_object().contains("itemnontap"));
    const auto clerk = ui(LogIn("CLERK"));
    // Without the right both keys are null, whereas itemnontap above is missing altogether.
    EXPECT_TRUE(clerk.data().at("endSlidables").is_null());
    EXPECT_TRUE(clerk.data().at("columnActions").is_null());
    Grant("receipt", "del");
    // Posted after the grant without logging in again: the delete action is there at once.
    EXPECT_FALSE(ui("").data().at("endSlidables").is_null());

    // CLERK is still the user and has the delete right but not the amount right, so the default
    // list has eleven columns. ADM gets amount as the twelfth.
    EXPECT_EQ(ToJson(Post(ReceiptV2Output, "").data().at("default")),
              R"(["code","manual_code","salesman_name","customer_code","customer_name","bill_date","payway",)"
              R"("state","created_at","audited_at","remark"])");
    LogIn("ADM");
    EXPECT_EQ(Post(ReceiptV2Output, "").data().at("default").as_array().size(), 12u);
    EXPECT_EQ(Post(RptReceiptOutput, "").data().at("default").as_array().size(), 12u);

    // Writes each group as its id, a colon and the ids of its items, so that a group or an item
    // that disappears shows in one comparison.
    const auto ids = [](const Answer& a) {
        std::string out;
        for (const Json& w : a.data().at("datas").as_array()) {
            out += std::string(w.at("id").as_string()) + ":";
            if (const auto* items = w.as_object().if_contains("widget_items"))
                for (const Json& i : items->as_array())
                    out += std::string(i.at("id").as_string()) + ",";
            out += ";";
        }
        return out;
    };
    // extra = {"state":1,"customers":["K1"],"payways":null}
    const auto held =
        Post(ReceiptFilterV2Get, "", "",
             "/vantoq/receipt_filter_v2.get?extra=%7B%22state%22%3A1%2C%22customers%22%3A%5B%22K1%22%5D"
             "%2C%22payways%22%3Anull%7D");
    ASSERT_EQ(held.errcode(), 0) << held.body;
    // The page fixes state and customers, so the state item and the customers group are gone. A
    // null fixes nothing, so payways stays.
    EXPECT_EQ(
        ids(held),
        "base:code,manual_code,bill_begin,bill_end,created_begin,created_end,audited_begin,audited_end,;"
        "salesmans:;payways:;");
    // The extra decodes to the list [1]; it must be an object.
    EXPECT_EQ(Post(ReceiptFilterV2Get, "", "", "/vantoq/receipt_filter_v2.get?extra=%5B1%5D").errcode(), 400);
    // With nothing fixed by a page, the report's form keeps state and customers, and it has a date
    // range in place of the two bill dates.
    EXPECT_EQ(ids(Post(RptReceiptFilterGet, "")),
              "base:code,manual_code,state,date_range,created_begin,created_end,audited_begin,audited_end,;"
              "customers:;salesmans:;payways:;");
    EXPECT_EQ(ids(Post(RptReceiptDaySumFilterGet, "")), "base:date_range,;customers:;");
    EXPECT_EQ(
        ToJson(Post(RptReceiptDaySumFilterGet, "").data().at("datas").as_array()[1].at("display_fields")),
        R"(["id","abbrev"])");
    const auto report_ui = Post(RptReceiptUIGet, "");
    ASSERT_EQ(report_ui.errcode(), 0) << report_ui.body;
    // The report's document has no such key at all, while the grid without the delete right sends
    // it as null.
    EXPECT_FALSE(report_ui.data().as_object().contains("endSlidables"));

    const auto detail =
        PostRoute(Open<ReceiptDetailUIV2Get>, "", "no-such-session", "/vantoq/receipt_detail_ui_v2.get");
    EXPECT_EQ(detail.body, R"({"data":null,"errcode":0})");
}

// The report: the date range sets the bill dates and wins over the filter's own; the output
// fields are the items alone.
TEST_F(ReceiptReportsTsql, ReportDateRangeAndItems) {
    LogIn("ADM");
    // The filter's own bill_begin would let in M1 to M3 of 05-01; the range starts on 05-02, so
    // six receipts remain.
    const auto ranged = Post(
        RptReceiptList,
        R"({"limit":-1,"extra":{"outitems":["customer_code","amount"]},"filter":{"bill_begin":"2030-01-01",)"
        R"("date_range":{"dtype":9,"start":"2030-05-02","end":"2030-05-03"}}})");
    ASSERT_EQ(ranged.errcode(), 0) << ranged.body;
    // The number was not asked for and prints as "-", while id is there regardless. The rows are
    // not in number order: M5 stands before M4 and M7 before M6.
    EXPECT_EQ(Rows(ranged, {"id", "code", "customer_code", "amount"}),
              R"("M5" - "K1" -100 | "M4" - "K1" 100 | "M7" - "K1" 999 | "M6" - "K2" 20 | )"
              R"("M8" - "K3" 7 | "M9" - "K4" 9)");
    // 100 - 100 + 999 + 20 + 7 + 9 = 1035, the unaudited M7 included. No pay-way sums appear, as
    // no pay-way columns were asked for.
    EXPECT_EQ(ToJson(ranged.extra().at("total")), R"({"amount":1035})");
    // No dtype: every date; a bill date of the filter alone still holds.
    EXPECT_EQ(Post(RptReceiptList, R"({"limit":-1,"filter":{"date_range":{"start":"2030-05-03"}}})")
                  .data()
                  .as_array()
                  .size(),
              9u);
    const auto own = Post(RptReceiptList, R"({"limit":-1,"filter":{"bill_end":"2030-05-01"}})");
    EXPECT_EQ(own.data().as_array().size(), 3u);
    // M1 to M3 use two pay ways, which adds two keys to the twelve output fields; three more keys,
    // id among them, make 17.
    EXPECT_EQ(own.data().as_array()[0].as_object().size(), 3u + 12u + 2u) << ToJson(own.data().as_array()[0]);
}

// Day sums: per day and pay way with the bill count, cancelled pairs and unaudited receipts left
// out, the empty pay way as "<空>", the footer over the period.
TEST_F(ReceiptReportsTsql, DaySums) {
    LogIn("ADM");
    // The limit counts days here, not receipts, so a page of one holds all pay ways of 05-01.
    const auto days = Post(RptReceiptDaySumList, R"({"limit":1})");
    ASSERT_EQ(days.errcode(), 0) << days.body;
    // An item is pay way, sum and number of bills: cash is 100 + 50 from two bills, bank 30 from
    // one.
    EXPECT_EQ(ToJson(days.data()), R"([{"date":"2030-05-01","items":[["现金",150,2],["银行",30,1]]}])");
    // Two days remain of three: on 05-02 there are just M4 and M5, which cancel out.
    EXPECT_EQ(days.extra().at("rptcount").as_int64(), 2);
    EXPECT_TRUE(days.extra().at("columns").is_null());
    EXPECT_EQ(days.extra().at("fixedLeftColumns").as_int64(), 1);
    std::string footer = ToJson(days.extra().at("footerDatas"));
    EXPECT_EQ(footer, R"([["\u003c空\u003e",20,1],["现金",166,4],["银行",30,1]])");
    const auto next = Post(RptReceiptDaySumList, R"({"rpttag":")" + Tag(days) + R"(","offset":1,"limit":1})");
    ASSERT_EQ(next.errcode(), 0) << next.body;
    // Cash on 05-03 is M8 and M9, 7 + 9 = 16; the 999 of M7 is left out because it is not audited.
    EXPECT_EQ(ToJson(next.data()),
              R"([{"date":"2030-05-03","items":[["\u003c空\u003e",20,1],["现金",16,2]]}])");
    // The footer comes with the first page and is not repeated.
    EXPECT_FALSE(next.extra().contains("footerDatas"));
    EXPECT_FALSE(dbutil::ExistTable(Db(), dbutil::RptDataTableName(Tag(days))));

    const auto k2 =
        Post(RptReceiptDaySumList, R"({"filter":{"customers":["K2"],)"
                                   R"("date_range":{"dtype":9,"start":"2030-05-01","end":"2030-05-01"}}})");
    ASSERT_EQ(k2.errcode(), 0) << k2.body;
    EXPECT_EQ(ToJson(k2.data()), R"([{"date":"2030-05-01","items":[["银行",30,1]]}])");
    const auto empty = Post(RptReceiptDaySumList, R"({"filter":{"customers":["NONE"]}})");
    ASSERT_EQ(empty.errcode(), 0) << empty.body;
    // An empty run succeeds with a count of 0 and leaves the sums out, where the grid sends a null
    // amount.
    EXPECT_EQ(empty.extra().at("rptcount").as_int64(), 0);
    EXPECT_FALSE(empty.extra().contains("total"));
    EXPECT_FALSE(empty.extra().contains("footerDatas"));
}

// The summary tabs: one run regrouped by pay way, customer and salesman; only audited receipts of
// wholesale, franchise and agency customers that are not shut out.
TEST_F(ReceiptReportsTsql, SummaryTabs) {
    // The tab goes into the query string as `sum`, the filter and the tag into the body. The route
    // is posted as open, so that a request with an unknown session still gets as far as the
    // parameter checks below.
    const auto list = [](const std::string& sum, const std::string& body = "{}",
                         const std::string& sid = "") {
        return Post(RptReceiptSumList, body, sid, "/vantoq/rpt_receipt_sum.list?sum=" + sum, Guard::kOpen);
    };
    const auto rows = [](const Answer& a) {
        std::vector<std::string> out;
        // A failed reply becomes a single element with its body, so a mismatch prints the server's
        // error instead of failing on missing data.
        if (a.errcode() != 0) return std::vector<std::string>{a.body};
        for (const Json& r : a.data().at("datas").as_array())
            out.push_back(ToJson(r.at("code")) + " " + ToJson(r.at("name")) + " " + ToJson(r.at("amount")));
        return out;
    };
    LogIn("ADM");
    const auto payway = list("payway");
    // 100 + 50 + 30 + 20 = 200, with M4 and M5 adding 0. M7, M8 and M9 are left out. The total row
    // comes first, and the missing pay way keeps a null code here.
    EXPECT_THAT(rows(payway),
                ElementsAre(R"("合计" "" 200)", R"("现金" "" 150)", R"("银行" "" 30)", R"(null "" 20)"));
    EXPECT_EQ(ToJson(payway.data().at("datas").as_array()[0].at("_issum")), "true");
    // The chart starts with the first pay way; the total row is not a section of it.
    EXPECT_EQ(ToJson(payway.data().at("topWidget").at("sections").as_array()[0]),
              R"({"color":"#5470c6","title":"现金","value":150})");
    // Sending the tag back makes the next two tabs regroup the same run, so their totals must also
    // be 200.
    const std::string body = R"({"rpttag":")" + std::string(payway.data().at("rpttag").as_string()) + R"("})";
    EXPECT_THAT(rows(list("customer", body)),
                ElementsAre(R"("合计" "" 200)", R"("K1" "k1" 150)", R"("K2" "k2" 50)"));
    // The receipts of K2 have no salesman and fall together under an empty code: 30 + 20 = 50.
    EXPECT_THAT(rows(list("customersaleman", body)),
                ElementsAre(R"("合计" "" 200)", R"("S1" "" 150)", R"("" "" 50)"));
    // R2 is the region of K2, and of its two counted receipts just M3 was paid by bank.
    EXPECT_THAT(rows(list("payway", R"({"filter":{"regions":["R2"],"payways":["银行"]}})")),
                ElementsAre(R"("合计" "" 30)", R"("银行" "" 30)"));
    const auto none =
        list("payway", R"({"filter":{"date_range":{"dtype":9,"start":"2031-01-01","end":"2031-01-02"}}})");
    // A period without receipts still gives the total row, with a null amount and no chart.
    EXPECT_THAT(rows(none), ElementsAre(R"("合计" "" null)"));
    EXPECT_TRUE(none.data().at("topWidget").is_null());

    // `sum` and a malformed tag are refused before the session; another user's tag starts a new run.
    for (const std::string& sum : {std::string(), std::string("customers")}) {
        // The session is unknown too, so getting 400 with this message shows that the parameter is
        // looked at first. "customers" is close to the valid "customer" but is refused.
        const auto bad = list(sum, "{}", "no-such-session");
        EXPECT_EQ(bad.errcode(), 400);
        EXPECT_EQ(bad.errmsg(), "无效参数" + sum);
    }
    const auto malformed = list("payway", R"({"rpttag":"x'; drop table t--"})", "no-such-session");
    EXPECT_EQ(malformed.errcode(), 400);
    EXPECT_EQ(malformed.errmsg(), "无效的请求");
    LogIn("CLERK");
    // CLERK sends the tag of ADM's run. The reply has another tag and the 150 of K1, not the 200
    // that ADM saw.
    const auto other = list("customer", body);
    ASSERT_EQ(other.errcode(), 0) << other.body;
    EXPECT_NE(ToJson(other.data().at("rpttag")), ToJson(payway.data().at("rpttag")));
    EXPECT_THAT(rows(other), ElementsAre(R"("合计" "" 150)", R"("K1" "k1" 150)"));

    const auto page = Post(RptReceiptSumTabListUI, "{}");
    ASSERT_EQ(page.errcode(), 0) << page.body;
    EXPECT_EQ(page.data().at("tabs").as_array().size(), 3u);
    const auto& filter = page.data().at("filter").at("datas").as_array();
    EXPECT_EQ(ToJson(filter[2].at("query_api")), R"("customer.some?opnmodetype=4")");
}

// Bank accounts: in bank, then account order whatever the client sorts by; the filters; the pages
// and the drop; the documents.
TEST_F(ReceiptReportsTsql, BankAccounts) {
    // The account 6222-99 is held at one bank while its holder has the short name of another,
    // which tells the bank filter and the keyword apart below.
    Db().Exec(
        "insert into DictAccounts(Accounts,Bank,AccountsName) values"
        "('6222-02',N'工商银行',N'张三'),('6222-01',N'工商银行',N'李四'),('9555-01',N'招商银行',N'王五'),"
        "('6222-99',N'建设银行',N'招商')");
    LogIn("ADM");
    // The client asks for accounts in descending order, yet 6222-01 still comes before 6222-02
    // within the same bank.
    const auto first = Post(AccountsList, R"({"limit":3,"orderby":[{"field":"accounts","order":-1}]})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(
        Rows(first, {"bank", "accounts", "accounts_name", "state"}),
        R"("工商银行" "6222-01" "李四" 1 | "工商银行" "6222-02" "张三" 1 | "建设银行" "6222-99" "招商" 1)");
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 4);
    EXPECT_EQ(first.extra().at("fixedLeftColumns").as_int64(), 0);
    EXPECT_EQ(Fields(first), "bank:银行;accounts:银行账号;accounts_name:开户名;");
    // Four accounts with three on the first page leave one here, which ends the run and drops the
    // table.
    const auto last = Post(AccountsList, R"({"rpttag":")" + Tag(first) + R"(","offset":3,"limit":3})");
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_EQ(Rows(last, {"bank"}), R"("招商银行")");
    EXPECT_FALSE(dbutil::ExistTable(Db(), dbutil::RptDataTableName(Tag(first))));

    // Part of the bank's name is enough, and the holder's name is not looked at; the keyword below
    // matches both and finds two accounts.
    EXPECT_EQ(Rows(Post(AccountsList, R"({"filter":{"bank":"招商"}})"), {"accounts"}), R"("9555-01")");
    EXPECT_EQ(Rows(Post(AccountsList, R"({"filter":{"keywords":"招商"}})"), {"accounts"}),
              R"("6222-99" | "9555-01")");
    const auto one = Post(AccountsList, R"({"extra":{"outitems":["accounts"]}})");
    EXPECT_EQ(Fields(one), "accounts:银行账号;");
    // Narrowing the output to one column shortens the column list, yet the row still has seven
    // keys.
    EXPECT_EQ(one.data().as_array()[0].as_object().size(), 7u);

    // The extra decodes to {"bank":"x"}.
    const auto form =
        Post(AccountsFilterGet, "", "", "/vantoq/accounts_filter.get?extra=%7B%22bank%22%3A%22x%22%7D");
    ASSERT_EQ(form.errcode(), 0) << form.body;
    EXPECT_EQ(form.data().at("datas").as_array()[0].at("widget_items").as_array().size(), 3u);
    const auto ui = Post(AccountsUIGet, "");
    ASSERT_EQ(ui.errcode(), 0) << ui.body;
    // Both action keys are null even for the administrator, so the page offers no row actions.
    EXPECT_TRUE(ui.data().at("endSlidables").is_null());
    EXPECT_TRUE(ui.data().at("columnActions").is_null());
    EXPECT_EQ(ToJson(ui.data().at("cache")), "true");
    EXPECT_FALSE(ui.data().as_object().contains("itemnontap"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::finance

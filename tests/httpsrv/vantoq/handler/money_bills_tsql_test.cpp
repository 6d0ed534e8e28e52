// The money bills (customer receipts, supplier payments, receivable and payable fees), the
// multi-way adds and the money lists through their routes on the T-SQL engine with the stand-in
// ERP: one table over the four bills for the saves and their refusals, then each bill's own rules,
// the print counters and the lists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/handler/all_post_routes.h"
#include "httpsrv/vantoq/handler/post_handlers.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq {
namespace {

namespace dbutil = common::dbutil;

// Sends the four money bills through their routes and checks both the replies and the rows left
// behind. A Bill holds what differs between them, so most tests loop over kBills, build a request
// with Data, send it with Call or Add and read it back with Scalar and Where. SetUp empties the
// tables, seeds two customers, two suppliers, one closing for C1 and V1, an administrator U1 and a
// plain user U2, and logs U1 in; tests about rights switch to U2 themselves. Comparing Snapshot
// before and after a refusal shows that nothing was written.
struct Bill {
    const char* name;     // route family
    const char* company;  // the company family, or ""
    const char* table;
    const char* id_column;
    const char* date_column;
    const char* party_key;
    const char* party;  // a party with a closing on 2020-05-10
    const char* no_party;
    const char* audited_set;
    const char* audited_del;
    const char* closed;  // the refusal text after the date
    const char* letter;
};

// The party C1 is the customer with the closing. C2 has none, so tests that are not about closings
// can use it with any day.
const Bill kReceipt{"receipt",
                    "companyreceipt",
                    "Payment",
                    "Payment_No",
                    "Received_Date",
                    "customer_id",
                    "C1",
                    "付款客户不能为空",
                    "收款单已经审核过了，不能被修改",
                    "收款单已经审核过了，不能被删除",
                    "存在应收款结存，此日期之前的单据不能保存",
                    "M"};
// The company family must be an empty string and not null where a bill has none, because the day
// test looks at its first character. The number column has the same name as the receipt's, in
// another table.
const Bill kPayment{"payment",
                    "",
                    "Payments",
                    "Payment_No",
                    "Pay_Date",
                    "supplier_id",
                    "V1",
                    "收款供应商不能为空",
                    "付款单已经审核过了，不能被修改",
                    "付款单已经审核过了，不能被删除",
                    "存在应付款结存，此日期之前的单据不能保存",
                    "L"};
// Both fee bills number with F, so the letter alone does not tell a receivable fee from a payable
// one.
const Bill kReceivableFee{"receivable_fee",
                          "companyreceivable_fee",
                          "Charges",
                          "Charge_No",
                          "Charge_Date",
                          "customer_id",
                          "C1",
                          "客户不能为空",
                          "应收费用单已经审核过了，不能被修改",
                          "应收费用单已经审核过了，不能被删除",
                          "存在应收款结存，此日期之前的单据不能保存",
                          "F"};
// This table calls its remark column Remark while the other three say Remarks; tests that read a
// remark choose the column by the table name.
const Bill kPayableFee{"payable_fee",
                       "",
                       "PayCharge",
                       "PayCharge_No",
                       "PayCharge_Date",
                       "supplier_id",
                       "V1",
                       "供应商不能为空",
                       "应付费用单已经审核过了，不能被修改",
                       "应付费用单已经审核过了，不能被删除",
                       "存在应付款结存，此日期之前的单据不能保存",
                       "F"};
// A bill added here comes under each test that loops over the list. The final count of the day
// test spells out four tables and would have to grow with it.
const Bill* const kBills[] = {&kReceipt, &kPayment, &kReceivableFee, &kPayableFee};

// Seeds one small ERP world per test and offers helpers that turn a Bill and a piece of JSON into
// a request, or into the SQL that reads its row.
class MoneyBillsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // The base may have skipped or failed the test; without this check the inserts below would
        // run against a database that is not ready.
        if (IsSkipped() || HasFailure()) return;
        // The version override outlives the test object, which is why TearDown has to take it
        // back.
        dbutil::SetErpVersionForTest("mq");
        // The first list names ERP tables, the second the application's own tables, which the
        // tests address through App(). Emptied tables let tests count rows exactly.
        EmptyTables({"Payment", "Payments", "Charges", "PayCharge", "Customer", "Supply", "Company",
                     "[Right]", "HReceivable", "HPayable", "SysLog", "BillPrint"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail"});
        Db().Exec(
            "insert into Customer(Customer_ID,Customer_Na,abbrev) values('C1',N'一号客户',N'一号'),"
            "('C2',N'二号客户',N'二号')");
        Db().Exec("insert into Supply(Supply_No,Supply_Na) values('V1',N'一号厂'),('V2',N'二号厂')");
        // U1 is an administrator on both sides, in the ERP by SuperPower and in the application by
        // isadmin. U2 is neither, so what U2 may do comes from roles alone.
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1),('U2','Clerk',0)");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1),('U2',0)");
        // The amount is 0 because only the day matters: bills dated on or before 2020-05-10 are
        // refused for C1. The next line does the same for V1.
        Db().Exec("insert into HReceivable(Customer_ID,SaveDate,Amount) values('C1','2020-05-10',0)");
        Db().Exec("insert into HPayable(Supply_No,SaveDate,Amount) values('V1','2020-05-10',0)");
        LogIn("U1");
    }
    // gtest calls this even after a skipped or failed SetUp, so the reset must also work when no
    // version was set.
    void TearDown() override {
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static Answer Call(const std::string& path, const std::string& body) {
        return PostRoute(testsupport::AllPostRoutes().at(path), body, "", "/vantoq" + path);
    }
    // Builds the path from the bill's own family, for example "/payable_fee.set". A company family
    // has to be called by its full path through the other overload.
    static Answer Call(const Bill& b, const std::string& verb, const std::string& body) {
        return Call("/" + std::string(b.name) + "." + verb, body);
    }
    // A query without a value yields "(null)", which cannot be mistaken for an empty string. Tests
    // use it to show that a row does not exist.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
    static std::string Count(const std::string& table) { return Scalar("select count(*) from " + table); }
    // A fingerprint of the bill's table and the log: row counts, then the greatest amount and day
    // as text. An empty table and log give "0/0/--". The amounts are compared as text, where 9.00
    // ranks above 12.50, so the value serves only for a comparison of before and after.
    static std::string Snapshot(const Bill& b) {
        return Count(b.table) + "/" + Count("SysLog") + "/" +
               Scalar(std::string(
                          "select isnull(max(cast(Amount as varchar)),'-')+isnull(max(convert(char(10),") +
                      b.date_column + ",120)),'-') from " + b.table);
    }
    // `more` is raw JSON members and must not be empty, as a comma stands before it. For the
    // receipt, C1 and "amount":1 it gives {"fields":[],"data":{"customer_id":"C1","amount":1}}.
    static std::string Data(const Bill& b, const std::string& party, const std::string& more) {
        return std::string(R"({"fields":[],"data":{")") + b.party_key + R"(":")" + party + R"(",)" + more +
               "}}";
    }
    // Returns the new number, or an empty string after recording the failure, because ASSERT
    // cannot be used in a function that returns a value; callers that go on with the number check
    // for that first. The default "C?" is a marker for the bill's own party, C1 or V1.
    static std::string Add(const Bill& b, const std::string& more, const std::string& party = "C?") {
        const std::string who = party == "C?" ? b.party : party;
        const auto a = Call(b, "add", Data(b, who, more));
        EXPECT_EQ(a.errcode(), 0) << b.name << ": " << a.body;
        return a.errcode() == 0 ? std::string(a.data().at("id").as_string()) : std::string();
    }
    // Starts with a blank, so it can be put straight behind a select list. The number is quoted
    // but not escaped, which suits the numbers the routes hand out.
    static std::string Where(const Bill& b, const std::string& id) {
        return std::string(" from ") + b.table + " where " + b.id_column + "='" + id + "'";
    }
};

TEST_F(MoneyBillsTsql, AddsSaveOrAuditAsStateSaysAndRefuseAClosedDay) {
    for (const Bill* b : kBills) {
        SCOPED_TRACE(b->name);
        const std::string saved = Add(*b, R"("amount":"12.5","bill_date":"2030-05-11")");
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(saved.substr(0, 1), b->letter);
        // One joined string pins the whole state of a merely saved bill. PostUser must be an empty
        // string here: isnull would show a NULL as "(null)", and the expected text has nothing
        // between the two bars. The amount was sent as the text "12.5" and is stored as 12.50.
        EXPECT_EQ(Scalar("select cast(Posted as varchar)+'|'+isnull(PostUser,'(null)')+'|'+"
                         "case when PostedDate is null then 'open' else 'dated' end+'|'+Operator+'|'+"
                         "cast(Amount as varchar)+'|'+convert(char(10)," +
                         std::string(b->date_column) + ",120)" + Where(*b, saved)),
                  "0||open|U1|12.50|2030-05-11");
        // The state counts as 1 whether it is sent as a number or as text. No bill_date is sent,
        // so the stored day has to be the server's own today, and PostUser and PostedDate are
        // filled in the same save.
        for (const char* state : {R"("state":1)", R"("state":"1")"}) {
            const std::string posted = Add(*b, std::string(state) + R"(,"amount":3)");
            EXPECT_EQ(
                Scalar("select cast(Posted as varchar)+'|'+PostUser+'|'+case when PostedDate is null then "
                       "'open' else 'dated' end+'|'+convert(char(10)," +
                       std::string(b->date_column) + ",120)" + Where(*b, posted)),
                "1|U1|dated|" + Scalar("select convert(char(10),getdate(),120)"));
        }
        // Only 1 audits. A state of 2 is not refused but saves an open bill, just as 0 does.
        for (const char* state : {R"("state":0)", R"("state":2)"})
            EXPECT_EQ(Scalar("select cast(Posted as varchar)" + Where(*b, Add(*b, state))), "0");

        // Taken after the successful adds above, so that only the refused requests lie between the
        // two snapshots.
        const std::string before = Snapshot(*b);
        struct Refusal {
            std::string body;
            std::string text;
        };
        // The closing day itself is closed, and a time on it does not move it past the closing:
        // 2020-05-10 18:00 is refused too. The text names the day of the closing and not the day
        // sent, so a bill of 2020-05-01 is also answered with 2020-05-10.
        const std::vector<Refusal> refusals = {
            {R"({"fields":[],"data":{"amount":1}})", b->no_party},
            {Data(*b, "NOPE", R"("amount":1)"),
             std::string(std::string(b->party_key) == "customer_id" ? "客户" : "供应商") + "[NOPE]不存在"},
            {Data(*b, b->party, R"("bill_date":"2020-05-10")"), std::string("在2020-05-10") + b->closed},
            {Data(*b, b->party, R"("bill_date":"2020-05-10 18:00:00")"),
             std::string("在2020-05-10") + b->closed},
            {Data(*b, b->party, R"("bill_date":"2020-05-01")"), std::string("在2020-05-10") + b->closed},
        };
        for (const Refusal& r : refusals) {
            const auto a = Call(*b, "add", r.body);
            EXPECT_EQ(a.errmsg(), r.text) << r.body;
        }
        // Keys the bill does not take: success without data, nothing written.
        const auto none = Call(*b, "add", R"({"fields":["nothing"],"data":{"nothing":1}})");
        // This request has no party either, yet it is not refused for that: whether there is
        // anything to write is decided first. In the first refusal above, the known key amount is
        // what makes the missing party matter.
        EXPECT_EQ(none.body, R"({"errcode":0})");
        EXPECT_EQ(Snapshot(*b), before);
        // No bill X exists, and the answer is still success, so with nothing to write the number
        // is not looked up.
        const auto none_set = Call(*b, "set", R"({"id":"X","fields":["nothing"],"data":{}})");
        EXPECT_EQ(none_set.body, R"({"errcode":0})");
    }
}

// One bill per kind is taken through its life in order: changed while open, audited, then refused.
// The steps build on each other, so a new step that needs an open bill belongs before the audit.
TEST_F(MoneyBillsTsql, SetsAndDeletesMeetTheClosingTheAuditAndUnknownNumbers) {
    for (const Bill* b : kBills) {
        SCOPED_TRACE(b->name);
        const std::string id = Add(*b, R"("amount":5,"bill_date":"2030-05-11","remark":"keep")");
        ASSERT_FALSE(id.empty());
        const std::string set = std::string(b->name) + ".set";
        // `fields` is a JSON array and `data` the bare members, so a call can name a field, leave
        // the list empty or send both.
        const auto body = [&](const std::string& fields, const std::string& data) {
            return R"({"id":")" + id + R"(","fields":)" + fields + R"(,"data":{)" + data + "}}";
        };
        // The stored party has a closing on the 10th: only a change of the day meets it.
        EXPECT_EQ(Call(*b, "set", body(R"(["remark"])", R"("remark":"r2")")).errcode(), 0);
        // The stored day, 2030-05-11, is past the closing; the new day is what gets checked, so a
        // bill cannot be moved back into a closed period.
        EXPECT_EQ(Call(*b, "set", body(R"(["bill_date"])", R"("bill_date":"2020-05-10")")).errmsg(),
                  std::string("在2020-05-10") + b->closed);
        // Without fields only what data holds is written: the remark stays.
        EXPECT_EQ(Call(*b, "set", body("[]", R"("amount":7)")).errcode(), 0);
        const std::string remark_column = std::string(b->table) == "PayCharge" ? "Remark" : "Remarks";
        // "r2" comes from the first set and 7.00 from the one with an empty field list, which
        // shows that the second left the remark alone.
        EXPECT_EQ(Scalar("select " + remark_column + "+'|'+cast(Amount as varchar)" + Where(*b, id)),
                  "r2|7.00");

        // Unknown numbers are refused and nothing is written.
        const std::string before = Snapshot(*b);
        // The field is a valid one this time, so the number is looked up and found missing, unlike
        // the request without usable keys in the test of the adds.
        EXPECT_EQ(Call(*b, "set", R"({"id":"NOPE","fields":["remark"],"data":{"remark":"x"}})").errmsg(),
                  "单据信息不存在");
        EXPECT_EQ(Call(*b, "del", R"({"id":"NOPE"})").errmsg(), "单据信息不存在");
        EXPECT_EQ(Snapshot(*b), before);

        // state 1 audits; afterwards set and del are refused.
        EXPECT_EQ(Call(*b, "set", body(R"(["state"])", R"("state":0)")).errcode(), 0);
        // Sending state 0 to an open bill is accepted and leaves it open; it is no audit.
        EXPECT_EQ(Scalar("select cast(Posted as varchar)" + Where(*b, id)), "0");
        // Auditing through set answers with the bill's number under `code`, and the row then
        // carries the user who audited it.
        const auto audit = Call(*b, "set", body(R"(["state"])", R"("state":1)"));
        EXPECT_EQ(audit.errcode(), 0) << audit.body;
        EXPECT_EQ(audit.data().at("code").as_string(), id);
        EXPECT_EQ(Scalar("select cast(Posted as varchar)+PostUser" + Where(*b, id)), "1U1");
        // The same remark change was accepted while the bill was open, so the refusal comes from
        // the audit alone. A delete has a refusal text of its own.
        EXPECT_EQ(Call(*b, "set", body(R"(["remark"])", R"("remark":"x")")).errmsg(), b->audited_set);
        EXPECT_EQ(Call(*b, "del", R"({"id":")" + id + R"("})").errmsg(), b->audited_del);

        // A saved bill goes.
        const std::string gone = Add(*b, R"("amount":1)");
        // A second bill is needed here because the first one, once audited, can no longer be
        // deleted.
        EXPECT_EQ(Call(*b, "del", R"({"id":")" + gone + R"("})").errcode(), 0);
        EXPECT_EQ(Scalar("select count(*)" + Where(*b, gone)), "0");
    }
}

// A day written another way is the day it names: inside a closing it is refused on add and set as
// the dashed form is, outside one it is stored as that day; a text that names no day is refused
// before any SQL. The company twins and the multi-way adds share the guard.
TEST_F(MoneyBillsTsql, ADayInAnyFormMeetsTheClosingAsTheDayItNames) {
    // A second, later closing joins the one from SetUp. Each refusal below must name 2024-05-01,
    // so it is the latest closing that decides and not the first one found.
    Db().Exec("insert into HReceivable(Customer_ID,SaveDate,Amount) values('C1','2024-05-01',0)");
    Db().Exec("insert into HPayable(Supply_No,SaveDate,Amount) values('V1','2024-05-01',0)");
    // Five of these name 2024-04-01. The fifth is the closing day itself with an evening time,
    // which has to be refused like the bare day.
    const char* const closed_forms[] = {"2024/04/01", "20240401",       "2024-4-1",
                                        "2024.04.01", "2024/5/1 18:00", "2024-04-01T10:00:00"};
    // Days the calendar does not have are refused, not rolled over: 2024-02-30 does not become the
    // first of March. A date with the year last is refused as well and not guessed at.
    const char* const bad_forms[] = {"notadate", "2024-02-30", "2026-13-45", "2024/04/31", "04/01/2024"};
    for (const Bill* b : kBills) {
        SCOPED_TRACE(b->name);
        const std::string id = Add(*b, R"("amount":5,"bill_date":"2030-05-11")");
        ASSERT_FALSE(id.empty());
        const std::string before = Snapshot(*b);
        // Changes only the day of the one stored bill, so the same text can be tried on add and on
        // set.
        const auto set_day = [&](const std::string& day) {
            return Call(
                *b, "set",
                R"({"id":")" + id + R"(","fields":["bill_date"],"data":{"bill_date":")" + day + R"("}})");
        };
        // The payment and the payable fee have no company family, so for them the loop below runs
        // over one name.
        std::vector<std::string> families{b->name};
        if (*b->company) families.push_back(b->company);
        for (const char* day : closed_forms) {
            for (const std::string& family : families) {
                // The state is 1, so this covers a save that would audit at once: it must stop at
                // the closing too.
                const auto a = Call(
                    "/" + family + ".add",
                    Data(*b, b->party, std::string(R"("amount":7,"state":1,"bill_date":")") + day + "\""));
                EXPECT_EQ(a.errmsg(), std::string("在2024-05-01") + b->closed) << family << " " << day;
            }
            EXPECT_EQ(set_day(day).errmsg(), std::string("在2024-05-01") + b->closed) << day;
        }
        for (const char* day : bad_forms) {
            // An unreadable day is answered with code 400 and the name of the key, on add and,
            // below, on set.
            const auto a =
                Call(*b, "add", Data(*b, b->party, std::string(R"("amount":7,"bill_date":")") + day + "\""));
            EXPECT_EQ(a.errcode(), 400) << day << ": " << a.body;
            EXPECT_EQ(a.errmsg(), "无效的日期格式: bill_date") << day;
            EXPECT_EQ(set_day(day).errmsg(), "无效的日期格式: bill_date") << day;
        }
        EXPECT_EQ(Snapshot(*b), before);
        // Past the closing, any form is stored as the day it names.
        const std::string later = Add(*b, R"("amount":1,"bill_date":"2024/5/2")");
        EXPECT_EQ(
            Scalar(std::string("select convert(char(10),") + b->date_column + ",120)" + Where(*b, later)),
            "2024-05-02");
        // The undelimited form is read as year, month, day on a set as well, and the stored bill
        // moves to 2024-05-03.
        EXPECT_EQ(set_day("20240503").errcode(), 0);
        EXPECT_EQ(Scalar(std::string("select convert(char(10),") + b->date_column + ",120)" + Where(*b, id)),
                  "2024-05-03");
    }
    // The multi-way routes take one party each, a customer for receipts and a supplier for
    // payments, so the party is paired with the path as ready JSON.
    for (const auto& [path, party] : {std::pair{"/receipt_multipay.add", R"("customer_id":"C1")"},
                                      std::pair{"/payment_multipay.add", R"("supplier_id":"V1")"}}) {
        // Only the beginning of the text is compared, because what follows the day differs between
        // receivables and payables.
        for (const char* day : {"2024/04/01", "20240401"})
            EXPECT_EQ(Call(path, std::string(R"({"fields":[],"data":{)") + party + R"(,"bill_date":")" + day +
                                     R"(","pay_datas":[{"id":"现金","amount":1}]}})")
                          .errmsg()
                          .substr(0, std::string("在2024-05-01").size()),
                      "在2024-05-01")
                << path << " " << day;
        EXPECT_EQ(Call(path, std::string(R"({"fields":[],"data":{)") + party +
                                 R"(,"bill_date":"notadate","pay_datas":[{"id":"现金","amount":1}]}})")
                      .errmsg(),
                  "无效的日期格式: bill_date");
    }
    // Four counts joined as text, not added up: each table holds the bill added first and the one
    // dated 2024/5/2, hence "2222". A row left by any refused add would change a digit.
    EXPECT_EQ(Count("Payment") + Count("Payments") + Count("Charges") + Count("PayCharge"), "2222");
}

// A money bill is one ERP row; what its save writes after the row in the same transaction is its
// attachments (and the receipt's log after them). An attachment whose file is gone fails the save
// once the row is written: the row goes with it, and the next save on the pool goes through.
TEST_F(MoneyBillsTsql, ASaveThatFailsAfterItsRowLeavesNothing) {
    Configure([](auto& c) {
        c.custom.bill_attachment_web_base_url = "http://pics/att/";
        c.custom.bill_attachment_dir = "att";
    });
    // SetUp does not empty this table, and the count of 0 below depends on it being empty.
    Db().Exec("delete from BillAttachment");
    for (const Bill* b : kBills) {
        SCOPED_TRACE(b->name);
        const std::string before = Snapshot(*b);
        // The body is valid apart from the attachment, so nothing but the absent file can fail the
        // save.
        const auto failed =
            Call(*b, "add",
                 Data(*b, b->party, R"("amount":5,"attachments":[{"imgurl":"vantoq/files/bill/gone.png"}])"));
        EXPECT_EQ(failed.errmsg(), "附件图片文件不存在: vantoq/files/bill/gone.png");
        EXPECT_EQ(Snapshot(*b), before);
        EXPECT_EQ(Count("BillAttachment"), "0");
        EXPECT_FALSE(Add(*b, R"("amount":5)").empty());
    }
}

// U2 starts with a role that grants nothing, then gets two company rights. The grant is written
// after LogIn and holds for the next request without a new login.
TEST_F(MoneyBillsTsql, RightsAreTheBillsOwnAndTheCompanyTwinsStandIn) {
    Db().Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r', 1)");
    Db().Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('U2', 'R1')");
    LogIn("U2");
    for (const Bill* b : kBills) {
        SCOPED_TRACE(b->name);
        const std::string before = Snapshot(*b);
        EXPECT_EQ(Call(*b, "add", Data(*b, b->party, R"("amount":1)")).errmsg(), "没有新增权限");
        // Bill X does not exist, but the answer is about the right and not about the bill, so
        // rights are checked before the number is looked up. The same holds for the delete.
        EXPECT_EQ(Call(*b, "set", R"({"id":"X","fields":["remark"],"data":{"remark":"x"}})").errmsg(),
                  "没有修改权限");
        EXPECT_EQ(Call(*b, "del", R"({"id":"X"})").errmsg(), "没有删除权限");
        EXPECT_EQ(Snapshot(*b), before);
    }
    // Only the company modules are granted. The two adds that follow show it from both sides: the
    // company right opens the plain receipt route, and the company fee route works with its own
    // right.
    Db().Exec("insert into " + App("perm_role_detail") +
              " (role_id, perm_id, rule_id) values ('R1', 'company_receipt', 'add'), "
              "('R1', 'company_receivable_fee', 'add')");
    EXPECT_EQ(Call(kReceipt, "add", Data(kReceipt, "C2", R"("amount":1)")).errcode(), 0);
    EXPECT_EQ(Call("/companyreceivable_fee.add", Data(kReceivableFee, "C2", R"("amount":1)")).errcode(), 0);
    // The multi-way receipt asks the receipt's own module only; content comes first.
    EXPECT_EQ(Call("/receipt_multipay.add", R"({"fields":[],"data":{"customer_id":"C2"}})").errmsg(),
              "金额信息不能为空");
    // With content in place the right is asked for, and the company right that was enough for a
    // single receipt is not enough here.
    EXPECT_EQ(Call("/receipt_multipay.add",
                   R"({"fields":[],"data":{"customer_id":"C2","pay_datas":[{"id":"现金","amount":1}]}})")
                  .errmsg(),
              "没有新增权限");
    // The one row is the single receipt that was allowed above; the fee went into Charges and the
    // refused multi-way request left nothing.
    EXPECT_EQ(Count("Payment"), "1");
}

// Follows one receipt from add to delete, so the order matters: the log is read before the delete
// adds its entry, and the link to D1, made on add, comes into play only when the warehouse setting
// is switched on.
TEST_F(MoneyBillsTsql, AReceiptIsLoggedReadPrintedAndKeptByTheWarehouseRetailRule) {
    // The outbound the receipt is paid for.
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, [Type]) values ('D1', 'C1', 1)");
    // The \n in the remark is a JSON escape inside a raw string, so a real line break is stored.
    // The print further down relies on it.
    const std::string id = Add(
        kReceipt, R"("amount":100.1,"balance_account_id":"现金","sale_outbound_id":"D1","remark":"a\nb")");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(Call(kReceipt, "set", R"({"id":")" + id + R"(","fields":["amount"],"data":{"amount":100.2}})")
                  .errcode(),
              0);
    // The remark column counts bytes of the Chinese code page: 250 Chinese characters fit, and the
    // refusal of 251 says so.
    std::string chinese;
    // 250 characters at 2 bytes each make exactly 500 bytes in that code page. One more makes 502
    // and is refused, although the same text takes 3 bytes a character in the UTF-8 request.
    for (int i = 0; i < 250; ++i)
        chinese += "备";
    const auto remark = [&](const std::string& text) {
        return Call(kReceipt, "set",
                    R"({"id":")" + id + R"(","fields":["remark"],"data":{"remark":")" + text + R"("}})");
    };
    EXPECT_EQ(remark(chinese + "注").errmsg(), "字段[Remarks]不能超过500个字节(250个汉字)");
    // Two entries, although three changes were asked for: the refused remark left none. The
    // customer stands in F3 for the add, while the change leaves it empty.
    const auto log = Db().Query(
        "select ModuleName+'|'+[Action]+'|'+F1+'|'+isnull(F3,'') v, F2 from SysLog order by LogID");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Text("v"), "收款单|新增|" + id + "|C1");
    EXPECT_EQ(log[1].Text("v"), "收款单|修改|" + id + "|");
    EXPECT_EQ(log[0].Text("F2").size(), 4u);

    // `get` trims the number it is given, blanks on both sides included. `print_data` does not, as
    // the padded number further down shows.
    const auto got = Call(kReceipt, "get", R"({"id":"  )" + id + R"(  "})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("customer_name").as_string(), "一号客户");
    EXPECT_EQ(got.data().at("balance_account_name").as_string(), "现金");
    // Exact equality of doubles holds only if the amount comes back as the same 100.2 that was
    // sent, without a rounding error from the column or the reply.
    EXPECT_EQ(got.data().at("amount").as_double(), 100.2);
    EXPECT_TRUE(got.data().at("attachments").is_array());
    EXPECT_EQ(Call(kReceipt, "get", R"({"id":"M404"})").errmsg(), "单据信息不存在");

    testsupport::TempFolder folder;
    // A small layout with just the fields under test takes the place of a full one.
    folder.Write("templates/vantoq/receipt.print_data.json",
                 R"({"t":"{{.id}}|{{.state_text}}|{{.remark}}|{{.total_debt}}|{{.receivable_money}}"})");
    // Declared after the folder and therefore destroyed before it, so the process leaves the
    // folder before the folder is removed.
    testsupport::ScopedWorkingFolder cwd(folder.path());
    const auto print = Call(kReceipt, "print_data", R"({"id":")" + id + R"("})");
    ASSERT_EQ(print.errcode(), 0) << print.body;
    // Only the start is compared, since the debt and the receivable amount behind it are not this
    // test's subject. The line break in the remark prints as a blank.
    EXPECT_THAT(std::string(print.data().at("t").as_string()), ::testing::StartsWith(id + "|未审核|a b|"));
    EXPECT_EQ(Call(kReceipt, "print_data", R"({"id":" )" + id + R"("})").errmsg(), "单据信息不存在");
    // The company's debts print on the company's layout, however the flag is written.
    folder.Write("templates/vantoq/receipt.print_data-IsCompany.json", R"({"t":"company"})");
    // Four spellings of true, as a boolean, a number and two texts, have to pick the company
    // layout, whose fixed text cannot come from the other one.
    for (const char* flag : {"true", R"("1")", "1", R"("true")"}) {
        const auto company =
            Call(kReceipt, "print_data", R"({"id":")" + id + R"(","extra":{"isCompany":)" + flag + "}}");
        ASSERT_EQ(company.errcode(), 0) << company.body;
        EXPECT_EQ(std::string(company.data().at("t").as_string()), "company") << flag;
    }

    // Warehouse retail: a receipt of a sale outbound bill is that bill's.
    Configure([](auto& c) { c.custom.mq_warehouse_retail = true; });
    // The receipt is linked to D1 through the sale_outbound_id it was added with, and the refusal
    // names that bill.
    const std::string retail = "仓库零售方式下关联了销售出库单[D1],请在销售出库模块执行操作";
    EXPECT_EQ(
        Call(kReceipt, "set", R"({"id":")" + id + R"(","fields":["remark"],"data":{"remark":"x"}})").errmsg(),
        retail);
    EXPECT_EQ(Call(kReceipt, "del", R"({"id":")" + id + R"("})").errmsg(), retail);
    // With the setting off the same receipt can be deleted, so the rule is read at each request
    // and leaves no mark on the bill.
    Configure([](auto& c) { c.custom.mq_warehouse_retail = false; });
    EXPECT_EQ(Call(kReceipt, "del", R"({"id":")" + id + R"("})").errcode(), 0);
    EXPECT_EQ(Scalar("select [Action]+F1 from SysLog where [Action]=N'删除'"), "删除" + id);
}

TEST_F(MoneyBillsTsql, PrintCountersCountUnderTheErpBillTypes) {
    // A count is the bill's own: a number no bill has counts nothing.
    Db().Exec("insert into dbo.Payment (Payment_No, Customer_ID) values ('M1', 'C1')");
    // Two rounds show that one row counts upwards: after them the quantity is 2. The unknown
    // number is asked for twice as well and must be refused both times.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Call("/receipt.print", R"({"id":"M1"})").errcode(), 0);
        EXPECT_EQ(Call("/payment.print", R"({"id":"NOSUCH"})").errmsg(), "单据信息不存在");
    }
    // The counter is keyed by the ERP's bill type together with the number, so bills of different
    // kinds may share a number without sharing a count.
    EXPECT_EQ(Scalar("select cast(Quantity as varchar) from " + std::string("BillPrint") +
                     " where BillType='CPayment' and BillNo='M1'"),
              "2");
    // "(null)" is what Scalar gives for no row, so the refused prints did not even create a
    // counter at 0.
    EXPECT_EQ(Scalar("select cast(Quantity as varchar) from " + std::string("BillPrint") +
                     " where BillType='Wpayments' and BillNo='NOSUCH'"),
              "(null)");
    // The company family of the receipt can be printed but has no counter route of its own.
    EXPECT_FALSE(testsupport::AllPostRoutes().contains("/companyreceipt.print"));
    EXPECT_TRUE(testsupport::AllPostRoutes().contains("/companyreceipt.print_data"));
}

TEST_F(MoneyBillsTsql, AMultiWayReceiptWritesPostedRowsOrNothing) {
    // The sale bills the rows are paid for.
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID, [Type]) values ('D9', 'C2', 1)");
    Db().Exec("insert into dbo.Sorting (SortingID, Customer_ID) values ('S9', 'C2')");
    // Six entries, four rows: the two cash entries become receipts, while the one without a way
    // and the one of 0 are left out. The ways -change- and -express- become fees, not receipts.
    const auto a =
        Call("/receipt_multipay.add",
             R"({"fields":[],"data":{"customer_id":"C2","bill_date":"2030-06-01","remark":"r",)"
             R"("sale_outbound_id":"D9","sale_distribute_id":"S9","pay_datas":[)"
             R"({"id":"现金","amount":30},{"id":"现金","amount":"20"},{"id":"","amount":5},)"
             R"({"id":"微信","amount":0},{"id":"-change-","amount":5},{"id":"-express-","amount":10}]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    // Several rows have no single number to report, so id and code come back empty.
    EXPECT_EQ(a.body, R"({"data":{"id":"","code":""},"errcode":0})");
    const auto pays = Db().Query(
        "select Payment+'|'+cast(Amount as varchar)+'|'+cast(Posted as "
        "varchar)+'|'+Remarks+'|'+DeliveryID+'|'+"
        "SortingID v from Payment order by Payment_No");
    ASSERT_EQ(pays.size(), 2u);
    // No state was sent, yet the rows are posted. The remark is put together from the distribution
    // bill S9, a full stop and the "r" of the request, and both linked bills are stored on each
    // row.
    EXPECT_EQ(pays[0].Text("v"), "现金|30.00|1|由配货单S9自动产生.r|D9|S9");
    EXPECT_EQ(pays[1].Text("v"), "现金|20.00|1|由配货单S9自动产生.r|D9|S9");
    const auto fees = Db().Query(
        "select Item+'|'+cast(Amount as varchar)+'|'+cast(Posted as varchar) v from Charges "
        "order by Charge_No");
    ASSERT_EQ(fees.size(), 2u);
    // The change entry turns its sign, 5 sent and -5.00 stored, while the express fee keeps its
    // own. Both item names are set by the server.
    EXPECT_EQ(fees[0].Text("v"), "抹零|-5.00|1");
    EXPECT_EQ(fees[1].Text("v"), "快递费|10.00|1");
    // One log entry for each row written: two receipts and two fees.
    EXPECT_EQ(Count("SysLog"), "4");

    // A failing third row takes the first two with it.
    const std::string before = Count("Payment") + Count("Charges") + Count("SysLog");
    // A pay way of 80 letters cannot be saved. It stands last, so a receipt and a fee come before
    // it in the request and have to disappear with it.
    const std::string long_way(80, 'w');
    const auto failed =
        Call("/receipt_multipay.add", R"({"fields":[],"data":{"customer_id":"C2","pay_datas":[)"
                                      R"({"id":"现金","amount":1},{"id":"-change-","amount":-5},{"id":")" +
                                          long_way + R"(","amount":1}]}})");
    // The text is left open on purpose; what counts is that the request fails and the three tables
    // are as they were.
    EXPECT_NE(failed.errcode(), 0);
    EXPECT_EQ(Count("Payment") + Count("Charges") + Count("SysLog"), before);
    // An amount that is no money is refused, not read as 0, and takes the rows before it along.
    for (const char* amount : {"1e300", R"("abc")", "[100]", "{}", "true"})
        EXPECT_EQ(Call("/receipt_multipay.add",
                       std::string(R"({"fields":[],"data":{"customer_id":"C2","pay_datas":[)"
                                   R"({"id":"现金","amount":1},{"id":"刷卡","amount":)") +
                           amount + "}]}}")
                      .errmsg(),
                  "付款方式[刷卡]的金额无效")
            << amount;
    EXPECT_EQ(Count("Payment") + Count("Charges") + Count("SysLog"), before);
    // The closing day of the customer is refused before anything is written.
    EXPECT_EQ(
        Call("/receipt_multipay.add", R"({"fields":[],"data":{"customer_id":"C1","bill_date":"2020-05-10",)"
                                      R"("pay_datas":[{"id":"现金","amount":1}]}})")
            .errmsg(),
        "在2020-05-10存在应收款结存，此日期之前的单据不能保存");
}

// A multi-way entry pays its amount: one sent without an amount (null, an empty text) pays nothing
// and is left out, as one of 0 is; one whose amount is no number refuses the whole request in the
// server's words before anything is written, since leaving it out would answer success for a
// payment never recorded. The header keys are text: a list or an object counts as empty.
TEST_F(MoneyBillsTsql, MultiWayEntriesPayWhatTheirAmountsRead) {
    // Both multi-way routes run through the same steps; what differs is the party and the table
    // their entries go to.
    const struct {
        const char* path;
        const char* party;
        const char* rows;  // the rows its entries write
    } kRoutes[] = {
        {"/receipt_multipay.add", R"("customer_id":"C2")", "Payment"},
        {"/payment_multipay.add", R"("supplier_id":"V2")", "Payments"},
    };
    const auto call = [](const char* path, const std::string& data) {
        return Call(path, R"({"fields":[],"data":{)" + data + "}}");
    };
    for (const auto& r : kRoutes) {
        SCOPED_TRACE(r.path);
        const std::string party = r.party;
        // The last one is the text "1e300": a number by its form, but beyond what a money amount
        // can hold.
        for (const char* amount : {R"("abc")", "true", "[1]", "{}", R"("1e300")"}) {
            const std::string before = Count(r.rows) + "/" + Count("SysLog");
            // The first entry is good and would write a row by itself, so an unchanged count shows
            // that one bad amount refuses the whole request.
            const auto refused =
                call(r.path, party + R"(,"pay_datas":[{"id":"现金","amount":1},{"id":"刷卡","amount":)" +
                                 amount + "}]");
            EXPECT_EQ(refused.errcode(), 400) << amount;
            EXPECT_EQ(refused.errmsg(), "付款方式[刷卡]的金额无效") << amount;
            EXPECT_EQ(Count(r.rows) + "/" + Count("SysLog"), before) << amount;
        }
        // Four ways to pay nothing, null, an empty text, a blank and "0", stand before one real
        // entry. The blanks around 12.5 are trimmed, and the list sent as the remark counts as an
        // empty text.
        const auto skipped =
            call(r.path, party + R"(,"remark":[1],"pay_datas":[{"id":"现金","amount":null},)"
                                 R"({"id":"刷卡","amount":""},{"id":"微信","amount":" "},)"
                                 R"({"id":"支付宝","amount":"0"},{"id":"银行","amount":" 12.5 "}])");
        ASSERT_EQ(skipped.errcode(), 0) << skipped.body;
        // isnull would turn a NULL remark into "?", so the empty end of the expected text proves
        // that an empty string was stored.
        EXPECT_EQ(
            Scalar(std::string("select Payment+'|'+cast(Amount as varchar)+'|'+isnull(Remarks,'?') from ") +
                   r.rows + " where Payment=N'银行'"),
            "银行|12.50|");
        // The table was empty before, so the bank row is the only one and the four entries without
        // an amount left nothing.
        EXPECT_EQ(Count(r.rows), "1");
        // Cuts the party JSON behind its colon and puts an object in place of the value:
        // "customer_id":"C2" becomes "customer_id":{}. The value then counts as empty and the
        // party as missing. The supplier text here is shorter than the one of the single payment.
        EXPECT_EQ(call(r.path, std::string(r.party).substr(0, std::string(r.party).find(':') + 1) +
                                   R"({},"pay_datas":[{"id":"现金","amount":1}])")
                      .errmsg(),
                  std::string(r.path).starts_with("/receipt") ? "付款客户不能为空" : "供应商不能为空");
    }
}

// The text keys of a money bill are text: a number is its decimal text, a list or an object counts
// as empty, and an empty party is refused as a missing one. An empty amount is no amount: 0.
TEST_F(MoneyBillsTsql, TextKeysWithoutTextCountAsEmpty) {
    for (const Bill* b : kBills) {
        SCOPED_TRACE(b->name);
        // Amounts differ from the multi-way entries here: a single bill with an empty amount is
        // still saved, with 0.00, and not left out.
        const std::string none = Add(*b, R"("amount":"")");
        EXPECT_EQ(Scalar("select cast(Amount as varchar)" + Where(*b, none)), "0.00");
        const char* remark = std::string_view(b->table) == "PayCharge" ? "Remark" : "Remarks";
        // The values go into the JSON without quotes, so 12.5 is a number and must be stored as
        // its decimal text, while the list and the object give an empty remark.
        for (const std::string value : {"[1]", "{}", "12.5"}) {
            const std::string id = Add(*b, R"("amount":1,"remark":)" + value);
            ASSERT_FALSE(id.empty()) << value;
            EXPECT_EQ(Scalar(std::string("select isnull(") + remark + ",'?')" + Where(*b, id)),
                      value == "12.5" ? "12.5" : "")
                << value;
            // The same value now takes the place of the party. A list or an object reads as empty
            // and is refused as missing; 12.5 reads as the text "12.5", which is not empty, so the
            // missing-party text is not asked for.
            const auto no_party = Call(*b, "add",
                                       std::string(R"({"fields":[],"data":{")") + b->party_key + R"(":)" +
                                           value + R"(,"amount":1}})");
            if (value != "12.5") {
                EXPECT_EQ(no_party.errmsg(), b->no_party) << value;
            }
        }
    }
}

TEST_F(MoneyBillsTsql, AMultiWayPaymentPaysPerWayAndRoundsOffAsAFee) {
    // Only the change becomes a fee here. Unlike on the receipt side, -express- is saved as an
    // ordinary payment under that very name.
    const auto a =
        Call("/payment_multipay.add",
             R"({"fields":[],"data":{"supplier_id":"V2","remark":"r","accounts":"6222","bank":"B",)"
             R"("accounts_name":"N","pay_datas":[{"id":"现金","amount":50},{"id":"-express-","amount":3},)"
             R"({"id":"-change-","amount":-5}]}})");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto pays = Db().Query(
        "select Payment+'|'+cast(Amount as varchar)+'|'+accounts+'|'+bank+'|'+accountsname+'|'+Remarks v "
        "from Payments order by Payment_No");
    ASSERT_EQ(pays.size(), 2u);
    // The bank details of the header are repeated on each payment.
    EXPECT_EQ(pays[0].Text("v"), "现金|50.00|6222|B|N|r");
    EXPECT_EQ(pays[1].Text("v"), "-express-|3.00|6222|B|N|r");
    // The sign turns as it does for receipts, -5 sent and 5.00 stored. The fee takes over the
    // remark, but its account column stays empty.
    EXPECT_EQ(Scalar("select Item+'|'+cast(Amount as varchar)+'|'+Remark+'|'+accounts from PayCharge"),
              "抹零|5.00|r|");
    EXPECT_EQ(Scalar("select F2 from SysLog where ModuleName=N'应付费用单'"), "抹零");
    // A single object where a list is expected counts as no entries at all.
    EXPECT_EQ(
        Call("/payment_multipay.add", R"({"fields":[],"data":{"supplier_id":"V2","pay_datas":{"id":"x"}}})")
            .errmsg(),
        "金额信息不能为空");
}

TEST_F(MoneyBillsTsql, TheMoneyListsPageTheirBillsWithTheAmountRight) {
    // Gives three rows to each of two lists. The receipts have a day each, June 1 to 3 of 2030;
    // the payable fees have none and get the day of the save.
    for (int i = 0; i < 3; ++i) {
        Add(kReceipt, R"("amount":10,"bill_date":"2030-06-0)" + std::to_string(i + 1) + R"(")", "C2");
        Add(kPayableFee, R"("amount":4,"item_id":"运费")", "V2");
    }
    // No rpttag is sent, which starts a new run. Its reply brings the first page together with the
    // tag, the count and the totals.
    const auto first = Call("/receipt.list", R"({"limit":2,"filter":{}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    ASSERT_EQ(first.data().as_array().size(), 2u);
    const auto& extra = first.extra();
    EXPECT_EQ(extra.at("rptcount").as_int64(), 3);
    // The total covers the run and not the page: three receipts of 10 make 30, while the two rows
    // shown would make 20.
    EXPECT_EQ(extra.at("total").at("amount").to_number<double>(), 30.0);
    EXPECT_TRUE(extra.at("showSn").as_bool());
    EXPECT_EQ(first.data().as_array()[0].at("customer_name").as_string(), "二号客户");
    const std::string tag(extra.at("rpttag").as_string());
    // The tag takes the place of the filter for later pages. Offset 2 leaves one of the three
    // rows.
    const auto second = Call("/receipt.list", R"({"limit":2,"offset":2,"rpttag":")" + tag + R"("})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(second.data().as_array().size(), 1u);
    // Columns and count come with the first page only, so a caller has to keep them from there.
    EXPECT_FALSE(second.extra().contains("columns"));
    EXPECT_FALSE(second.extra().contains("rptcount"));
    // With the next check, this shows that the last row is neither of the two already shown.
    EXPECT_NE(second.data().as_array()[0].at("id"), first.data().as_array()[0].at("id"));
    EXPECT_NE(second.data().as_array()[0].at("id"), first.data().as_array()[1].at("id"));

    // The tag goes into the name of the run's table, so a text that is not a tag has to be turned
    // away before any SQL is built. The counts further down still find the receipts.
    const auto bad = Call("/receipt.list", R"({"rpttag":"x'; drop table Payment --"})");
    EXPECT_EQ(bad.errcode(), 400);
    EXPECT_EQ(bad.errmsg(), "无效的请求");

    // Without a `filter` key no date limit holds; `filter` {} applies the earliest visible date.
    Db().Exec("update [Right] set FindBillDays = 30 where UserNo = 'U1'");
    // Dated far more than 30 days back, this receipt falls outside what U1 may now see; the three
    // of 2030 do not. That makes the difference between 3 and 4 below.
    Add(kReceipt, R"("amount":1,"bill_date":"2020-01-01")", "C2");
    EXPECT_EQ(Call("/receipt.list", R"({"limit":-1,"filter":{}})").extra().at("rptcount").as_int64(), 3);
    EXPECT_EQ(Call("/receipt.list", R"({"limit":-1})").extra().at("rptcount").as_int64(), 4);
    // A filter of null counts as no filter at all, not as an empty one.
    EXPECT_EQ(Call("/receipt.list", R"({"limit":-1,"filter":null})").extra().at("rptcount").as_int64(), 4);

    // Without the amount right: no amount column, key or total.
    LogIn("U2");
    // Three fields are asked for: one without the right to it, one plain and one unknown. Only
    // code is left, without an error for the other two.
    const auto hidden =
        Call("/payable_fee.list",
             R"({"outfields":["amount","code","nosuch"],"orderby":[{"field":"code","order":-1}]})");
    ASSERT_EQ(hidden.errcode(), 0) << hidden.body;
    EXPECT_EQ(hidden.data().as_array().size(), 3u);
    EXPECT_FALSE(hidden.data().as_array()[0].as_object().contains("amount"));
    EXPECT_TRUE(hidden.extra().at("total").as_object().empty());
    ASSERT_EQ(hidden.extra().at("columns").as_array().size(), 1u);
    EXPECT_FALSE(hidden.extra().contains("showSn"));
}

// Each filter of the four lists narrows it by its own column: one bill of each (party C1 or V1,
// salesman E1 where it has one, its pay way or fee item X1, by U1, dated 2030-06-02, open),
// asked with a value that matches it and one that does not.
TEST_F(MoneyBillsTsql, EachFilterNarrowsItsList) {
    // A filter in JSON and the rows it should leave. Each list holds a single bill, so the count
    // is 1 or 0.
    struct Case {
        const char* filter;
        int64_t rows;
    };
    // Filters all four lists have, mostly a match and a miss on the same key. Bounds include their
    // own day: the bill of June 2 passes a period of just that day and a bill_end on it, also when
    // written 2030/6/2.
    const Case shared[] = {
        {R"("state":0)", 1},
        {R"("state":1)", 0},
        {R"("created_begin":"2000-01-01")", 1},
        {R"("created_begin":"2999-01-01")", 0},
        {R"("created_end":"2999-01-01")", 1},
        {R"("created_end":"2000-01-01")", 0},
        // The bill days come from the period; a bound the period leaves open keeps the client's.
        {R"("date_type":"custom","begin_date":"2030-06-02","end_date":"2030-06-02")", 1},
        {R"("date_type":"custom","begin_date":"2030-06-03","end_date":"2030-06-09")", 0},
        {R"("date_type":"custom","begin_date":"2030-05-01","end_date":"2030-06-01")", 0},
        {R"("date_type":"custom","begin_date":"2030-06-03","end_date":"2030-06-09","bill_end":"2030-06-02")",
         0},
        {R"("bill_end":"2030-06-01")", 0},
        {R"("bill_end":"2030/6/2")", 1},
        {R"("date_type":"all","bill_end":"2030-06-01")", 0},
        {R"("date_type":"all","bill_end":"2030-06-02")", 1},
    };
    // Only receipts and receivable fees have a customer and a salesman. The keyword is found
    // inside the customer's name, as 一号 is a part of 一号客户.
    const Case customer[] = {
        {R"("customer_id":"C1")", 1}, {R"("customer_id":"C2")", 0}, {R"("keywords":"一号")", 1},
        {R"("keywords":"二号")", 0},  {R"("salesman_id":"E1")", 1}, {R"("salesman_id":"E2")", 0},
    };
    const Case supplier[] = {
        {R"("supplier_id":"V1")", 1},
        {R"("supplier_id":"V2")", 0},
        {R"("keywords":"V1")", 1},
        {R"("keywords":"V2")", 0},
    };
    // `own` is the name of the filter that only this kind of list has, and `more` the members that
    // give the bill a matching value; `customer` picks between the two party tables above.
    struct List {
        const Bill* bill;
        const char* own;  // the list's own filter
        const char* more;
        bool customer;
    };
    const List lists[] = {
        {&kReceipt, "balance_account_id", R"("balance_account_id":"X1","salesman_id":"E1",)", true},
        {&kReceivableFee, "item_id", R"("item_id":"X1","salesman_id":"E1",)", true},
        {&kPayment, "balance_account_id", R"("balance_account_id":"X1",)", false},
        {&kPayableFee, "item_id", R"("item_id":"X1",)", false},
    };
    for (const List& l : lists) {
        // Each bill goes into its own table, emptied by SetUp, so nothing added for an earlier
        // list can be counted here.
        const std::string id = Add(*l.bill, std::string(l.more) + R"("amount":10,"bill_date":"2030-06-02")");
        // A failed request is recorded and gives -1, which no case expects, so it cannot pass for
        // a list without rows.
        const auto rows = [&](const std::string& filter) {
            const auto reply = Call(*l.bill, "list", R"({"limit":-1,"filter":{)" + filter + "}}");
            EXPECT_EQ(reply.errcode(), 0) << reply.body;
            return reply.errcode() == 0 ? reply.extra().at("rptcount").as_int64() : int64_t{-1};
        };
        // Starts from the shared filters and then adds those that fit the list's party.
        std::vector<Case> cases(std::begin(shared), std::end(shared));
        if (l.customer)
            cases.insert(cases.end(), std::begin(customer), std::end(customer));
        else
            cases.insert(cases.end(), std::begin(supplier), std::end(supplier));
        for (const Case& c : cases)
            EXPECT_EQ(rows(c.filter), c.rows) << l.bill->name << " " << c.filter;
        // A filter day the calendar does not have is refused by name, not dropped, which would
        // have returned the unfiltered list.
        const auto no_day = Call(*l.bill, "list", R"({"limit":-1,"filter":{"bill_end":"2024-02-30"}})");
        EXPECT_EQ(no_day.errmsg(), "无效的日期格式: bill_end") << l.bill->name;
        EXPECT_EQ(rows(std::string(R"(")") + l.own + R"(":"X1")"), 1) << l.bill->name;
        EXPECT_EQ(rows(std::string(R"(")") + l.own + R"(":"X2")"), 0) << l.bill->name;
        // The number without its first letter still finds the bill, so `code` matches a part of
        // the number. With a 9 added at the end the text is longer than the number and finds
        // nothing.
        EXPECT_EQ(rows(R"("code":")" + id.substr(1) + R"(")"), 1) << l.bill->name;
        EXPECT_EQ(rows(R"("code":")" + id + R"(9")"), 0) << l.bill->name;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq

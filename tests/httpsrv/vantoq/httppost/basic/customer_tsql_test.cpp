// Customers and the master-data pickers on the T-SQL engine: the installer's patch and trigger, add
// with its defaults, serial codes and rights, get, set with a change of code, credit and delete,
// through the handlers.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/transaction.h"
#include "httpsrv/vantoq/httppost/basic/post_customer.h"
#include "httpsrv/vantoq/httppost/basic/post_payway_v2.h"
#include "support/handler_tsql_fixture.h"
#include "support/temp_folder.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// Follows customers through add, get, set, credit and delete on a T-SQL database, and checks both
// the ERP table and the program's own tables after the calls. A customer is spread over
// dbo.Customer, vantoq.customer, its tags and its attachments, and most tests check that these
// change together or not at all. The setup clears the tables, creates users and tags, and puts a
// picture into a temporary working folder for the attachments. BOSS is an administrator, while U1
// has just the four basic customer rules. A second fixture installs its database for ERP version
// 635 and checks what the patch adds there.
class CustomerTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The attachment folder is a relative path, so it falls inside the temporary working
        // folder and not into the source tree.
        Configure([](common::config::Config& c) {
            c.custom.bill_attachment_dir = "att";
            c.custom.bill_attachment_web_base_url = "/att/";
        });
        // Background tasks are run on the spot, so the checks after a call do not race with them.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        // Serial codes, duplicate checks and plain row counts depend on what is in these tables,
        // so each test must begin with them empty.
        for (const char* table : {"dbo.Customer",
                                  "dbo.[Right]",
                                  "dbo.RightCust",
                                  "dbo.RightCustEdit",
                                  "dbo.RightChannelGroup",
                                  "dbo.ChannelGroupCust",
                                  "dbo.ChannelGroupCustEdit",
                                  "dbo.ValidateSetting",
                                  "dbo.BillAttachment",
                                  "dbo.Delivery",
                                  "dbo.Payment",
                                  "dbo.DictPayway",
                                  "dbo.Warehouse",
                                  "dbo.Company",
                                  "dbo.Charges",
                                  "vantoq.customer",
                                  "vantoq.customer_tag",
                                  "vantoq.customer_base_tag",
                                  "vantoq.ztuser",
                                  "vantoq.ztuser_role",
                                  "vantoq.perm_role",
                                  "vantoq.perm_role_detail"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('U1', 0)");
        Db().Exec("insert into vantoq.perm_role (id, name, state) values ('R1', 'r', 1)");
        Db().Exec("insert into vantoq.ztuser_role (user_id, role_id) values ('U1', 'R1')");
        // U1's role gets these four rules and no others. The rule for seeing receivable money is
        // missing on purpose of the get test, which adds it halfway.
        for (const char* rule : {"add", "set", "get", "del"})
            Db().Exec(
                "insert into vantoq.perm_role_detail (role_id, perm_id, rule_id) values ('R1', 'customer', "
                "?)",
                rule);
        // The ids and names sort in opposite ways: T2 is 甲, which comes before T1's 乙 by pinyin.
        // That lets the get test tell an order by name from an order by id.
        Db().Exec(
            "insert into vantoq.customer_base_tag (id, name, background_color, foreground_color, filled, "
            "state) "
            "values ('T1', N'乙', 'red', 'white', 0, 1), ('T2', N'甲', 'blue', 'black', 1, 1)");
        // Automatic codes and automatic rights are off unless a test switches them on.
        Option("customer_auto_create_code", "0");
        Option("customer_add_auto_rightcust", "0");
        // A relative path inside the working folder, and the same text the tests send as `imgurl`.
        work_.Write("vantoq/files/bill/p1.png", "picture");
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // The old row is deleted first, so an option can be set whether or not it exists already.
    static void Option(const std::string& id, const std::string& content) {
        Db().Exec("delete from vantoq.option_setting where id = ?", id);
        Db().Exec("insert into vantoq.option_setting (id, title, sub_title, content) values (?, ?, '', ?)",
                  id, id, content);
    }
    // The statement must contain exactly one placeholder, since one argument is always bound. No
    // value reads as "<null>".
    static std::string Cell(const std::string& sql, const std::string& arg) {
        return Db().QueryScalar(sql, arg).value_or("<null>");
    }
    // Table and condition are pasted into the statement; the argument alone is bound, so the
    // condition needs its one question mark.
    static std::string Count(const std::string& table, const std::string& where, const std::string& arg) {
        return Cell("select count(*) from " + table + " where " + where, arg);
    }
    // `data` and `fields` are pieces of JSON text and are not quoted here. The default, an empty
    // list, makes the add go by the members in `data`.
    Answer Add(const std::string& data, const std::string& fields = "[]") {
        return Post(CustomerAdd, R"({"fields":)" + fields + R"(,"data":)" + data + "}");
    }

    // Must stay declared before `in_`, which is built from its path. Members are destroyed in
    // reverse, so `in_` goes before the folder does.
    testsupport::TempFolder work_;
    testsupport::ScopedWorkingFolder in_{work_.path()};
};

TEST_F(CustomerTsql, ThePatchRunsTwiceAndItsTriggerTakesTheOwnRows) {
    // The fixture has already installed the database once, so this is the second run over the same
    // objects; nullopt means it reported no error.
    ASSERT_EQ(Database().Install(), std::nullopt);
    for (const char* column : {"District", "Input_Date", "Modi_Operator", "Modi_OperatorTime"})
        EXPECT_NE(Db().QueryScalar("select col_length('dbo.Customer', ?)", column), std::nullopt) << column;
    Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values ('E1', N'ERP'), ('E2', N'其他')");
    // A plain insert into the ERP table makes no row here, so the test writes the own rows itself.
    Db().Exec("insert into vantoq.customer (id) values ('E1'), ('E2')");
    Db().Exec("insert into vantoq.customer_tag (customer_id, tag_id) values ('E1', 'T1'), ('E2', 'T1')");
    // This is direct SQL without a handler, so only the trigger can remove the own rows. E2 has
    // the same tag and must keep it.
    Db().Exec("delete from dbo.Customer where Customer_ID = 'E1'");
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "E1"), "0");
    EXPECT_EQ(Count("vantoq.customer_tag", "customer_id = ?", "E1"), "0");
    EXPECT_EQ(Count("vantoq.customer_tag", "customer_id = ?", "E2"), "1");
}

// One customer goes through its whole life, and each step starts from the state the previous one
// left, so the steps cannot be reordered.
TEST_F(CustomerTsql, AddGetSetCreditDel) {
    LogIn("BOSS");
    // The code is sent in small letters and stored as KH01. The discount of 0, the missing short
    // name and the missing state are there to bring out the defaults checked below.
    auto added = Add(R"({"code":"kh01","name":"一店","mobile":"139","tag_ids":["T1","T2"],"discount":0,
                         "attachments":[{"imgurl":"vantoq/files/bill/p1.png","srcfile":"p.png"}]})");
    ASSERT_EQ(added.errcode(), 0) << added.body;
    EXPECT_EQ(added.data().at("id"), "KH01");
    const auto erp = Db().Query(
        "select Abbrev, Discount, FDiscount, Mathod, DpPriceType, BalancePriceType, "
        "BalancePriceGetFromGoods, "
        "ShutOut, ShutOutDate, PractiseDate, Tel1, Mobile, Operator, Input_Date from dbo.Customer "
        "where Customer_ID = 'KH01'");
    ASSERT_EQ(erp.size(), 1u);
    EXPECT_EQ(erp[0].Text("Abbrev"), "一店");
    // A discount sent as 0 is stored as 1, as is the second discount, which was not sent.
    EXPECT_EQ(erp[0].Double("Discount"), 1);
    EXPECT_EQ(erp[0].Double("FDiscount"), 1);
    EXPECT_EQ(erp[0].Text("Mathod"), "批发");
    EXPECT_EQ(erp[0].Text("DpPriceType"), "吊牌价");
    EXPECT_EQ(erp[0].Text("BalancePriceType"), "吊牌价");
    EXPECT_TRUE(erp[0].Bool("BalancePriceGetFromGoods"));
    EXPECT_TRUE(erp[0].Bool("ShutOut"));  // no state: disabled
    EXPECT_EQ(erp[0].Text("ShutOutDate"), "9999-12-31");
    // The add fills in the practise date itself, as a day of ten characters.
    EXPECT_EQ(erp[0].Text("PractiseDate").size(), 10u);
    EXPECT_EQ(erp[0].Text("Mobile"), "139");
    EXPECT_EQ(erp[0].Text("Operator"), "BOSS");
    EXPECT_FALSE(erp[0].IsNull("Input_Date"));
    EXPECT_EQ(Cell("select cuserid from vantoq.customer where id = ?", "KH01"), "BOSS");
    EXPECT_EQ(Count("vantoq.customer_tag", "customer_id = ?", "KH01"), "2");
    // Customer attachments are kept among the bill attachments under this bill type, with the
    // customer code as the bill id.
    EXPECT_EQ(Count("dbo.BillAttachment", "BillType = 'AgentCustomer' and BillID = ?", "KH01"), "1");

    // The id names nobody and the code names KH01; the customer is found, so the code is what
    // counts when both are sent.
    auto got = Post(CustomerGet, R"({"id":"nobody","code":"KH01"})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    const auto& c = got.data().as_object();
    EXPECT_EQ(c.at("code"), "KH01");
    // The state is the reverse of the ShutOut column: shut out is 0, active is 1.
    EXPECT_EQ(c.at("state"), 0);
    EXPECT_TRUE(c.contains("receivable_money"));
    ASSERT_EQ(c.at("tags").as_array().size(), 2u);
    EXPECT_EQ(c.at("tags").as_array()[0].at("name"), "甲");  // by name
    EXPECT_EQ(c.at("attachments").as_array().size(), 1u);

    // A set of the name alone changes the name alone.
    auto set = Post(CustomerSet, R"({"id":"KH01","fields":[],"data":{"name":"一号店"}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    // The short name stays 一店 although it was first taken from the name. Tel1 holds the mobile
    // number, which the add wrote there too. A null in one of the four columns would turn the
    // whole text into "<null>".
    EXPECT_EQ(Cell("select Customer_Na + '|' + Abbrev + '|' + Tel1 + '|' + cast(ShutOut as varchar) from "
                   "dbo.Customer "
                   "where Customer_ID = ?",
                   "KH01"),
              "一号店|一店|139|1");
    EXPECT_EQ(Cell("select Modi_Operator from dbo.Customer where Customer_ID = ?", "KH01"), "BOSS");
    EXPECT_EQ(Count("vantoq.customer_tag", "customer_id = ?", "KH01"), "2");

    // A new code takes the own row, the tags and the attachments along.
    set = Post(CustomerSet, R"({"id":"KH01","fields":["code","state"],"data":{"code":"KH02","state":1}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(set.data().at("id"), "KH02");
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "KH02"), "1");
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "KH01"), "0");
    EXPECT_EQ(Count("vantoq.customer_tag", "customer_id = ?", "KH02"), "2");
    // Attachments are tied to the customer by code alone, so a change of code that left them
    // behind would orphan them.
    EXPECT_EQ(Count("dbo.BillAttachment", "BillType = 'AgentCustomer' and BillID = ?", "KH02"), "1");
    EXPECT_EQ(Cell("select cast(ShutOut as varchar) from dbo.Customer where Customer_ID = ?", "KH02"), "0");

    Db().Exec("update dbo.Customer set Credit = 500 where Customer_ID = 'KH02'");
    auto credit = Post(CustomerCredit, R"({"customer_id":"KH02"})");
    ASSERT_EQ(credit.errcode(), 0) << credit.body;
    EXPECT_EQ(credit.data().at("credit").to_number<double>(), 500);
    // Nothing has been charged to the customer, so the balance equals the credit of 500.
    EXPECT_EQ(credit.data().at("balance").to_number<double>(), 500);

    // Tags cleared by an empty list; then the customer goes with every row of its own.
    ASSERT_EQ(Post(CustomerSet, R"({"id":"KH02","fields":[],"data":{"tag_ids":[]}})").errcode(), 0);
    EXPECT_EQ(Count("vantoq.customer_tag", "customer_id = ?", "KH02"), "0");
    auto del = Post(CustomerDel, R"({"id":"KH02"})");
    ASSERT_EQ(del.errcode(), 0) << del.body;
    EXPECT_EQ(Count("dbo.Customer", "Customer_ID = ?", "KH02"), "0");
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "KH02"), "0");
    EXPECT_EQ(Count("dbo.BillAttachment", "BillID = ?", "KH02"), "0");
    // A second delete finds no customer and still answers errcode 0, while a set on the same code
    // is refused.
    EXPECT_EQ(Post(CustomerDel, R"({"id":"KH02"})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(CustomerSet, R"({"id":"KH02","fields":[],"data":{"name":"x"}})").errmsg(),
              "客户信息不存在");
    // The refused set must not have created an own row for a customer that is gone.
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "KH02"), "0");
}

TEST_F(CustomerTsql, AFailedAddKeepsNoRowAndMovesNoFile) {
    LogIn("BOSS");
    // A tag wider than its column is refused in the server's words before anything is written.
    const std::string wide = std::string(101, 'T');
    // Here the tags are one text separated by blanks, which is accepted like the array form used
    // elsewhere.
    const auto refused = Add(R"({"code":"F1","name":"失败","tag_ids":"T1 )" + wide + R"(",
                                 "attachments":[{"imgurl":"vantoq/files/bill/p1.png"}]})");
    // Only the beginning is compared, since the rest of the message states the limit.
    EXPECT_TRUE(refused.errmsg().starts_with("字段[tag_ids]不能超过")) << refused.body;
    std::cout << "wide tag: " << refused.errmsg() << "\n";
    // A tag row the database refuses breaks the tag insert, the last write of the add.
    Db().Exec("alter table vantoq.customer_tag add constraint ck_no_bad_tag check (tag_id <> 'BAD')");
    // The customer, its own row and its attachment are written before the tags, so this refusal
    // comes when there is already something to roll back.
    const auto reply = Add(R"({"code":"F1","name":"失败","tag_ids":"T1 BAD",
                               "attachments":[{"imgurl":"vantoq/files/bill/p1.png"}]})");
    EXPECT_EQ(reply.errcode(), 500) << reply.body;
    // The user gets a general text for a database error, not the name of the constraint.
    EXPECT_EQ(reply.errmsg(), "数据库访问失败") << reply.body;
    // The setup clears rows, not constraints, so this one has to be dropped here. The checks above
    // are EXPECT and not ASSERT, so a failed one still lets the test reach this line.
    Db().Exec("alter table vantoq.customer_tag drop constraint ck_no_bad_tag");
    EXPECT_EQ(Count("dbo.Customer", "Customer_ID = ?", "F1"), "0");
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "F1"), "0");
    EXPECT_EQ(Count("dbo.BillAttachment", "BillID = ?", "F1"), "0");
    // The picture is still where it was uploaded, so the same add can be tried again, as happens
    // further down.
    EXPECT_TRUE(std::filesystem::exists(work_.path() + "/vantoq/files/bill/p1.png"));
    // A picture from outside the upload folder is refused before anything is written.
    work_.Write("secret.png", "not an upload");
    // The path begins with the upload folder, but its two steps upwards lead to secret.png in the
    // working folder, so checking the beginning alone would not be enough.
    EXPECT_EQ(Add(R"({"code":"F1","name":"失败","attachments":[{"imgurl":"vantoq/files/../../secret.png"}]})")
                  .errmsg(),
              "附件图片路径无效: vantoq/files/../../secret.png");
    EXPECT_EQ(Count("dbo.Customer", "Customer_ID = ?", "F1"), "0");
    EXPECT_TRUE(std::filesystem::exists(work_.path() + "/secret.png"));
    // An attachment list that is no list empties the customer's attachments.
    ASSERT_EQ(
        Add(R"({"code":"F1","name":"成功","attachments":[{"imgurl":"vantoq/files/bill/p1.png"}]})").errcode(),
        0);
    // A successful add takes the picture out of the upload folder, which is the counterpart to the
    // failed add above.
    EXPECT_FALSE(std::filesystem::exists(work_.path() + "/vantoq/files/bill/p1.png"));
    ASSERT_EQ(
        Post(CustomerSet, R"({"id":"F1","fields":["attachments"],"data":{"attachments":"x"}})").errcode(), 0);
    EXPECT_EQ(Count("dbo.BillAttachment", "BillID = ?", "F1"), "0");
}

TEST_F(CustomerTsql, AddRefusalsAndSerialCodes) {
    LogIn("BOSS");
    // Existing codes for the serial search below. With prefix C- and three digits, 004 and 011
    // count; A12 is not a number and 0100 has four digits, so the highest is 11.
    Db().Exec(
        "insert into dbo.Customer (Customer_ID, Customer_Na) values ('C-004', N'四'), ('C-011', N'十一'), "
        "('C-A12', N'字母'), ('C-0100', N'长')");
    // An ERP rule that makes the mobile number compulsory, with a message of its own. It stays in
    // force for the refusals below, so some of them send a mobile to get past it.
    Db().Exec(
        "insert into dbo.ValidateSetting (ModuleID, FieldName, IsValidate, Message) values "
        "('AgentCustomer', 'Mobile', 1, N'请填写手机')");
    // The third entry sends c-004 in small letters and clashes with C-004. The fourth has a free
    // code but a name already taken. February 30 has the form of a date and is refused like plain
    // text.
    const struct {
        const char* data;
        const char* errmsg;
    } refusals[] = {
        {R"({"name":"无号"})", "客户编号不能为空"},
        {R"({"code":"Z1"})", "客户名称不能为空"},
        {R"({"code":"c-004","name":"新"})", "客户编号已经存在"},
        {R"({"code":"Z1","name":"四","mobile":"1"})", "客户名称已经存在"},
        {R"({"code":"Z1","name":"新"})", "请填写手机"},
        // The add dates the customer itself; a day the client sends must still name a day.
        {R"({"code":"Z1","name":"新","mobile":"1","practise_date":"notadate"})",
         "无效的日期格式: practise_date"},
        {R"({"code":"Z1","name":"新","mobile":"1","practise_date":"2024-02-30"})",
         "无效的日期格式: practise_date"},
    };
    // None of these adds may leave a row, because Z1 is used again below for an add that must
    // succeed.
    for (const auto& r : refusals)
        EXPECT_EQ(Add(r.data).errmsg(), r.errmsg) << r.data;
    Db().Exec("update dbo.ValidateSetting set Message = ''");
    // Without a message of its own the rule gives a standard text, which names the member the
    // client sends, mobile, and not the column Mobile.
    EXPECT_EQ(Add(R"({"code":"Z1","name":"新"})").errmsg(), "必须填写mobile");
    // The operating mode gets its default before the rules are read.
    Db().Exec("update dbo.ValidateSetting set FieldName = 'Mathod'");
    EXPECT_EQ(Add(R"({"code":"Z1","name":"新"})").errcode(), 0);

    Option("customer_auto_create_code", "1");
    // The blanks around the prefix are dropped: the next code is C-012, one above the highest
    // serial found, filled up to three digits.
    Option("customer_auto_create_code_prefix", " C- ");
    Option("customer_auto_create_code_snlen", "3");
    auto serial = Add(R"({"name":"流水"})");
    ASSERT_EQ(serial.errcode(), 0) << serial.body;
    EXPECT_EQ(serial.data().at("id"), "C-012");
    // 999 is the last number three digits can hold. The next add is refused, not given a longer
    // code or a free number further down, and it leaves no row.
    Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values ('C-999', N'满')");
    EXPECT_EQ(Add(R"({"name":"又一"})").errmsg(), "流水号已满");
    EXPECT_EQ(Count("dbo.Customer", "Customer_Na = ?", "又一"), "0");
}

// A text longer than its column is refused naming the field, before anything is written; the
// short name that the name stands in for is measured too.
TEST_F(CustomerTsql, TextsLongerThanTheirColumnsAreRefused) {
    LogIn("BOSS");
    const std::string huge(5000, 'x');
    // Each character takes three bytes in UTF-8, so this string is 90 bytes long here, but the
    // limits count two for a Chinese character.
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "店";
    // The message gives the limit in both measures: 100 bytes are 50 Chinese characters. The field
    // is named as the client sends it, not by its column.
    EXPECT_EQ(Add(R"({"code":"L1","name":")" + huge + R"("})").errmsg(),
              "字段[name]不能超过100个字节(50个汉字)");
    EXPECT_EQ(Add(R"({"code":")" + huge + R"(","name":"长"})").errmsg(),
              "字段[code]不能超过50个字节(25个汉字)");
    // Thirty Chinese characters take sixty bytes: the name holds them, the short name not.
    EXPECT_EQ(Add(R"({"code":"L1","name":")" + thirty + R"("})").errmsg(),
              "字段[abbrev]不能超过50个字节(25个汉字)");
    // The pattern % matches every code, so this counts the whole table after three refused adds.
    EXPECT_EQ(Count("dbo.Customer", "Customer_ID like ?", "%"), "0");
    // The same long name is accepted once a short name is sent that fits its own column.
    ASSERT_EQ(Add(R"({"code":"L1","name":")" + thirty + R"(","abbrev":"短"})").errcode(), 0);
    const auto set = Post(CustomerSet, R"({"id":"L1","fields":[],"data":{"name":")" + huge + R"("}})");
    EXPECT_EQ(set.errmsg(), "字段[name]不能超过100个字节(50个汉字)");
    // The refused set has left the old name as it was.
    EXPECT_EQ(Cell("select Customer_Na from dbo.Customer where Customer_ID = ?", "L1"), thirty);
    // A number its decimal column cannot hold is refused the same way.
    EXPECT_EQ(Post(CustomerSet, R"({"id":"L1","fields":[],"data":{"credit":1e300}})").errmsg(),
              "字段[credit]的数值超出范围");
    // A number sent as text is measured too: seventeen digits before the point are too many, while
    // the fourteen below fit.
    EXPECT_EQ(Post(CustomerSet, R"({"id":"L1","fields":[],"data":{"credit":"99999999999999999"}})").errmsg(),
              "字段[credit]的数值超出范围");
    ASSERT_EQ(Post(CustomerSet, R"({"id":"L1","fields":[],"data":{"credit":"12345678901234.5"}})").errcode(),
              0);
}

// Adds at once take their serials under the number lock: each add that succeeds has a code of
// its own, and one that waited longer than the lock's wait (a loaded machine) answers a busy text
// and keeps nothing.
TEST_F(CustomerTsql, SerialAddsAtOnceNeverShareACode) {
    // The session is kept because the adds run on other threads and pass it to each request.
    const std::string session = LogIn("BOSS");
    Option("customer_auto_create_code", "1");
    Option("customer_auto_create_code_prefix", "S");
    Option("customer_auto_create_code_snlen", "4");
    std::vector<std::thread> adders;
    // Both vectors have their final size before a thread starts, and thread t touches element t
    // only, so no lock is needed.
    std::vector<std::string> errors(4);
    std::vector<int> added(errors.size(), 0);
    for (size_t t = 0; t < errors.size(); ++t) {
        adders.emplace_back([&, t] {
            // Four threads with three adds each give at most twelve customers. Thread and round
            // make up the name, so no add is refused as a duplicate name.
            for (int k = 0; k < 3; ++k) {
                const auto a = Post(CustomerAdd,
                                    R"({"fields":[],"data":{"name":"并发)" + std::to_string(t) + "-" +
                                        std::to_string(k) + R"("}})",
                                    session);
                // Success is counted, the two busy texts are let pass, and any other answer is
                // collected to fail the test after the join.
                if (a.errcode() == 0)
                    ++added[t];
                else if (a.errmsg() != common::dbutil::kNumberBusyText && a.errmsg() != common::dbutil::kBusyText)
                    errors[t] += a.body;
            }
        });
    }
    // The results are read after all threads have ended; before that the main thread would race
    // with them.
    for (auto& a : adders)
        a.join();
    for (const std::string& e : errors)
        EXPECT_EQ(e, "");
    int total = 0;
    for (const int n : added)
        total += n;
    // If every add had been turned away as busy, the checks below would say nothing about shared
    // codes.
    ASSERT_GT(total, 0);
    const std::string last = std::to_string(total);
    // Distinct codes, rows and successful adds must be the same number. The highest code shows
    // that there are no gaps either: twelve adds end at S0012, so an add that failed used up no
    // serial.
    EXPECT_EQ(Cell("select count(distinct Customer_ID) from dbo.Customer where Customer_ID like ?", "S%"), last);
    EXPECT_EQ(Cell("select count(*) from dbo.Customer where Customer_ID like ?", "S%"), last);
    // The total is at most 12 and so has one or two digits, which keeps the number of leading
    // zeros positive.
    EXPECT_EQ(Cell("select max(Customer_ID) from dbo.Customer where Customer_ID like ?", "S%"),
              "S" + std::string(4 - last.size(), '0') + last);
}

TEST_F(CustomerTsql, WhatEachErpGenerationWrites) {
    LogIn("BOSS");
    // Version 635 writes neither the Mobile column nor the audit columns, 820 adds Mobile, and
    // zavudodo writes both.
    const struct {
        const char* version;
        bool mobile, audit;
    } cases[] = {{"635", false, false}, {"820", true, false}, {"zavudodo", true, true}};
    int n = 0;
    for (const auto& c : cases) {
        // This changes the version the handlers go by, not the installed tables. All the columns
        // exist in each round, so a null below means the handler did not write it.
        common::dbutil::SetErpVersionForTest(c.version);
        const std::string code = "V" + std::to_string(++n);
        ASSERT_EQ(Add(R"({"code":")" + code + R"(","name":")" + code + R"(","mobile":"138"})").errcode(), 0);
        // A change of the own row alone is a change of the customer too.
        ASSERT_EQ(
            Post(CustomerSet, R"({"id":")" + code + R"(","fields":[],"data":{"bank_name":"B"}})").errcode(),
            0);
        // The bank name is kept in the own row, yet the ERP row must be marked as modified where
        // the generation has audit columns.
        EXPECT_EQ(
            Cell("select count(*) from dbo.Customer where Modi_Operator is not null and Customer_ID = ?",
                 code),
            c.audit ? "1" : "0")
            << c.version;
        ASSERT_EQ(
            Post(CustomerSet, R"({"id":")" + code + R"(","fields":[],"data":{"mobile":"137"}})").errcode(),
            0);
        const auto row = Db().Query(
            "select Tel1, Mobile, Operator, Input_Date, Modi_Operator, Modi_OperatorTime from dbo.Customer "
            "where Customer_ID = ?",
            code);
        // Tel1 receives the mobile number in all three generations; the Mobile column gets it just
        // in the later two.
        EXPECT_EQ(row[0].Text("Tel1"), "137") << c.version;
        EXPECT_EQ(!row[0].IsNull("Mobile"), c.mobile) << c.version;
        for (const char* column : {"Operator", "Modi_Operator", "Modi_OperatorTime"})
            EXPECT_EQ(!row[0].IsNull(column), c.audit) << c.version << " " << column;
    }
}

TEST_F(CustomerTsql, RightsReachEveryUserSharingAChannelGroupOnce) {
    LogIn("BOSS");
    Option("customer_add_auto_rightcust", "1");
    // BOSS shares G1 and G2 with B and G2 with C. D is in a group of its own, and the last row
    // puts BOSS into a group with an empty id, which must not count.
    Db().Exec(
        "insert into dbo.RightChannelGroup (UserNo, GroupID) values ('BOSS', 'G1'), ('BOSS', 'G2'), "
        "('B', 'G1'), ('B', 'G2'), ('C', 'G2'), ('D', 'G3'), ('BOSS', '')");
    // C already has the right before the customer is added, so a careless insert would give a
    // second row.
    Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('C', 'R1')");
    ASSERT_EQ(Add(R"({"code":"R1","name":"权限"})").errcode(), 0);
    // Lists the users of a table in order with a comma after each; a user with two rows would
    // appear twice.
    auto users = [](const char* table) {
        std::string out;
        for (const auto& row : Db().Query(std::string("select UserNo from ") + table +
                                          " where Customer_ID = 'R1' order by UserNo"))
            out += row.Text("UserNo") + ",";
        return out;
    };
    // B shares two groups and C had a row before, and each appears once; D is absent.
    EXPECT_EQ(users("dbo.RightCust"), "B,BOSS,C,");
    // BOSS, who adds the customer, gets no row here, while B and C do.
    EXPECT_EQ(users("dbo.RightCustEdit"), "B,C,");
    // Two rows stand for G1 and G2, without the empty group. The three edit rows match the number
    // of pairs of other users and shared groups: B with G1, B with G2 and C with G2.
    EXPECT_EQ(Count("dbo.ChannelGroupCust", "Customer_ID = ?", "R1"), "2");
    EXPECT_EQ(Count("dbo.ChannelGroupCustEdit", "Customer_ID = ?", "R1"), "3");
}

TEST_F(CustomerTsql, GetReadsAnErpCustomerAndMakesItsOwnRow) {
    // A customer known to the ERP alone, with no row in vantoq.customer. The address has blanks
    // and a line break inside, and Mathod is set to the value for a counter.
    Db().Exec(
        "insert into dbo.Customer (Customer_ID, Customer_Na, Address, Mathod) values "
        "('E1', N'ERP', N' 一 路\n二号 ', N'专柜')");
    LogIn("U1");
    // The blanks around the id are ignored, and U1 may read through the `get` rule of the role.
    auto got = Post(CustomerGet, R"({"id":" E1 "})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    const auto& c = got.data().as_object();
    // The first get reads the customer before its own row exists, so this is null. The same call
    // creates the row, and the second get finds false.
    EXPECT_TRUE(c.at("is_default").is_null());
    // Blanks and line breaks are removed inside the address too, not just at its ends.
    EXPECT_EQ(c.at("address"), "一路二号");
    EXPECT_EQ(c.at("is_self_shop"), 1);
    // Without the rule for receivable money the member is left out altogether, not sent as zero or
    // null.
    EXPECT_FALSE(c.contains("receivable_money"));
    EXPECT_EQ(Count("vantoq.customer", "id = ?", "E1"), "1");
    got = Post(CustomerGet, R"({"id":"E1"})");
    EXPECT_EQ(got.data().at("is_default"), false);
    // The new rule works for the next request in the same session, without signing in again.
    Db().Exec(
        "insert into vantoq.perm_role_detail (role_id, perm_id, rule_id) values "
        "('R1', 'customer', 'show_receivable_money')");
    EXPECT_TRUE(Post(CustomerGet, R"({"id":"E1"})").data().as_object().contains("receivable_money"));
    EXPECT_EQ(Post(CustomerGet, R"({"id":"E9"})").errmsg(), "客户信息不存在");
}

TEST_F(CustomerTsql, DeleteRefusesCustomersThatBillsName) {
    LogIn("BOSS");
    // These codes are customers, although one of them is spelled like the user U1.
    Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values ('U1', N'用'), ('U2', N'用二')");
    // One payment that names the customer is enough to block both the delete and the change of
    // code.
    Db().Exec("insert into dbo.Payment (Payment_No, Customer_ID, Payment) values ('P1', 'U1', N'现金')");
    // The version decides how the handlers treat the ERP tables, so the refusal is checked under
    // each of the three.
    for (const char* version : {"635", "820", "zavudodo"}) {
        common::dbutil::SetErpVersionForTest(version);
        EXPECT_EQ(Post(CustomerDel, R"({"id":"U1"})").errmsg(), "客户已经被使用，不能被删除") << version;
        EXPECT_EQ(Post(CustomerSet, R"({"id":"U1","fields":["code"],"data":{"code":"U9"}})").errmsg(),
                  "客户已经被使用，不能修改客户编号")
            << version;
    }
    EXPECT_EQ(Count("dbo.Customer", "Customer_ID = ?", "U1"), "1");
}

TEST_F(CustomerTsql, CompanyCreditComesFromTheWarehousesCompany) {
    LogIn("U1");
    Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na, Credit) values ('K1', N'信', 300)");
    Db().Exec("insert into dbo.Company (Company_ID, Company_Na) values ('CO1', N'公司')");
    // The company id has trailing blanks here and none in the other tables, and the charge must be
    // found all the same.
    Db().Exec(
        "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, Company_ID) values ('W1', N'仓', 'CO1  ')");
    Db().Exec(
        "insert into dbo.Charges (Charge_No, Customer_ID, Amount, Posted, Company_ID) values "
        "('F1', 'K1', 120, 1, 'CO1')");
    auto credit = Post(CustomerCredit, R"({"customer_id":"K1","is_company":true,"warehouse_id":"W1"})");
    ASSERT_EQ(credit.errcode(), 0) << credit.body;
    // The credit of 300 less the posted charge of 120 leaves a balance of 180. The comparison of
    // the whole body also fixes the order of the members.
    EXPECT_EQ(
        credit.body,
        R"({"data":{"credit":300,"credit_short":0,"credit_total":300,"amount":120,"balance":180},"errcode":0})");
    // An unknown warehouse leads to no company, and the answer is a success without data, not an
    // error.
    EXPECT_EQ(Post(CustomerCredit, R"({"customer_id":"K1","is_company":true,"warehouse_id":"W9"})").body,
              R"({"errcode":0})");
}

TEST_F(CustomerTsql, ReceiptPaywaysOrTheDictionary) {
    LogIn("U1");
    // The rows bring a repeated payway, an empty one, a null and one with a quote. The expected
    // names are distinct and sorted, without the empty and the null.
    Db().Exec(
        "insert into dbo.Payment (Payment_No, Payment) values ('P1', 'wx'), ('P2', 'cash'), ('P3', ''), "
        "('P4', null), ('P5', 'wx'), ('P6', 'a''b')");
    Db().Exec("insert into dbo.DictPayway (Payway) values (N'银行')");
    auto names = [](const Answer& a) {
        std::string out;
        for (const auto& row : a.data().as_array())
            out += std::string(row.at("name").as_string()) + ",";
        return out;
    };
    const std::string query = "/vantoq/payway.some?for=receipt";
    EXPECT_EQ(names(Post(PaywaySome, "{}", "", query)), "a'b,cash,wx,");
    // The value is compared with its case: "Receipt" does not match, and the dictionary answers
    // instead of the payments.
    EXPECT_EQ(names(Post(PaywaySome, "{}", "", "/vantoq/payway.some?for=Receipt")), "银行,");
    // The switch is read from the request's query; the same word in the body has no effect.
    EXPECT_EQ(names(Post(PaywaySome, R"({"for":"receipt"})")), "银行,");
    // The quote in the keywords must reach the database as a plain character and still find its
    // row.
    EXPECT_EQ(names(Post(PaywaySome, R"({"filter":{"keywords":"a'b"}})", "", query)), "a'b,");
    // One row is asked for, and it is the first in name order.
    EXPECT_EQ(names(Post(PaywaySome, R"({"query_count":1})", "", query)), "a'b,");
}

// The older ERP generations keep the audit columns of their own programs only.
class CustomerPatch635Tsql : public testsupport::TsqlTest {
protected:
    // The suite creates its database here, and the version has to be in the options before that,
    // because the installation goes by it.
    static void SetUpTestSuite() {
        testsupport::TsqlOptions options;
        options.erp_version = "635";
        SetUpDatabase(options);
    }
};

TEST_F(CustomerPatch635Tsql, AddsTheDistrictAndTheTriggerOnly) {
    EXPECT_NE(Db().QueryScalar("select col_length('dbo.Customer', 'District')"), std::nullopt);
    // A null column length means the column does not exist, so the patch has not added the audit
    // columns.
    for (const char* column : {"Input_Date", "Modi_Operator", "Modi_OperatorTime"})
        EXPECT_EQ(Db().QueryScalar("select col_length('dbo.Customer', ?)", column), std::nullopt) << column;
    // Tel1 and Mobile differ on purpose: the view must give 139, which is Tel1 without its
    // trailing blanks, and not the 1 from Mobile.
    Db().Exec(
        "insert into dbo.Customer (Customer_ID, Customer_Na, Tel1, Mobile) values ('M1', N'旧', '139  ', "
        "'1')");
    Db().Exec("insert into vantoq.customer (id) values ('M1')");
    EXPECT_EQ(Db().QueryScalar("select mobile from vantoq.v_customer where id = 'M1'"), "139");
    // Deleted by plain SQL, so the own row can disappear through the trigger only.
    Db().Exec("delete from dbo.Customer where Customer_ID = 'M1'");
    EXPECT_EQ(Db().QueryScalar("select count(*) from vantoq.customer where id = 'M1'"), "0");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

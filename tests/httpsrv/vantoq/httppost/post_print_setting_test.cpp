/*
 * Tests the list, get and set handlers for print settings. List and set each need their rule,
 * while get only needs a login. Set is covered most closely: it picks the columns from fields and
 * data, converts each value to the kind its column holds, and only then checks the rule and
 * writes. The tables of cases compare both the reply and the recorded statements, so a refused
 * value is also shown to have left the database alone.
 */
#include "httpsrv/vantoq/httppost/post_print_setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;

class PrintSettingTest : public testsupport::HandlerTest {};

TEST_F(PrintSettingTest, ListNeedsTheGetRule) {
    LogIn("U1").Grant("print_setting", "get");
    db().OnSql("select * from dbo.print_setting order by order_index")
        .Return(Rows({{"id", "varchar"}, {"page_size", "int"}}).Add("sale_outbound", 58));
    EXPECT_EQ(Post(PrintSettingList).body, R"({"data":[{"id":"sale_outbound","page_size":58}],"errcode":0})");
    LogIn("U2").Deny("print_setting", "get");
    EXPECT_EQ(Post(PrintSettingList).errmsg(), "没有查看权限");
}

// The blanks around the id are removed before the query, so "  order " is looked up as "order". An
// id given as a number is refused, not converted.
TEST_F(PrintSettingTest, GetTrimsTheIdAndNeedsNoRight) {
    LogIn("U1");
    // The text given to On is a pattern, so the question mark is escaped to stand for the
    // placeholder itself.
    db().On(R"("print_setting" WHERE id = \?)")
        .Return(Rows({{"id", "varchar"}, {"name", "varchar"}, {"tail", "varchar"}}).Add("order", "订单", "谢谢"));
    const auto reply = Post(PrintSettingGet, R"({"id":"  order "})");
    EXPECT_THAT(reply.body, HasSubstr(R"({"data":{"id":"order","name":"订单",)"));
    EXPECT_THAT(reply.body, HasSubstr(R"("tail":"谢谢")"));
    EXPECT_THAT(db().Only("print_setting").args, ElementsAre("order"));
    EXPECT_EQ(Post(PrintSettingGet, R"({"id":1})").errcode(), 400);
}

TEST_F(PrintSettingTest, SetWritesTheChosenColumnsOnly) {
    struct Case {
        const char* body;
        const char* sql;  // empty: nothing checked or written
        std::vector<Value> args;
    };
    // With a list, only listed columns that exist are written: "nosuch" is skipped and tail is
    // ignored because it is not listed. With an empty list the members of data decide, but name is
    // not settable and drops out, leaving page_size and copies.
    const Case cases[] = {
        {R"({"id":"order","fields":["title","nosuch"],"data":{"title":"T","tail":"x"}})",
         R"(update dbo.print_setting set "title" = ? where id = ?)", {"T", "order"}},
        // An empty list writes what data holds, never NULL into the other columns.
        {R"({"id":"order","fields":[],"data":{"page_size":80,"copies":2,"name":"改名"}})",
         R"(update dbo.print_setting set "page_size" = ?, "copies" = ? where id = ?)", {int64_t{80}, int64_t{2}, "order"}},
        {R"({"id":"order","fields":["qrcode"],"data":{}})", R"(update dbo.print_setting set "qrcode" = ? where id = ?)",
         {Value(), "order"}},
        {R"({"id":"order","fields":["nosuch"],"data":{"title":"T"}})", "", {}},
    };
    for (const Case& c : cases) {
        db().ClearRecords();
        LogIn("U1").Grant("print_setting", "set");
        // The update is scripted only for cases that should write; the last one has no statement
        // to expect.
        if (*c.sql) db().OnSql(c.sql).Affected(1);
        const auto reply = Post(PrintSettingSet, c.body);
        if (*c.sql) {
            EXPECT_EQ(reply.body, R"({"data":{"id":"order"},"errcode":0})") << c.body;
            EXPECT_EQ(db().Only("update dbo.print_setting").args, c.args) << c.body;
        } else {
            EXPECT_EQ(reply.body, R"({"errcode":0})") << c.body;
            EXPECT_EQ(db().Statements().size(), 1u) << c.body;  // the gate's read only
        }
    }
}

// Each column reads its member as its kind before any SQL: a value of another kind, or none for a
// column that always holds a value, is refused naming the member and nothing is written.
TEST_F(PrintSettingTest, SetRefusesAValueItsColumnCannotHoldBeforeAnySql) {
    // Whether absence is allowed depends on the column: a listed qrcode without a value becomes
    // null in the test above, but printer_cmd is refused. 1e30 is a whole number, yet far too
    // large for an integer column, and true is not taken as 1.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"order","fields":["printer_cmd"],"data":{}})", "无效的printer_cmd参数"},
        {R"({"id":"order","fields":["print_type"],"data":{"print_type":null}})", "无效的print_type参数"},
        {R"({"id":"order","fields":["print_type"],"data":{"print_type":"abc"}})", "无效的print_type参数"},
        {R"({"id":"order","fields":["print_type"],"data":{"print_type":true}})", "无效的print_type参数"},
        {R"({"id":"order","fields":["copies"],"data":{"copies":[1]}})", "无效的copies参数"},
        {R"({"id":"order","fields":["page_size"],"data":{"page_size":1e30}})", "无效的page_size参数"},
        {R"({"id":"order","fields":["title"],"data":{"title":{}}})", "无效的title参数"},
    };
    for (const auto& [body, text] : cases) {
        db().ClearRecords();
        // The rule is granted, so the 400 below can only come from the value.
        LogIn("U1").Grant("print_setting", "set");
        const auto reply = Post(PrintSettingSet, body);
        EXPECT_EQ(reply.errcode(), 400) << body;
        EXPECT_EQ(reply.errmsg(), text) << body;
        EXPECT_EQ(db().Statements().size(), 1u) << body;  // the gate's read only
    }
    // A text column takes a number as its text, an integer column a whole number's text.
    db().ClearRecords();
    LogIn("U1").Grant("print_setting", "set");
    db().OnSql(R"(update dbo.print_setting set "print_type" = ?, "printer_server_ip" = ? where id = ?)")
        .Affected(1);
    // " 2" is read as the integer 2 despite the blank, and the number 12 is stored as the text
    // "12".
    EXPECT_EQ(Post(PrintSettingSet,
                   R"({"id":"order","fields":[],"data":{"print_type":" 2","printer_server_ip":12}})")
                  .errcode(),
              0);
    EXPECT_EQ(db().Only("update dbo.print_setting").args, (std::vector<Value>{int64_t{2}, "12", "order"}));
    // This body is valid, so the refusal comes from the denied rule.
    LogIn("U2").Deny("print_setting", "set");
    EXPECT_EQ(Post(PrintSettingSet, R"({"id":"order","fields":[],"data":{"title":"x"}})").errmsg(), "没有修改权限");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

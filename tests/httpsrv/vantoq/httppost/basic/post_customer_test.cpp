/*
 * Runs the customer handlers and the fee item picker against a scripted database and checks both
 * the replies and what the handlers asked of that database. Each test logs in a user, which
 * settles the rights a handler will find, then scripts the statements it will meet, posts a JSON
 * body and compares the answer. The recorded statements and transaction events show how far a
 * request got before it was answered. Scripts must therefore be in place before the post, and the
 * records are read after it.
 */
#include "httpsrv/vantoq/httppost/basic/post_customer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/basic/post_fee_item_v2.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testing::ElementsAre;
using testsupport::Rows;

class CustomerTest : public testsupport::HandlerTest {};

// An empty result of the field list is a success, not an error: the first add names only "nothing"
// and "tags", so its code and name in data count for nothing and there is nothing to write. A
// required field that is listed, or found in data, but empty or null gives 500 with its own
// message.
TEST_F(CustomerTest, RequestsAnsweredBeforeAnyStatement) {
    const struct {
        ReplyFunc handler;
        const char* body;
        // Null means the body is refused as a bad request, and only errcode 400 is compared.
        const char* reply;
    } cases[] = {
        {CustomerAdd, R"({"fields":["nothing","tags"],"data":{"code":"K1","name":"n"}})", R"({"errcode":0})"},
        {CustomerSet, R"({"id":"K1","fields":["nothing"],"data":{"name":"n"}})", R"({"errcode":0})"},
        // Without a field list, a set takes only what data holds.
        {CustomerSet, R"({"id":"K1","fields":[],"data":{"other":"n"}})", R"({"errcode":0})"},
        {CustomerAdd, R"({"fields":[],"data":{"code":"K1"}})",
         R"({"errcode":500,"errmsg":"客户名称不能为空","extra":null})"},
        {CustomerSet, R"({"id":"K1","fields":["abbrev"],"data":{}})",
         R"({"errcode":500,"errmsg":"客户简称不能为空","extra":null})"},
        {CustomerSet, R"({"id":"K1","fields":[],"data":{"name":""}})",
         R"({"errcode":500,"errmsg":"客户名称不能为空","extra":null})"},
        {CustomerSet, R"({"id":"K1","fields":[],"data":{"code":null}})",
         R"({"errcode":500,"errmsg":"客户编号不能为空","extra":null})"},
        {CustomerAdd, R"({"fields":[]})", nullptr},
        {CustomerCredit, R"({"is_company":true})", nullptr},
    };
    LogIn("U1");
    for (const auto& c : cases) {
        const auto reply = Post(c.handler, c.body);
        if (c.reply != nullptr)
            EXPECT_EQ(reply.body, c.reply) << c.body;
        else
            EXPECT_EQ(reply.errcode(), 400) << c.body;
    }
    // Only the gate read the user.
    for (const std::string& sql : db().Sql())
        EXPECT_THAT(sql, testing::HasSubstr("ztuser")) << sql;
}

TEST_F(CustomerTest, EachOperationNeedsItsRight) {
    const struct {
        ReplyFunc handler;
        const char* body;
        const char* errmsg;
    } cases[] = {
        {CustomerAdd, R"({"fields":[],"data":{"code":"K1","name":"n"}})", "没有新增权限"},
        {CustomerSet, R"({"id":"K1","fields":[],"data":{"name":"n"}})", "没有修改权限"},
        {CustomerGet, R"({"id":"K1"})", "没有查看权限"},
        {CustomerDel, R"({"id":"K1"})", "没有删除权限"},
    };
    LogIn("U1")
        .Deny("customer", "add")
        .Deny("customer", "set")
        .Deny("customer", "get")
        .Deny("customer", "del");
    for (const auto& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.errmsg) << c.body;
    // Not even a begin was recorded, so the right is checked before a transaction opens.
    EXPECT_TRUE(db().Events().empty());
}

// The script lets each check pass and each earlier delete report rows, so the attachments are the
// one step that can stop the request.
TEST_F(CustomerTest, ADeleteWhoseAttachmentsFailLeavesEverything) {
    LogIn("U1").Grant("customer", "del");
    db().OnSql("exec dbo.p_CheckExistsCustomerOfBill").Return(Rows({{"used", "bit"}}).Add(false));
    db().OnSql("select case when exists (select 1 from dbo.[Delivery] where Customer_ID = ?)")
        .Return(Rows({{"used", "int"}}).Add(0));
    db().OnSql("select count(*) from dbo.Customer where Customer_ID = ?").Return(Rows({{"n", "int"}}).Add(1));
    // sp_getapplock returns 0 for a lock granted at once and negative numbers for failures, so 0
    // lets the delete go on.
    db().On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
    db().OnSql("delete from dbo.Customer where Customer_ID = ?").Affected(1);
    db().OnSql("delete from dbo.customer where id = ?").Affected(1);
    db().OnSql("delete from dbo.customer_tag where customer_id = ?").Affected(2);
    db().On("delete from dbo.BillAttachment").Fail("the attachments are locked");
    const auto reply = Post(CustomerDel, R"({"id":"K1"})");
    EXPECT_EQ(reply.errcode(), 500) << reply.body;
    // There is a rollback and no commit, so the customer rows and the two tag rows already
    // reported deleted come back together.
    EXPECT_THAT(db().Events(), ElementsAre("begin", "rollback"));
}

TEST_F(CustomerTest, TheFeeItemSourceIsChosenByTheQueryStringOnly) {
    LogIn("U1");
    db().OnSql(
            "select item id,item name from dbo.ChargesEx where item is not null and item <> '' group by item "
            "order by item")
        .Return(Rows({{"id", "varchar"}, {"name", "varchar"}}).Add("房租", "房租"));
    // Two of the three requests end at this dictionary: the one with the misspelt value and the
    // one with the value in the body.
    db().OnSql("select FeeItem id,FeeItem name from dbo.DictFeeItem order by FeeItem")
        .Return(Rows({{"id", "varchar"}, {"name", "varchar"}}).Add("电费", "电费"))
        .Times(2);
    EXPECT_EQ(PostTo("/vantoq/fee_item.some?for=shop_fee", Gated<FeeItemSome>, "{}").body,
              R"({"data":[{"id":"房租","name":"房租"}],"errcode":0})");
    // The value is compared whole: shop_fees merely starts with shop_fee and gets the dictionary's
    // 电费, not 房租.
    EXPECT_EQ(PostTo("/vantoq/fee_item.some?for=shop_fees", Gated<FeeItemSome>, "{}").body,
              R"({"data":[{"id":"电费","name":"电费"}],"errcode":0})");
    // The right value in the body, with no query string, changes nothing.
    EXPECT_EQ(Post(FeeItemSome, R"({"for":"shop_fee"})").body,
              R"({"data":[{"id":"电费","name":"电费"}],"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

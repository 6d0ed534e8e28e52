#include "httpsrv/vantoq/httppost/basic/post_company.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testsupport::Rows;

class CompanyTest : public testsupport::HandlerTest {};

// A code another set took after the first test is found again under the write's locks: the
// change is refused and nothing is written.
TEST_F(CompanyTest, ACodeTakenMeanwhileIsRefusedInsideTheWrite) {
    LogIn("U1").Grant("company", "set");
    const auto count = [](int n) { return Rows({{"n", "int"}}).Add(n); };
    db().OnSql(
            "select count(*) from dbo.Company with (updlock, holdlock) where Company_ID = ? and Company_ID "
            "<> ?")
        .Return(count(1));
    db().OnSql("select count(*) from dbo.Company where Company_ID = ? and Company_ID <> ?").Return(count(0));
    db().OnSql("select count(*) from dbo.Warehouse where Company_ID = ?").Return(count(0));
    // Declared after the longer texts that also hold it.
    db().OnSql("select count(*) from dbo.Company where Company_ID = ?").Return(count(1));
    db().On("sp_getapplock").Return(count(0));
    const auto reply = Post(CompanySet, R"({"id":"C1","fields":["code"],"data":{"code":"C2"}})");
    EXPECT_EQ(reply.errmsg(), "公司编号已经存在");
    const auto locked = db().Only("with (updlock, holdlock)");
    EXPECT_EQ(locked.tx_depth, 1);
    // The second test runs under the locks of the old and the new code, in one order, which the
    // write's transaction holds.
    const auto keys = db().All("sp_getapplock");
    ASSERT_EQ(keys.size(), 2u);
    for (const auto& key : keys)
        EXPECT_EQ(key.tx_depth, 1);
    EXPECT_THAT(keys[0].args, testing::ElementsAre("vantoq:key:dbo.Company.Company_ID:", "C1"));
    EXPECT_THAT(keys[1].args, testing::ElementsAre("vantoq:key:dbo.Company.Company_ID:", "C2"));
    EXPECT_TRUE(db().All("update dbo.Company").empty());
}

// Each write without its right is refused and writes nothing.
TEST_F(CompanyTest, EachWriteNeedsItsRight) {
    const struct {
        ReplyFunc handler;
        const char* rule;
        const char* body;
        const char* message;
    } cases[] = {
        {CompanyAdd, "add", R"({"fields":[],"data":{"code":"C1","name":"甲"}})", "没有新增权限"},
        {CompanySet, "set", R"({"id":"C1","fields":[],"data":{"tel":"1"}})", "没有修改权限"},
        {CompanyDel, "del", R"({"id":"C1"})", "没有删除权限"},
    };
    int n = 0;
    for (const auto& c : cases) {
        LogIn("R" + std::to_string(++n)).Deny("company", c.rule);
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.message) << c.rule;
    }
    EXPECT_TRUE(db().All("dbo.Company").empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

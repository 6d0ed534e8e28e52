#include "httpsrv/vantoq/httppost/basic/post_company.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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
    // The record gone, then its new code taken: one statement, which answers the first test that
    // holds (-1: none). Free before the locks, the new code taken under them.
    const std::string tests =
        "select case when not exists (select 1 from dbo.Company where Company_ID = ?) then 0 when exists "
        "(select 1 from dbo.Company with (updlock, holdlock) where Company_ID = ? and Company_ID <> ?) then "
        "1 "
        "else -1 end";
    db().OnSql(tests).Times(1).Return(count(-1));
    db().OnSql(tests).Times(1).Return(count(1));
    db().OnSql("select case when exists (select 1 from dbo.[Warehouse] where Company_ID = ?) or exists (select 1 "
               "from dbo.[Payment] where company_id = ?) or exists (select 1 from dbo.[Charges] where company_id = ?) "
               "then 1 else 0 end used")
        .Return(count(0));
    db().On("sp_getapplock").Return(count(0));
    const auto reply = Post(CompanySet, R"({"id":"C1","fields":["code"],"data":{"code":"C2"}})");
    EXPECT_EQ(reply.errmsg(), "公司编号已经存在");
    const auto both = db().All("with (updlock, holdlock)");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].tx_depth, 0);
    EXPECT_EQ(both[1].tx_depth, 1);
    EXPECT_THAT(both[1].args, testing::ElementsAre("C1", "C2", "C1"));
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

/*
 * Checks how a report's result table is disposed of by its tag. The good case registers the owner
 * lookup and the exact drop statements, then posts as the owner; the refusals post bad tags, a
 * missing session and a missing tag, and expect that no SQL was run.
 */
#include "httpsrv/vantoq/httppost/common/post_rpt_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost::common {
namespace {

using ::common::dbutil::Rows;

// Used both as the key in rpttable and as part of the table names, such as kxrpt.r followed by
// these 32 characters.
constexpr const char* kTag = "0123456789abcdef0123456789abcdef";

class RptTableDisposeTest : public testsupport::HandlerTest {};

TEST_F(RptTableDisposeTest, DropsTheCallersResultTable) {
    LogIn("U1");
    // The stored owner is the user logged in above, which makes this the caller's own table.
    db().OnSql("select cuserid from dbo.rpttable where id = ?").WithArgs({kTag}).Return(
        Rows({{"cuserid", "varchar"}}).Add("U1"));
    db().OnSql(std::string("if object_id('kxrpt.r") + kTag + "','u') is not null drop table kxrpt.r" + kTag)
        .Affected(0);
    // Two leads and three ends make six side tables, from r…_tmp to rr…_tmp2, beside the main one.
    for (const char* lead : {"r", "rr"})
        for (const char* end : {"_tmp", "_tmp1", "_tmp2"}) {
            const std::string side = std::string("kxrpt.") + lead + kTag + end;
            db().OnSql("if object_id('" + side + "','u') is not null drop table " + side).Affected(0);
        }
    const auto reply = Post(Open<RptTableDispose>, R"({"rpttag":")" + std::string(kTag) + R"(","app_id":"x"})");
    EXPECT_EQ(reply.body, R"({"data":{},"errcode":0})");
}

TEST_F(RptTableDisposeTest, Refusals) {
    struct Case {
        const char* body;
        bool session;
        // Null means that just the code 400 is compared, not the body.
        const char* reply;
    };
    const Case cases[] = {
        // The tag is checked before the session.
        {R"({"rpttag":"a b"})", false, R"({"errcode":500,"errmsg":"Rpttag不能包含特殊字符","extra":null})"},
        {R"({"rpttag":"a;drop table x"})", true, R"({"errcode":500,"errmsg":"Rpttag不能包含特殊字符","extra":null})"},
        {R"({"rpttag":"abc"})", false, R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})"},
        {R"({})", true, nullptr},
    };
    // The session id is kept so that the loop can switch the cookie on and off for each case.
    const std::string sid = LogIn("U1").session_id();
    for (const Case& c : cases) {
        UseCookie(c.session ? std::optional(sid) : std::nullopt);
        const auto reply = Post(Open<RptTableDispose>, c.body);
        if (c.reply != nullptr) {
            EXPECT_EQ(reply.body, c.reply) << c.body;
        } else {
            EXPECT_EQ(reply.errcode(), 400) << c.body;
        }
    }
    // Holds for the whole loop: no case got as far as the database.
    EXPECT_TRUE(db().Statements().empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::common

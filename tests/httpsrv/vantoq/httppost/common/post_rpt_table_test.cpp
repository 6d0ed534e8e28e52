#include "httpsrv/vantoq/httppost/common/post_rpt_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/httputil/reply.h"
#include "support/session_fixture.h"

namespace httpsrv::vantoq::httppost::common {
namespace {

using ::common::dbutil::Rows;
using ::common::dbutil::Value;

constexpr const char* kTag = "0123456789abcdef0123456789abcdef";

class RptTableDisposeTest : public testsupport::SessionFixture {
protected:
    std::string Run(const std::string& body, const std::optional<std::string>& sid) {
        Context ctx = Request("/vantoq/rpt_table.dispose", body, sid);
        httputil::RunHandler(RptTableDispose, ctx);
        return ctx.ReplyBody();
    }
};

TEST_F(RptTableDisposeTest, DropsTheCallersResultTable) {
    const std::string sid = LogIn("U1");
    db().On(R"(from dbo\.ztuser where id = \?$)").Return(Rows({{"isadmin", "bit"}}));
    db().On(R"(^select cuserid from dbo\.rpttable where id = \?$)").Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
    db().On(std::string("^if object_id\\('kxrpt\\.r") + kTag + R"(','u'\) is not null drop table kxrpt\.r)" + kTag + "$")
        .Affected(0);
    EXPECT_EQ(Run(R"({"rpttag":")" + std::string(kTag) + R"(","app_id":"x"})", sid), R"({"data":{},"errcode":0})");
}

TEST_F(RptTableDisposeTest, Refusals) {
    struct Case {
        const char* body;
        bool session;
        const char* reply;
    };
    const Case cases[] = {
        // The tag is checked before the session.
        {R"({"rpttag":"a b"})", false, R"({"errcode":500,"errmsg":"Rpttag不能包含特殊字符","extra":null})"},
        {R"({"rpttag":"a;drop table x"})", true, R"({"errcode":500,"errmsg":"Rpttag不能包含特殊字符","extra":null})"},
        {R"({"rpttag":"abc"})", false, R"({"errcode":500,"errmsg":"无效的会话，请重新登录","extra":null})"},
        {R"({})", true, nullptr},
    };
    const std::string sid = LogIn("U1");
    for (const Case& c : cases) {
        const std::string reply = Run(c.body, c.session ? std::optional(sid) : std::nullopt);
        if (c.reply != nullptr) {
            EXPECT_EQ(reply, c.reply) << c.body;
        } else {
            EXPECT_THAT(reply, testing::HasSubstr(R"("errcode":400)")) << c.body;
        }
    }
    EXPECT_TRUE(db().Statements().empty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::common

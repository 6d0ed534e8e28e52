#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/utils/cipher.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/vantoq/httppost/handlers.h"
#include "support/session_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using zucommon::util::Json;
using zucommon::util::JsonObject;

constexpr const char* kUserByIdSql = R"(^select top 1 id, code, name, state from dbo\.v_user where id = \?$)";
constexpr const char* kUserByCodeSql =
    R"(^select top 1 id, code, name, state from dbo\.v_user where code = \?$)";

class SaasTest : public testsupport::SessionFixture {
protected:
    // The body with a fresh nonce, the current timestamp and the SaaS side's signature.
    std::string Signed(std::string_view members = "") {
        const int64_t ts = NowSeconds();
        const std::string nonce = "n" + std::to_string(++nonce_counter_);
        const std::string sig = common::utils::MakeCustomSignature("vantoq", kToken, ts, nonce);
        std::string body = R"({"timestamp":)" + std::to_string(ts) + R"(,"nonce":")" + nonce +
                           R"(","signature":")" + sig + '"';
        if (!members.empty()) body += "," + std::string(members);
        return body + "}";
    }
    void UserRow(const char* pattern, const char* id, int state) {
        db().On(pattern).Return(
            Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "nvarchar"}, {"state", "int"}})
                .Add(id, id, std::string("name of ") + id, state));
    }
    static JsonObject Reply(const Context& ctx) { return boost::json::parse(ctx.ReplyBody()).as_object(); }
    static std::string ErrMsg(const Context& ctx) {
        const auto r = Reply(ctx);
        return r.contains("errmsg") ? std::string(r.at("errmsg").as_string()) : "";
    }
    static int64_t ErrCode(const Context& ctx) { return Reply(ctx).at("errcode").as_int64(); }
    Context Run(HandlerFunc handler, const std::string& body,
                const std::optional<std::string>& sid = std::nullopt) {
        Context ctx = Request("/vantoq/x", body, sid);
        httputil::RunHandler(handler, ctx);
        return ctx;
    }
    std::vector<std::string> SessionKeys() {
        std::vector<std::string> out;
        for (const auto& e : redis().Command({"KEYS", "*vantoqsession*"}).elements)
            out.push_back(e.str);
        return out;
    }
    static int SetCookieCount(const Context& ctx) {
        int n = 0;
        for (const auto& [name, value] : ctx.ReplyHeaders())
            n += HeaderNameEquals(name, "Set-Cookie");
        return n;
    }

    int nonce_counter_ = 0;
};

TEST_F(SaasTest, LoginWritesOneSessionAndOneCookie) {
    UserRow(kUserByIdSql, "U1", 1);
    const Context ctx = Run(SaasLogin, Signed(R"("user_id":"U1","saas_user_id":"S1","suit_id":"suit3")"));

    ASSERT_EQ(ErrCode(ctx), 0) << ctx.ReplyBody();
    const JsonObject data = Reply(ctx).at("data").as_object();
    const std::string sid(data.at("session_id").as_string());
    EXPECT_EQ(sid.size(), 32u);
    EXPECT_EQ(
        zucommon::util::ToJson(data),
        R"({"session_id":")" + sid +
            R"(","session_name":"vantoqsession","user_id":"U1","user_code":"U1","user_name":"name of U1","saas_user_id":"S1"})");

    const auto keys = SessionKeys();
    ASSERT_THAT(keys, ElementsAre("shop1:vantoqsession:" + sid + ":U1:S1"));
    const auto hash = redis().Command({"HGETALL", keys[0]}).elements;
    std::map<std::string, std::string> fields;
    for (size_t i = 0; i + 1 < hash.size(); i += 2)
        fields[hash[i].str] = hash[i + 1].str;
    EXPECT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields["ip"], "10.1.2.3");
    EXPECT_EQ(fields["from"], "saassrv");
    EXPECT_EQ(fields["suit_id"], "suit3");
    EXPECT_FALSE(fields.contains("exit_timeout"));
    EXPECT_EQ(redis().Command({"TTL", keys[0]}).integer, 86400);
    EXPECT_EQ(SetCookieCount(ctx), 1);
    EXPECT_EQ(ctx.ReplyHeader("Set-Cookie"),
              "vantoqsession=" + sid + "; Path=/; Max-Age=86400; SameSite=Strict");
    EXPECT_THAT(db().Statements()[0].args, ElementsAre("U1"));
}

TEST_F(SaasTest, LoginWithoutSaasUserIdEndsTheKeyWithAColon) {
    UserRow(kUserByIdSql, "U1", 1);
    const Context ctx = Run(SaasLogin, Signed(R"("user_id":"U1")"));
    EXPECT_EQ(Reply(ctx).at("data").at("saas_user_id").as_string(), "");
    ASSERT_EQ(SessionKeys().size(), 1u);
    EXPECT_TRUE(SessionKeys()[0].ends_with(":U1:")) << SessionKeys()[0];
}

TEST_F(SaasTest, LoginRefusals) {
    struct Case {
        const char* name;
        int state;  // -1: no row
        int64_t errcode;
        const char* errmsg;
    };
    for (const Case& c :
         {Case{"unknown", -1, 500, "用户信息不存在"}, Case{"pending", 0, 500, "用户还未通过审核"},
          Case{"suspended", 2, 500, "用户处于封号状态"}}) {
        testsupport::FakeDb fresh;
        testsupport::ScopedProcessDb scoped(fresh);
        if (c.state < 0) {
            fresh.On(kUserByIdSql).Return(Rows({{"id", "varchar"}}));
        } else {
            fresh.On(kUserByIdSql).Return(Rows({{"id", "varchar"}, {"state", "int"}}).Add("U1", c.state));
        }
        const Context ctx = Run(SaasLogin, Signed(R"("user_id":"U1")"));
        EXPECT_EQ(ErrCode(ctx), c.errcode) << c.name;
        EXPECT_EQ(ErrMsg(ctx), c.errmsg) << c.name;
    }
    EXPECT_TRUE(SessionKeys().empty());
}

TEST_F(SaasTest, SignatureBindingAndReplay) {
    UserRow(kUserByIdSql, "U1", 1);
    const std::string body = Signed(R"("user_id":"U1")");
    EXPECT_EQ(ErrCode(Run(SaasLogin, body)), 0);

    const Context replayed = Run(SaasLogin, body);
    EXPECT_EQ(ErrCode(replayed), 400);
    EXPECT_EQ(ErrMsg(replayed), "无效的签名");

    const int64_t stale = NowSeconds() - 301;
    const std::string old_body =
        R"({"timestamp":)" + std::to_string(stale) + R"(,"nonce":"old","signature":")" +
        common::utils::MakeCustomSignature("vantoq", kToken, stale, "old") + R"(","user_id":"U1"})";
    EXPECT_EQ(ErrMsg(Run(SaasLogin, old_body)), "无效的签名");

    std::string wrong = Signed(R"("user_id":"U1")");
    wrong.replace(wrong.find("signature\":\"") + 12, 4, "ffff");
    EXPECT_EQ(ErrMsg(Run(SaasLogin, wrong)), "无效的签名");

    const Context unbound = Run(SaasLogin, R"({"nonce":"x","signature":"y"})");
    EXPECT_EQ(ErrCode(unbound), 400);
    EXPECT_THAT(ErrMsg(unbound), HasSubstr("Timestamp"));
    EXPECT_THAT(ErrMsg(unbound), HasSubstr("UserID"));
    EXPECT_EQ(ErrCode(Run(SaasLogin, "")), 400);
    EXPECT_EQ(db().Statements().size(), 1u);  // only the first login read the user
    EXPECT_EQ(SessionKeys().size(), 1u);
}

TEST_F(SaasTest, CheckWithoutCookieRepliesNull) {
    const Context ctx = Run(CheckSession, "");
    EXPECT_EQ(ctx.ReplyBody(), R"({"data":null,"errcode":0})");
    EXPECT_EQ(SetCookieCount(ctx), 0);
}

TEST_F(SaasTest, CheckRefusals) {
    const std::string gone = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(ErrMsg(Run(CheckSession, "", gone)), "会话不存在，请重新登录");
    const std::string pending = LogIn("P1");
    const std::string suspended = LogIn("S2");
    UserRow(kUserByIdSql, "P1", 0);
    EXPECT_EQ(ErrMsg(Run(CheckSession, "", pending)), "用户还未通过审核");
    testsupport::FakeDb other;
    testsupport::ScopedProcessDb scoped(other);
    other.On(kUserByIdSql).Return(Rows({{"id", "varchar"}, {"state", "int"}}).Add("S2", 2));
    const Context ctx = Run(CheckSession, "", suspended);
    EXPECT_EQ(ErrCode(ctx), 500);
    EXPECT_EQ(ErrMsg(ctx), "用户处于暂停使用状态");
}

TEST_F(SaasTest, TheNewestCheckedLoginSupersedesTheOthers) {
    db().On(kUserByIdSql)
        .Return(Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "nvarchar"}, {"state", "int"}})
                    .Add("U1", "U1", "n", 1));
    const std::string first = LogIn("U1", "S1");
    const std::string second = LogIn("U1", "S1");

    const Context newest = Run(CheckSession, "", second);
    EXPECT_EQ(newest.ReplyBody(),
              R"({"data":{"logined":true,"user_id":"U1","user_code":"U1","user_name":"n"},"errcode":0})");
    EXPECT_EQ(newest.ReplyHeader("Set-Cookie"),
              "vantoqsession=" + second + "; Path=/; Max-Age=86400; SameSite=Strict");

    const Context older = Run(CheckSession, "", first);
    EXPECT_EQ(Reply(older).at("data").at("exit_timeout").as_int64(), 5);
    const std::string older_key = "shop1:vantoqsession:" + first + ":U1:S1";
    EXPECT_LE(redis().Command({"TTL", older_key}).integer, 10);  // not renewed by its own check

    // The newest one is not pushed out by the older one's check.
    EXPECT_FALSE(Reply(Run(CheckSession, "", second)).at("data").as_object().contains("exit_timeout"));
}

class DemoSaasTest : public SaasTest {
protected:
    common::config::Config MakeConfig() const override {
        auto c = SaasTest::MakeConfig();
        c.extra.is_demo = true;
        c.extra.demo_user_id = "DEMO";
        return c;
    }
};

TEST_F(DemoSaasTest, TheDemoUserNeitherSupersedesNorIsSuperseded) {
    db().On(kUserByIdSql)
        .Return(Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "nvarchar"}, {"state", "int"}})
                    .Add("DEMO", "DEMO", "d", 1));
    const std::string a = LogIn("DEMO", "S1");
    const std::string b = LogIn("DEMO", "S1");
    Run(CheckSession, "", b);
    EXPECT_FALSE(Reply(Run(CheckSession, "", a)).at("data").as_object().contains("exit_timeout"));
    EXPECT_EQ(redis().Command({"TTL", "shop1:vantoqsession:" + a + ":DEMO:S1"}).integer, 86400);
}

TEST_F(SaasTest, LogoutEndsTheCookiesSessionAndRecordsIt) {
    db().On(
        R"(^insert into dbo\.operation_log \(user_id,user_code,ip,request_uri,action,item_name\)values\(\?,\?,\?,\?,'退出','系统'\)$)");
    const std::string sid = LogIn("U1", "S1");
    const std::string other = LogIn("U2");

    const Context ctx = Run(SaasLogout, Signed(R"("session_id":"anything")"), sid);
    EXPECT_EQ(ctx.ReplyBody(), R"({"errcode":0})");
    EXPECT_EQ(ctx.ReplyHeader("Set-Cookie"), "vantoqsession=" + sid + "; Path=/; SameSite=Strict");
    EXPECT_EQ(SessionKeys(), std::vector<std::string>{"shop1:vantoqsession:" + other + ":U2:"});
    ASSERT_EQ(db().Statements().size(), 1u);
    EXPECT_THAT(db().Statements()[0].args, ElementsAre("U1", "U1", "10.1.2.3", "/vantoq/x"));

    const Context without = Run(SaasLogout, Signed(R"("session_id":"x")"));
    EXPECT_EQ(without.ReplyBody(), R"({"errcode":0})");
    EXPECT_EQ(SessionKeys().size(), 1u);
    EXPECT_EQ(SetCookieCount(without), 0);

    EXPECT_EQ(ErrCode(Run(SaasLogout, Signed(), other)), 400);  // session_id is required
    EXPECT_EQ(SessionKeys().size(), 1u);
}

TEST_F(SaasTest, UserGetLooksUpByIdFirst) {
    UserRow(kUserByIdSql, "U1", 1);
    UserRow(kUserByCodeSql, "C1", 3);
    const Context by_id = Run(SaasUserGet, Signed(R"("user_id":"U1","user_code":"C1")"));
    const JsonObject data = Reply(by_id).at("data").as_object();
    EXPECT_EQ(data.at("id").as_string(), "U1");
    EXPECT_EQ(data.at("state").as_int64(), 1);
    EXPECT_EQ(data.at("email").as_string(), "");
    EXPECT_EQ(Reply(Run(SaasUserGet, Signed(R"("user_code":"C1")"))).at("data").at("id").as_string(), "C1");
    EXPECT_EQ(db().Statements().size(), 2u);

    EXPECT_EQ(Run(SaasUserGet, Signed()).ReplyBody(), R"({"errcode":0})");
    EXPECT_EQ(db().Statements().size(), 2u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

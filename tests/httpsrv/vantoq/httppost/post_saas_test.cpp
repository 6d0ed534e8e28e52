/*
 * Tests the signed login, logout and user lookup, and the open session check that a browser makes
 * with its cookie. Login reads the user, stores a session hash in Redis and sets a cookie with the
 * session id; the check finds the session through that cookie, looks at the user's state again and
 * renews both lifetimes. A newer login of the same user makes older sessions end soon, except for
 * the demo user. The tests read Redis directly, since keys, lifetimes and leftover sessions do not
 * all show in a reply.
 */
#include "httpsrv/vantoq/httppost/post_saas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "common/utils/cipher.h"
#include "support/handler_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;
using testing::HasSubstr;

// The two lookups differ only in the column they search, which lets a test tell by which one a
// user was found.
constexpr std::string_view kUserById = "select top 1 id, code, name, state from dbo.v_user where id = ?";
constexpr std::string_view kUserByCode = "select top 1 id, code, name, state from dbo.v_user where code = ?";

class SaasTest : public testsupport::HandlerTest {
protected:
    // The row is tied to its id as the argument, so several users can be scripted for the same
    // statement. The id also serves as the code.
    void UserRow(std::string_view sql, const std::string& id, int state) {
        db().OnSql(sql).WithArgs({id}).Return(
            Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "nvarchar"}, {"state", "int"}})
                .Add(id, id, "name of " + id, state));
    }
    // Finds sessions under whatever prefix the keys carry. Redis returns them in no fixed order,
    // so the tests compare the list only when a single key is left.
    std::vector<std::string> SessionKeys() {
        std::vector<std::string> out;
        for (const auto& e : redis().Command({"KEYS", "*:vantoqsession:*"}).elements)
            out.push_back(e.str);
        return out;
    }
    // The result is in seconds; Redis answers -2 for a key that does not exist and -1 for one
    // without an expiry.
    int64_t Ttl(const std::string& key) { return redis().Command({"TTL", key}).integer; }
};

TEST_F(SaasTest, LoginWritesOneSessionAndOneCookie) {
    UserRow(kUserById, "U1", 1);
    const auto reply = Post(SaasSigned<SaasLogin>, SignedSaasBody(R"("user_id":"U1","saas_user_id":"S1","suit_id":"suit3")"));

    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    const auto keys = SessionKeys();
    ASSERT_EQ(keys.size(), 1u);
    // The session id is the 32 characters after the prefix. The full key is prefix, session id,
    // user id and SaaS user id joined by colons, which is why the rest can be checked by putting
    // it together again.
    const std::string sid = keys[0].substr(std::string("shop1:vantoqsession:").size(), 32);
    EXPECT_EQ(keys[0], "shop1:vantoqsession:" + sid + ":U1:S1");
    EXPECT_EQ(reply.body, R"({"data":{"session_id":")" + sid +
                              R"(","session_name":"vantoqsession","user_id":"U1","user_code":"U1",)"
                              R"("user_name":"name of U1","saas_user_id":"S1"},"errcode":0})");

    const auto hash = redis().Command({"HGETALL", keys[0]}).elements;
    // HGETALL answers names and values in turn, so the loop steps by two and pairs each name with
    // the element after it.
    std::map<std::string, std::string> fields;
    for (size_t i = 0; i + 1 < hash.size(); i += 2)
        fields[hash[i].str] = hash[i + 1].str;
    // The size is checked before the lookups below, because indexing a map with an absent name
    // would add an entry.
    EXPECT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields["ip"], "10.1.2.3");
    EXPECT_EQ(fields["from"], "saassrv");
    EXPECT_EQ(fields["suit_id"], "suit3");
    EXPECT_FALSE(fields.contains("exit_timeout"));
    // The key and the cookie live equally long, 86400 seconds, which is one day.
    EXPECT_EQ(Ttl(keys[0]), 86400);
    EXPECT_THAT(reply.cookies(), ElementsAre("vantoqsession=" + sid + "; Path=/; Max-Age=86400; SameSite=Strict"));
    EXPECT_THAT(db().Only("from dbo.v_user").args, ElementsAre("U1"));
}

// The key keeps its last separator when there is no SaaS user id, so it has the same number of
// parts as any other session key.
TEST_F(SaasTest, LoginWithoutSaasUserIdEndsTheKeyWithAColon) {
    UserRow(kUserById, "U1", 1);
    const auto reply = Post(SaasSigned<SaasLogin>, SignedSaasBody(R"("user_id":"U1")"));
    EXPECT_THAT(reply.body, HasSubstr(R"("saas_user_id":"")"));
    ASSERT_EQ(SessionKeys().size(), 1u);
    EXPECT_TRUE(SessionKeys()[0].ends_with(":U1:")) << SessionKeys()[0];
}

// No row, state 0 and state 2 each have their own message, and none of them may leave a session
// behind.
TEST_F(SaasTest, LoginRefusals) {
    db().OnSql(kUserById).WithArgs({"U0"}).Return(Rows({{"id", "varchar"}}));
    UserRow(kUserById, "U1", 0);
    UserRow(kUserById, "U2", 2);
    for (const auto& [user, errmsg] : std::vector<std::pair<std::string, std::string>>{
             {"U0", "用户信息不存在"}, {"U1", "用户还未通过审核"}, {"U2", "用户处于封号状态"}}) {
        const auto reply = Post(SaasSigned<SaasLogin>, SignedSaasBody(R"("user_id":")" + user + '"'));
        EXPECT_EQ(reply.errcode(), 500) << user;
        EXPECT_EQ(reply.errmsg(), errmsg) << user;
    }
    EXPECT_TRUE(SessionKeys().empty());
}

// A signed body is good for one use: the first post logs in, and the same text sent again is
// refused although its signature is correct.
TEST_F(SaasTest, SignatureBindingAndReplay) {
    UserRow(kUserById, "U1", 1);
    const std::string body = SignedSaasBody(R"("user_id":"U1")");
    EXPECT_EQ(Post(SaasSigned<SaasLogin>, body).errcode(), 0);

    // This signature is computed properly for a time 301 seconds ago and its nonce is new, so only
    // its age can be the reason for the refusal.
    const int64_t stale = NowSeconds() - 301;
    const std::string old_body = R"({"timestamp":)" + std::to_string(stale) + R"(,"nonce":"old","signature":")" +
                                 common::utils::MakeCustomSignature("vantoq", kToken, stale, "old") +
                                 R"(","user_id":"U1"})";
    std::string wrong = SignedSaasBody(R"("user_id":"U1")");
    // The searched text is 12 characters long, so the replacement starts at the first character of
    // the signature value. The nonce of this body has not been used before, which rules out replay
    // as the cause.
    wrong.replace(wrong.find("signature\":\"") + 12, 4, "ffff");
    // The last of the four bodies has no timestamp. All four get the same message, so the caller
    // does not learn which check failed.
    for (const std::string& refused : {body /* replayed */, old_body, wrong,
                                       std::string(R"({"nonce":"x","signature":"y","user_id":"U1"})")}) {
        const auto reply = Post(SaasSigned<SaasLogin>, refused);
        EXPECT_EQ(reply.errcode(), 400) << refused;
        EXPECT_EQ(reply.errmsg(), "无效的签名") << refused;
    }

    // A signed body still has to bind: the refusal names what is missing.
    const auto unbound = Post(SaasSigned<SaasLogin>, SignedSaasBody());
    EXPECT_EQ(unbound.errcode(), 400);
    EXPECT_EQ(unbound.errmsg(), "缺少user_id参数");
    EXPECT_EQ(Post(SaasSigned<SaasLogin>, "").errcode(), 400);
    // The refused requests never reached the user table: the signature and the required members
    // are checked first.
    EXPECT_EQ(db().Count(), 1u);  // only the first login read the user
    EXPECT_EQ(SessionKeys().size(), 1u);
}

// Having no cookie is not an error, so a visitor who has not logged in gets null data and no new
// cookie.
TEST_F(SaasTest, CheckWithoutCookieRepliesNull) {
    const auto reply = Post(Open<CheckSession>);
    EXPECT_EQ(reply.body, R"({"data":null,"errcode":0})");
    EXPECT_TRUE(reply.cookies().empty());
}

TEST_F(SaasTest, CheckRefusals) {
    // A cookie whose session does not exist is an error, unlike a request without one.
    UseCookie("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Post(Open<CheckSession>).errmsg(), "会话不存在，请重新登录");
    const std::string pending = LogIn("P1").session_id();
    const std::string suspended = LogIn("S2").session_id();
    // The user's state is read again on each of these checks, so a session that already exists
    // does not help a user who is pending or suspended. For state 2 the message differs from the
    // one login gives.
    UserRow(kUserById, "P1", 0);
    UserRow(kUserById, "S2", 2);
    UseCookie(pending);
    EXPECT_EQ(Post(Open<CheckSession>).errmsg(), "用户还未通过审核");
    UseCookie(suspended);
    const auto reply = Post(Open<CheckSession>);
    EXPECT_EQ(reply.errcode(), 500);
    EXPECT_EQ(reply.errmsg(), "用户处于暂停使用状态");
}

// Both sessions belong to U1 and S1. Once the second has been checked, a check with the first
// cookie answers exit_timeout 5, telling that page it is about to be logged out.
TEST_F(SaasTest, TheNewestCheckedLoginSupersedesTheOthers) {
    UserRow(kUserById, "U1", 1);
    const std::string first = LogIn("U1", "S1").session_id();
    const std::string second = LogIn("U1", "S1").session_id();

    UseCookie(second);
    const auto newest = Post(Open<CheckSession>);
    EXPECT_EQ(newest.body,
              R"({"data":{"logined":true,"user_id":"U1","user_code":"U1","user_name":"name of U1"},"errcode":0})");
    // A successful check sends the cookie again with its full lifetime, so an active user stays
    // logged in.
    EXPECT_THAT(newest.cookies(), ElementsAre("vantoqsession=" + second + "; Path=/; Max-Age=86400; SameSite=Strict"));

    UseCookie(first);
    EXPECT_THAT(Post(Open<CheckSession>).body, HasSubstr(R"("exit_timeout":5)"));
    EXPECT_LE(Ttl("shop1:vantoqsession:" + first + ":U1:S1"), 10);  // not renewed by its own check

    // The newest one is not pushed out by the older one's check.
    UseCookie(second);
    EXPECT_THAT(Post(Open<CheckSession>).body, testing::Not(HasSubstr("exit_timeout")));
}

class DemoSaasTest : public SaasTest {
protected:
    // Starts from the parent's configuration and changes only the demo switch and the demo user's
    // id.
    common::config::Config MakeConfig() const override {
        auto c = SaasTest::MakeConfig();
        c.extra.is_demo = true;
        c.extra.demo_user_id = "DEMO";
        return c;
    }
};

// The steps are those of the test above, but the older session gets no exit_timeout and its key is
// back at the full 86400 seconds after its own check.
TEST_F(DemoSaasTest, TheDemoUserNeitherSupersedesNorIsSuperseded) {
    UserRow(kUserById, "DEMO", 1);
    const std::string a = LogIn("DEMO", "S1").session_id();
    const std::string b = LogIn("DEMO", "S1").session_id();
    UseCookie(b);
    EXPECT_EQ(Post(Open<CheckSession>).errcode(), 0);
    UseCookie(a);
    EXPECT_THAT(Post(Open<CheckSession>).body, testing::Not(HasSubstr("exit_timeout")));
    EXPECT_EQ(Ttl("shop1:vantoqsession:" + a + ":DEMO:S1"), 86400);
}

// The cookie decides which session ends. The session_id in the body is required but its value is
// not used, as "anything" shows, and the session of the other user stays.
TEST_F(SaasTest, LogoutEndsTheCookiesSessionAndRecordsIt) {
    db().OnSql("insert into dbo.operation_log (user_id,user_code,ip,request_uri,action,item_name)"
               "values(?,?,?,?,'退出','系统')");
    const std::string other = LogIn("U2").session_id();
    const std::string sid = LogIn("U1", "S1").session_id();

    // The address is given explicitly because the log row stores it as request_uri.
    const auto reply = PostTo("/vantoq/saas.logout", SaasSigned<SaasLogout>, SignedSaasBody(R"("session_id":"anything")"));
    EXPECT_EQ(reply.body, R"({"errcode":0})");
    // The cookie is sent back with the same id but without Max-Age, which turns it into one that
    // lasts only until the browser closes.
    EXPECT_THAT(reply.cookies(), ElementsAre("vantoqsession=" + sid + "; Path=/; SameSite=Strict"));
    EXPECT_THAT(SessionKeys(), ElementsAre("shop1:vantoqsession:" + other + ":U2:"));
    EXPECT_THAT(db().Only("operation_log").args, ElementsAre("U1", "U1", "10.1.2.3", "/vantoq/saas.logout"));

    // Logging out without a cookie succeeds but ends nothing and sets no cookie.
    UseCookie(std::nullopt);
    const auto without = Post(SaasSigned<SaasLogout>, SignedSaasBody(R"("session_id":"x")"));
    EXPECT_EQ(without.body, R"({"errcode":0})");
    EXPECT_EQ(SessionKeys().size(), 1u);
    EXPECT_TRUE(without.cookies().empty());

    UseCookie(other);
    EXPECT_EQ(Post(SaasSigned<SaasLogout>, SignedSaasBody()).errcode(), 400);  // session_id is required
    EXPECT_EQ(SessionKeys().size(), 1u);
}

// When both are given, the id wins and the code is not looked up: two posts make two reads in all.
// State is no obstacle here, so C1 with state 3 is still returned.
TEST_F(SaasTest, UserGetLooksUpByIdFirst) {
    UserRow(kUserById, "U1", 1);
    UserRow(kUserByCode, "C1", 3);
    const auto by_id = Post(SaasSigned<SaasUserGet>, SignedSaasBody(R"("user_id":"U1","user_code":"C1")"));
    EXPECT_THAT(by_id.body, HasSubstr(R"("id":"U1")"));
    EXPECT_THAT(by_id.body, HasSubstr(R"("state":1)"));
    EXPECT_THAT(by_id.body, HasSubstr(R"("email":"")"));
    EXPECT_THAT(Post(SaasSigned<SaasUserGet>, SignedSaasBody(R"("user_code":"C1")")).body, HasSubstr(R"("id":"C1")"));
    EXPECT_EQ(db().Count(), 2u);

    // With neither id nor code the reply has no data, and the count below shows that nothing was
    // read.
    EXPECT_EQ(Post(SaasSigned<SaasUserGet>, SignedSaasBody()).body, R"({"errcode":0})");
    EXPECT_EQ(db().Count(), 2u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

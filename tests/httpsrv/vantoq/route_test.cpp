/*
 * Posts requests to small handlers defined here and checks what the route layer does around them:
 * binding the body, reading rights, admitting or refusing the caller, and writing the result or a
 * thrown error as a JSON envelope. Sessions, rights and query answers are set up on the fixture
 * before a post, and the statements the fake database recorded show which queries ran. Bodies are
 * compared as exact text, so the order of keys is checked too.
 */
#include "httpsrv/vantoq/route.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/dbutil/db.h"
#include "common/utils/cipher.h"
#include "services/permission.h"
#include "support/handler_fixture.h"
#include "zucommon/model/request.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {
namespace {

using common::dbutil::Rows;
using testing::ElementsAre;

// A handler of the usual shape: bind, right, one query, the first row.
Reply YearGet(Request& r) {
    // The order is part of what the tests check: a body that cannot be bound stops here with 400,
    // and a refused right stops at the next line, both before goods_base_year is queried.
    const auto in = r.Bind<zucommon::model::IDData>();
    r.Require("goods_base_year", "get");
    const auto rows = r.Db().Query("select id, name from goods_base_year where id = ?", in.ID);
    if (rows.empty()) throw zucommon::util::Error("年份不存在");
    return Reply::FirstRow(rows);
}

Reply Who(Request& r) {
    zucommon::util::JsonObject data;
    // The user id is asked for only when there is a session, since open and signed routes also run
    // this handler without one.
    data["user_id"] = r.HasSession() ? r.UserID() : "";
    data["from"] = r.SignedFrom();
    return Reply::Ok(data);
}

// A list's price rights: which of five prices the user may see, then the list right itself.
Reply PriceRights(Request& r) {
    zucommon::util::JsonObject data;
    for (const char* rule :
         {"show_purchase_price", "show_whole_price", "show_buprice", "show_puprice", "show_qiprice"})
        data[rule] = r.Has("goods", rule);
    r.Require("goods", "get");
    // The test's user is denied stock export, so this passes through goods, whose rights were read
    // already; asking about stock is what costs the second statement.
    r.RequireAny({"stock", "goods"}, "export");
    return Reply::Ok(data);
}

// The same prices checked as the list and report engines' hooks check them: by user id.
Reply PriceRightsByUserId(Request& r) {
    zucommon::util::JsonObject data;
    for (const char* rule :
         {"show_purchase_price", "show_whole_price", "show_buprice", "show_puprice", "show_qiprice"})
        data[rule] = services::HasPermission(r.Db(), r.UserID(), "goods", rule).granted;
    data["other_user"] = services::HasPermission(r.Db(), "U2", "goods", "show_qiprice").granted;
    return Reply::Ok(data);
}

class RouteTest : public testsupport::HandlerTest {};

TEST_F(RouteTest, ARequestReadsTheRightsOfAModuleOnce) {
    LogIn("U1")
        .Grant("goods", "show_whole_price")
        .Grant("goods", "show_qiprice")
        .Grant("goods", "get")
        .Grant("goods", "export")
        .Deny("stock", "export");
    const auto reply = Post(PriceRights);
    EXPECT_EQ(reply.body,
              R"({"data":{"show_purchase_price":false,"show_whole_price":true,"show_buprice":false,)"
              R"("show_puprice":false,"show_qiprice":true},"errcode":0})");
    // One statement for the five prices and the list right, one more for the module asked later.
    const auto rights = db().All("perm_role_detail");
    ASSERT_EQ(rights.size(), 2u);
    EXPECT_THAT(rights[0].args, ElementsAre("U1", "U1", "goods", "goods_list"));
    EXPECT_THAT(rights[1].args, ElementsAre("U1", "stock", "stock_list"));
    // The next request reads them again.
    Post(PriceRights);
    EXPECT_EQ(db().All("perm_role_detail").size(), 4u);
}

TEST_F(RouteTest, ChecksByUserIdWithinARequestReadTheRequestsRightsOnce) {
    // U2 is set up first because the last LogIn decides whose session the post carries.
    LogIn("U2").Grant("goods", "show_qiprice");
    LogIn("U1").Grant("goods", "show_whole_price").Grant("goods", "show_qiprice");  // the session's user
    const auto reply = Post(PriceRightsByUserId);
    EXPECT_EQ(reply.body,
              R"({"data":{"show_purchase_price":false,"show_whole_price":true,"show_buprice":false,)"
              R"("show_puprice":false,"show_qiprice":true,"other_user":true},"errcode":0})");
    // One statement for the session user's five checks; another user's check reads for itself.
    const auto rights = db().All("perm_role_detail");
    ASSERT_EQ(rights.size(), 2u);
    EXPECT_THAT(rights[0].args, ElementsAre("U1", "U1", "goods", "goods_list"));
    EXPECT_THAT(rights[1].args, ElementsAre("U2", "U2", "goods", "goods_list"));
    // Nothing is lent beyond the request: the next one, and a check outside any, read again.
    Post(PriceRightsByUserId);
    EXPECT_EQ(db().All("perm_role_detail").size(), 4u);
    // Called directly on the database with no request around it, so a fifth statement appears
    // although U1's goods rights were read twice before.
    services::HasPermission(db(), "U1", "goods", "show_qiprice");
    EXPECT_EQ(db().All("perm_role_detail").size(), 5u);
}

TEST_F(RouteTest, AHandlerBindsChecksItsRightQueriesAndReturnsItsReply) {
    LogIn("U1").Grant("goods_base_year", "get");
    db().OnSql("from goods_base_year where id = ?")
        .WithArgs({"2024"})
        .Return(Rows({{"id", "varchar"}, {"name", "nvarchar"}}).Add("2024", "2024年"));
    // With no arguments to match, this answers ids other than 2024 with no rows, which sends
    // YearGet into its throw.
    db().OnSql("from goods_base_year where id = ?").Return(Rows({{"id", "varchar"}}));

    EXPECT_EQ(Post(YearGet, R"({"id":"2024"})").body,
              R"({"data":{"id":"2024","name":"2024年"},"errcode":0})");
    EXPECT_THAT(db().All("goods_base_year").back().args, ElementsAre("2024"));

    const auto missing = Post(YearGet, R"({"id":"1999"})");
    EXPECT_EQ(missing.body, R"({"errcode":500,"errmsg":"年份不存在","extra":null})");

    // The closing brace is missing, so the JSON cannot be parsed.
    const auto unbound = Post(YearGet, R"({"id":1)");
    EXPECT_EQ(unbound.errcode(), 400);
    EXPECT_EQ(db().All("goods_base_year").size(), 2u);  // the bad body reached no query
}

TEST_F(RouteTest, ARefusedRightStopsTheHandler) {
    LogIn("U1").Deny("goods_base_year", "get");
    EXPECT_EQ(Post(YearGet, R"({"id":"2024"})").body,
              R"({"errcode":500,"errmsg":"没有查看权限","extra":null})");
    EXPECT_TRUE(db().All("goods_base_year").empty());

    // An administrator passes without a single Grant.
    LogIn("A1").Admin();
    db().OnSql("from goods_base_year").Return(Rows({{"id", "varchar"}}).Add("2024"));
    EXPECT_EQ(Post(YearGet, R"({"id":"2024"})").errcode(), 0);
}

TEST_F(RouteTest, TheGuardAdmitsTheCaller) {
    // The steps below build on each other: the cookie is dropped halfway, and the nonce n1 is used
    // up by the first signed post. Moving a post changes what it meets.
    LogIn("U1");
    EXPECT_EQ(Post(Gated<Who>, "{}").body, R"({"data":{"user_id":"U1","from":""},"errcode":0})");
    // Without `extra.from` a session-or-signed route wants the session.
    EXPECT_EQ(Post(GatedOrSigned<Who>, "{}").body, R"({"data":{"user_id":"U1","from":""},"errcode":0})");
    UseCookie(std::nullopt);
    EXPECT_EQ(Post(Open<Who>, "{}").body, R"({"data":{"user_id":"","from":""},"errcode":0})");
    EXPECT_EQ(Post(Gated<Who>, "{}").errmsg(), "无效的会话，请重新登录");

    // A signed caller needs no session.
    const int64_t ts = NowSeconds();
    // The signature is made from the application id, token, time and nonce, and the same time and
    // nonce must stand in the body for the check to agree.
    const std::string signed_body = R"({"extra":{"from":"zivedora","timestamp":)" + std::to_string(ts) +
                                    R"(,"nonce":"n1","signature":")" +
                                    common::utils::MakeCustomSignature(kAppId, kToken, ts, "n1") + R"("}})";
    EXPECT_EQ(Post(GatedOrSigned<Who>, signed_body).body,
              R"({"data":{"user_id":"","from":"zivedora"},"errcode":0})");
    EXPECT_EQ(Post(Signed<Who>, signed_body).errmsg(), "无效的签名");  // the nonce is spent
    EXPECT_EQ(Post(Signed<Who>, "{}").errmsg(), "无效的签名");
    // A `from` that names no signed caller is a bad signature, session or not.
    for (const char* body :
         {R"({"extra":{"from":"x"}})", R"({"extra":{"from":"x","timestamp":1,"nonce":"n2"}})"}) {
        // Each body is posted without a session, then with one, and the cookie is dropped again so
        // that the next body starts without one.
        EXPECT_EQ(Post(GatedOrSigned<Who>, body).errmsg(), "无效的签名") << body;
        LogIn("U1");
        EXPECT_EQ(Post(GatedOrSigned<Who>, body).errmsg(), "无效的签名") << body;
        UseCookie(std::nullopt);
    }
}

TEST_F(RouteTest, RepliesAreWrittenAsEnvelopes) {
    struct Case {
        Reply reply;
        std::string body;
    };
    // B has no qty, so AllRows must write a null cell as null rather than leave the key out.
    const Rows rows = Rows({{"id", "varchar"}, {"qty", "int"}}).Add("A", 1).Add("B", nullptr);
    // Ok() writes no data key at all, Null() writes data as null, and FirstRow gives null for an
    // empty result, while an empty array stays an array.
    Case cases[] = {
        {Reply::Ok(), R"({"errcode":0})"},
        {Reply::Null(), R"({"data":null,"errcode":0})"},
        {Reply::Text("pong"), R"({"data":"pong","errcode":0})"},
        {Reply::Ok(zucommon::util::JsonArray()), R"({"data":[],"errcode":0})"},
        {Reply::AllRows(rows), R"({"data":[{"id":"A","qty":1},{"id":"B","qty":null}],"errcode":0})"},
        {Reply::FirstRow(Rows({{"id", "varchar"}})), R"({"data":null,"errcode":0})"},
        {Reply::AllRows(rows).WithExtra(zucommon::util::JsonObject{{"count", 2}}),
         R"({"data":[{"id":"A","qty":1},{"id":"B","qty":null}],"errcode":0,"extra":{"count":2}})"},
        {Reply::Ok().WithExtra(nullptr), R"({"errcode":0,"extra":null})"},
        {Reply::Failure(-4, "只能本机和白名单IP访问"),
         R"({"errcode":-4,"errmsg":"只能本机和白名单IP访问","extra":null})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reply.Body(), c.body);

    // Raw goes out without an envelope: the context holds the bare text and the given content
    // type.
    Context ctx;
    Reply::Raw(200, "text/plain; charset=utf-8", "pong").WriteTo(ctx);
    EXPECT_EQ(ctx.ReplyBody(), "pong");
    EXPECT_EQ(ctx.ReplyHeader("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(RouteTest, ThrownErrorsKeepTheirCode) {
    // The handler returns no Reply, so the envelope comes wholly from the exception, with its -4
    // in place of the 500 that YearGet's error without a code gets.
    const ReplyFunc throws = [](Request&) -> Reply {
        throw zucommon::util::Error("只能本机和白名单IP访问", -4);
    };
    LogIn("U1");
    EXPECT_EQ(Post(throws).body, R"({"errcode":-4,"errmsg":"只能本机和白名单IP访问","extra":null})");
}

}  // namespace
}  // namespace httpsrv::vantoq

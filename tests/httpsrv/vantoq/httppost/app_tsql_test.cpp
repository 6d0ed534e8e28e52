// The app menu on the T-SQL engine: what each user may see of app_tree (roles, administrators,
// inactive users), the common and the suit readings, one node's page, and the home lists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/httppost/post_app.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/uuid.h"

namespace httpsrv::vantoq::httppost {
namespace {

class AppTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"[Right]"}, {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "app_tree",
                                  "app_tree_suit", "home_app"});
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('BOSS', 'Boss', 0), ('ROLE', "
            "'Role', 0), "
            "('SUPER', 'Super', 0), ('NONE', 'None', 0), ('OFF', 'Off', 1)");
        Db().Exec("insert into " + App("ztuser") +
                  " (id, isadmin) values ('BOSS', 1), ('ROLE', 0), ('SUPER', 0), ('NONE', 0), ('OFF', 0)");
        Db().Exec("insert into " + App("perm_role") +
                  " (id, name, isadmin, state) values ('R1', 'lister', 0, 1), ('R2', 'admins', 1, 1), "
                  "('R3', 'off admins', 1, 0)");
        Db().Exec("insert into " + App("perm_role_detail") +
                  " (role_id, perm_id, rule_id) values ('R1', 'sale', 'list'), ('R1', 'stock', 'add')");
        Db().Exec("insert into " + App("ztuser_role") +
                  " (user_id, role_id) values ('ROLE', 'R1'), ('ROLE', 'R3'), ('SUPER', 'R2')");
        // g: a group with a guarded app s and an app t under another right; o an open app; h and c
        // home entries of kind 1; q a page of kind 2.
        Db().Exec(
            "insert into " + App("app_tree") +
            " (id, name, perm_id, app_type, app_sub_type, node_type, parent_path, order_index, "
            "app_page_name, app_page_arguments, add_bill_page_id) values "
            "('g', N'销售', '', 0, 0, 1, 'root', 1, '', null, null), "
            "('s', N'销售单', 'sale', 0, 0, 0, 'root.g', 2, 'SalePage', '{\"b\":1,\"a\":2}', 'add_sale'), "
            "('t', N'库存', 'stock', 0, 0, 0, 'root.g', 3, 'StockPage', 'not json', null), "
            "('o', N'公告', '', 0, 0, 0, 'root', 4, 'NoticePage', '', null), "
            "('h', N'首页应用', 'sale', 1, 0, 0, 'root', 5, 'HomePage', null, null), "
            "('c', N'首页卡片', '', 1, 1, 0, 'root', 6, 'CardPage', null, null), "
            "('q', N'其他', '', 2, 0, 0, 'root', 7, 'OtherPage', null, null)");
    }
    static std::string Ids(const Answer& a) {
        if (a.errcode() != 0) return a.body;
        if (!a.data().is_array()) return "<" + std::string(a.data().is_null() ? "null" : "?") + ">";
        std::string out;
        for (const auto& row : a.data().as_array())
            out += (out.empty() ? "" : ",") + std::string(row.at("id").as_string());
        return out;
    }
    static std::string LogInWithSuit(const std::string& user_id, const std::string& suit) {
        httpsrv::httputil::SessionRecord r;
        r.user_id = user_id;
        r.session_id = zucommon::util::NewUUID(true);
        r.suit_id = suit;
        httpsrv::httputil::DefaultSessionStore().SaveSession(httpsrv::httputil::kSessionCookie, user_id, r);
        return r.session_id;
    }
};

TEST_F(AppTsql, ListShowsWhatEachUserMaySee) {
    const struct {
        const char* user;
        const char* body;
        const char* ids;
    } cases[] = {
        // Unguarded nodes always; a role's list or get shows its node, add does not; a disabled
        // administrators' role adds nothing.
        {"ROLE", R"({"perm":true,"recursive":true})", "g,s,o"},
        {"NONE", R"({"perm":true,"recursive":true})", "g,o"},
        {"NONE", R"({"recursive":true})", "g,s,t,o"},
        {"SUPER", R"({"perm":true,"recursive":true})", "g,s,t,o"},
        {"BOSS", R"({"perm":true,"recursive":true})", "g,s,t,o"},
        // The parent, the kinds, keywords and pages.
        {"NONE", "{}", "g,o"},
        {"NONE", R"({"parent_path":"root.g"})", "s,t"},
        {"NONE", R"({"app_type":1})", "h"},
        {"NONE", R"({"app_type":1,"app_sub_type":1})", "c"},
        {"NONE", R"({"app_type":2})", "g,o,h,q"},
        {"NONE", R"({"recursive":true,"keywords":"库"})", "g,t"},
        {"NONE", R"({"recursive":true,"is_page":true})", "s,t,o"},
        {"NONE", R"({"out_fields":["tree_path"]})", "无效的输出字段: tree_path"},
    };
    for (const auto& c : cases) {
        LogIn(c.user);
        const auto a = Post(AppList, c.body);
        EXPECT_EQ(a.errcode() == 0 ? Ids(a) : a.errmsg(), c.ids) << c.user << " " << c.body;
    }
    // A disabled operator's session, and one whose operator is gone, are refused by the gate.
    LogIn("OFF");
    EXPECT_EQ(Post(AppList, "{}").errmsg(), "登录信息不存在，请刷新重新登录");
    EXPECT_EQ(Post(HomeAppList, "{}").errmsg(), "登录信息不存在，请刷新重新登录");
    LogIn("GONE");
    Db().Exec("delete from dbo.[Right] where UserNo = 'GONE'");
    EXPECT_EQ(Post(AppList, "{}").errmsg(), "登录信息不存在，请刷新重新登录");

    // The tree: a group stays while an app below it may be seen.
    LogIn("ROLE");
    const auto tree = Post(AppList, R"({"perm":true,"recursive":true,"tree":true})");
    ASSERT_EQ(tree.errcode(), 0) << tree.body;
    ASSERT_EQ(Ids(tree), "g,o");
    EXPECT_EQ(tree.data().as_array()[0].at("children").as_array().size(), 1u);
    EXPECT_EQ(tree.data().as_array()[1].at("tree_path").as_string(), "root.o");
    Db().Exec("delete from " + App("perm_role_detail"));
    EXPECT_EQ(Ids(Post(AppList, R"({"perm":true,"recursive":true,"tree":true})")), "o");
    EXPECT_EQ(Ids(Post(AppList, R"({"perm":true,"recursive":true})")), "g,o");

    // A suit shows its own nodes with their headings, wherever they stand in the tree.
    Db().Exec("insert into " + App("app_tree_suit") +
              " (suit_id, app_id, parent_name) values ('S', 's', N'常用'), ('S', 'o', N'常用')");
    const std::string suit = LogInWithSuit("NONE", "S");
    const auto suited = Post(AppList, R"({"parent_path":"root.x"})", suit);
    ASSERT_EQ(Ids(suited), "s,o");
    EXPECT_EQ(suited.data().as_array()[0].at("parent_name").as_string(), "常用");
    EXPECT_FALSE(suited.data().as_array()[0].as_object().contains("tree_path"));
    EXPECT_TRUE(Post(AppList, R"({"tree":true})", suit).data().is_null());
}

TEST_F(AppTsql, GetDecodesThePageArguments) {
    LogIn("NONE");  // a read of one node does not look at the user's rights
    const auto got = Post(AppGet, R"({"id":"s"})");
    EXPECT_EQ(got.body,
              R"({"data":{"add_bill_page_id":"add_sale","app_page_arguments":{"a":2,"b":1},)"
              R"("app_page_name":"SalePage","id":"s","name":"销售单","perm_id":"sale"},"errcode":0})");
    EXPECT_EQ(Post(AppGet, R"({"id":"o"})").data().at("app_page_arguments").as_string(), "");
    // Stored arguments that do not decode answer in the server's own words, without the decoder's.
    EXPECT_EQ(Post(AppGet, R"({"id":"t"})").errmsg(), "无效的app_page_arguments。");
    EXPECT_EQ(Post(AppGet, R"({"id":"zz"})").body, R"({"data":null,"errcode":0})");
}

TEST_F(AppTsql, HomeSetsKeepTheOtherKindAndShowOnlyWhatMayBeSeen) {
    LogIn("NONE");
    EXPECT_EQ(Post(HomeAppCardSet, R"(["c"])").body, R"({"errcode":0,"extra":null})");
    // A repeated id is one entry.
    EXPECT_EQ(Post(HomeAppSet, R"(["h","h","zz"])").body, R"({"errcode":0,"extra":null})");
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("home_app") + " where user_id = 'NONE'"), "3");
    EXPECT_EQ(Ids(Post(HomeAppCardList, "{}")), "c");
    // h is guarded and NONE holds no role: stored, not shown.
    EXPECT_EQ(Ids(Post(HomeAppList, "{}")), "");
    LogIn("ROLE");
    Db().Exec("insert into " + App("perm_role_detail") +
              " (role_id, perm_id, rule_id) values ('R1', 'sale', 'get')");
    EXPECT_EQ(Post(HomeAppSet, R"(["h"])").errcode(), 0);
    EXPECT_EQ(Ids(Post(HomeAppList, "{}")), "h");
    const auto marked = Post(AppList, R"({"app_type":1})");
    ASSERT_EQ(marked.errcode(), 0) << marked.body;
    EXPECT_TRUE(marked.data().as_array()[0].at("is_home_app").as_bool());
    EXPECT_EQ(marked.data().as_array()[0].at("home_app_order_index").as_int64(), 1);

    // A set of the cards replaces the cards only; an empty one removes them.
    LogIn("NONE");
    EXPECT_EQ(Post(HomeAppCardSet, "[]").errcode(), 0);
    EXPECT_EQ(Ids(Post(HomeAppCardList, "{}")), "");
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("home_app") + " where user_id = 'NONE'"), "2");
    EXPECT_EQ(Post(HomeAppSet, R"({"ids":1})").errcode(), 400);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

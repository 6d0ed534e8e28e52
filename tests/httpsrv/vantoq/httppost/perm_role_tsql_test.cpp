// Permission roles on the T-SQL engine: the installed role list, the rule tree of the editor, the
// writes with their rights and texts, and the two rule queries against the shared permission
// check.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "httpsrv/httputil/session.h"
#include "httpsrv/vantoq/httppost/post_perm_role.h"
#include "httpsrv/vantoq/httppost/post_user.h"
#include "services/permission.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Tests of the permission role handlers that post real requests under a login and then read the
// tables to see what was stored. Each test starts from the same seed: an administrator BOSS, a
// plain user CLERK without a role, a shut out user IDLE, and four app nodes with the rules they
// offer. A post runs under a session opened by LogIn, so the order of logins decides who is
// asking. Two of the tests also keep rights in memory across requests and must switch that back
// afterwards, because the setting outlives the test.
class PermRoleTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the seeding would go on without a usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"[Right]"},
                    {"ztuser_role", "perm_role_detail", "perm_role", "ztuser", "app_tree", "app_perm_rule"});
        // A user is split over two tables under one id: this one holds the name and ShutOut,
        // ztuser holds isadmin. IDLE is marked as shut out only here.
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('BOSS', 'Boss', 0), "
            "('CLERK', 'Clerk', 0), ('IDLE', 'Idle', 1)");
        Db().Exec("insert into " + App("ztuser") +
                  " (id, isadmin) values ('BOSS', 1), ('CLERK', 0), ('IDLE', 0)");
        // The nodes cover three cases: g1 is a parent without a perm_id, a_role and a_shop each
        // name a permission, and a_open is a leaf that names none and so needs no right.
        Db().Exec("insert into " + App("app_tree") +
                  " (id, name, perm_id, parent_path, app_type, order_index) values "
                  "('g1', N'基础', '', '0', 1, 1), ('a_role', N'角色', 'perm_role', '0.g1', 1, 2), "
                  "('a_shop', N'店铺', 'shop', '0.g1', 1, 3), ('a_open', N'公开', '', '0.g1', 1, 4)");
        // These are the rules the editor offers, not a limit on what a role may hold: a_shop
        // offers only get, yet the role below is given shop add and the query reports it. For
        // a_role, add is inserted before get, the reverse of the order the tree is expected to
        // return.
        Db().Exec("insert into " + App("app_perm_rule") +
                  " (app_id, rule_id) values ('a_role', 'add'), "
                  "('a_role', 'get'), ('a_shop', 'get')");
    }
    // Folds both outcomes into one string, the data on success and the message on failure, so one
    // comparison covers either and a mismatch shows the real reply.
    static std::string Json(const Answer& a) {
        return a.errcode() == 0 ? zucommon::util::ToJson(a.data()) : a.errmsg();
    }
};

TEST_F(PermRoleTsql, RolesWriteTheirRulesAndTheChecksAgree) {
    LogIn("CLERK");
    // CLERK has no right at all, yet the first two rows get the name message, so the name is
    // checked before the right. In the second row fields lists only remark, so the name in data is
    // not taken and counts as blank; in the third an empty fields list lets the name through, and
    // the missing right is what refuses it. PermRoleState asks for a different right depending on
    // the state wanted.
    const struct {
        ReplyFunc handler;
        const char* body;
        const char* message;
    } refused[] = {
        {PermRoleAdd, R"({"fields":[],"data":{"name":""}})", "角色名称不能为空"},
        {PermRoleAdd, R"({"fields":["remark"],"data":{"name":"x"}})", "角色名称不能为空"},
        {PermRoleAdd, R"({"fields":[],"data":{"name":"x"}})", "没有新增权限"},
        {PermRoleSet, R"({"id":"x","fields":[],"data":{"name":"y"}})", "没有修改权限"},
        {PermRoleDel, R"({"id":"x"})", "没有删除权限"},
        {PermRoleState, R"({"id":"x","state":1})", "没有启用权限"},
        {PermRoleState, R"({"id":"x","state":0})", "没有停用权限"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.message) << c.body;
    // With no known field listed there is nothing to write, so the call succeeds even for a user
    // without the right to modify and for an id that does not exist.
    EXPECT_EQ(Post(PermRoleSet, R"({"id":"x","fields":["other"],"data":{}})").body, R"({"errcode":0})");
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("perm_role")), "0");

    LogIn("BOSS");
    // Two shop rules and one perm_role rule make the three detail rows counted below.
    const auto added = Post(PermRoleAdd, R"({"fields":[],"data":{"name":"店长","state":1,
        "rules_object":{"shop":["get","add"],"perm_role":["get"]}}})");
    ASSERT_EQ(added.errcode(), 0) << added.body;
    const std::string id(added.data().at("id").as_string());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("perm_role_detail") + " where role_id = ?", id),
              "3");
    EXPECT_EQ(Post(PermRoleAdd, R"({"fields":[],"data":{"name":"店长"}})").errmsg(), "角色名称已经存在");
    // A rename to blanks is refused as an add of blanks is, and keeps the name.
    EXPECT_EQ(Post(PermRoleSet, R"({"id":")" + id + R"(","fields":["name"],"data":{"name":"   "}})").errmsg(),
              "角色名称不能为空");
    EXPECT_EQ(Db().QueryScalar("select name from " + App("perm_role") + " where id = ?", id), "店长");
    // A name wider than its column is refused by the width check naming the field, not by the insert.
    const auto wide =
        Post(PermRoleAdd, R"({"fields":[],"data":{"name":")" + std::string(4000, 'W') + R"("}})");
    EXPECT_NE(wide.errcode(), 0);
    EXPECT_NE(wide.errmsg().find("name"), std::string::npos) << wide.body;
    EXPECT_EQ(wide.errmsg().find("数据库"), std::string::npos) << wide.body;
    // Still one role: neither the duplicate name nor the wide one left a row behind.
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("perm_role")), "1");
    // A rule named twice, in any letter case, is one rule.
    EXPECT_EQ(Post(PermRoleSet,
                   R"({"id":")" + id +
                       R"(","fields":[],"data":{"rules_object":{"shop":["get","add","GET "],"perm_role":["get"]}}})")
                  .errcode(),
              0);
    // The set replaces the role's rules: shop get and add, with "GET " folded into get, plus
    // perm_role get give three again. Appending would have left more rows or hit duplicates.
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("perm_role_detail") + " where role_id = ?", id),
              "3");
    EXPECT_EQ(Post(PermRoleSet,
                   R"({"id":"nope","fields":["rules_object"],"data":{"rules_object":{"shop":["get"]}}})")
                  .errmsg(),
              "角色信息不存在");
    // The refusal must not leave rule rows that belong to no role.
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("perm_role_detail") + " where role_id = 'nope'"),
              "0");
    EXPECT_EQ(Post(PermRoleState, R"({"id":"nope","state":1})").errmsg(), "角色信息不存在");
    // Deleting an unknown role succeeds, unlike setting it or changing its state, so a repeated
    // delete does no harm.
    EXPECT_EQ(Post(PermRoleDel, R"({"id":"nope"})").body, R"({"errcode":0})");

    // The editor's tree: every node of app_type 1 with the rules it offers and whether the role holds them.
    const auto tree = Post(PermRoleGet, R"({"id":" )" + id + R"( "})");
    ASSERT_EQ(tree.errcode(), 0) << tree.body;
    EXPECT_EQ(tree.data().at("name").as_string(), "店长");
    const auto& detail = tree.data().at("detail").as_array();
    ASSERT_EQ(detail.size(), 4u);
    // The path is the node's parent_path, a dot and its own id: "0.g1" and "a_role".
    EXPECT_EQ(detail[1].at("tree_path").as_string(), "0.g1.a_role");
    std::string role_rules;
    // Writes each rule as its id followed by + if the role holds it or - if it is merely offered,
    // so one string checks both order and values.
    for (const auto& rule : detail[1].at("rules").as_array())
        role_rules += std::string(rule.at("rule_id").as_string()) + (rule.at("value").as_bool() ? "+" : "-");
    EXPECT_EQ(role_rules, "get+add-");  // in the catalogue's order
    EXPECT_EQ(zucommon::util::ToJson(detail[0].at("rules")), "[]");
    // Without an id the reply is the starting form for a new role: state preset to 1 and no name
    // key.
    const auto blank = Post(PermRoleGet, "{}");
    EXPECT_EQ(blank.data().at("state").as_int64(), 1);
    EXPECT_FALSE(blank.data().as_object().contains("name"));

    // CLERK takes the role: the rule queries and the shared check grant the same rules.
    Db().Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('CLERK', ?)", id);
    LogIn("CLERK");
    // The shared check takes the permission id "shop", while the handlers take the app id "a_shop"
    // and reach the permission through the node's perm_id.
    EXPECT_TRUE(services::HasPermission(Db(), "CLERK", "shop", "add").granted);
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"a_shop"})")), R"({"add":true,"get":true})");
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"a_open"})")), R"({"ignore":true})");
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"none"})")), "应用不存在");
    // In the second row none of the apps asked for names a permission, and every id comes back
    // granted, even the unknown one. Once a_role and a_shop are in the list, the unknown id drops
    // out while a_open stays. a_role is missing from the third reply because the role holds only
    // get on perm_role.
    const struct {
        const char* body;
        const char* reply;
    } nodes[] = {
        {R"({"app_ids":[],"rule_id":"get"})", "{}"},
        {R"({"app_ids":["a_open","none"],"rule_id":"add"})", R"({"a_open":true,"none":true})"},
        {R"({"app_ids":["a_open","a_role","a_shop","none"],"rule_id":"add"})",
         R"({"a_open":true,"a_shop":true})"},
        {R"({"app_ids":["a_role","a_shop"],"rule_id":"get"})", R"({"a_role":true,"a_shop":true})"},
    };
    // The keys in any order.
    for (const auto& c : nodes) {
        const auto a = Post(AppsUserPermRuleGet, c.body);
        ASSERT_EQ(a.errcode(), 0) << a.body;
        EXPECT_EQ(a.data(), boost::json::parse(c.reply)) << c.body;
    }

    // A disabled role grants nothing.
    LogIn("BOSS");
    ASSERT_EQ(Post(PermRoleState, R"({"id":")" + id + R"(","state":0})").errcode(), 0);
    // A new login is needed, since disabling the only role of a user who is no administrator ends
    // that user's sessions.
    LogIn("CLERK");
    EXPECT_FALSE(services::HasPermission(Db(), "CLERK", "shop", "add").granted);
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"a_shop"})")), "{}");
    EXPECT_EQ(Json(Post(AppsUserPermRuleGet, R"({"app_ids":["a_shop"],"rule_id":"get"})")), "{}");

    LogIn("BOSS");
    // An administrator gets a single flag instead of a rule list, and the batch query grants every
    // id asked for, even "x", which is no node.
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"a_shop"})")), R"({"isadmin":true})");
    EXPECT_EQ(Json(Post(AppsUserPermRuleGet, R"({"app_ids":["a_shop","x"],"rule_id":"get"})")),
              R"({"a_shop":true,"x":true})");
    // A disabled operator's session is refused by the gate before the rules are asked.
    LogIn("IDLE");
    // The same refusal comes back for a_open, which needs no right, and for an empty list, where
    // no rule could be looked up.
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"a_shop"})")), "登录信息不存在，请刷新重新登录");
    EXPECT_EQ(Json(Post(AppUserPermGet, R"({"app_id":"a_open"})")), "登录信息不存在，请刷新重新登录");
    EXPECT_EQ(Json(Post(AppsUserPermRuleGet, R"({"app_ids":[],"rule_id":"get"})")),
              "登录信息不存在，请刷新重新登录");

    LogIn("BOSS");
    EXPECT_EQ(Post(PermRoleDel, R"({"id":")" + id + R"("})").body, R"({"errcode":0})");
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("perm_role_detail") + " where role_id = ?", id),
              "0");
}

// With rights kept across requests, a change of roles or users through the server is seen by the
// next request; a change made elsewhere only once the kept rights are over their time.
TEST_F(PermRoleTsql, KeptRightsFollowTheServersWritesOfRolesAndUsers) {
    // An hour is far longer than the test runs, so kept rights cannot expire by chance. The
    // destructor resets the time even if an assertion leaves the test early; otherwise later tests
    // would read stale rights.
    struct Keeping {
        Keeping() { services::KeepRightsFor(std::chrono::hours(1)); }
        ~Keeping() { services::KeepRightsFor(std::chrono::milliseconds(0)); }
    } keeping;
    Db().Exec("insert into " + App("perm_role") + " (id, name, state) values ('r1', 'clerks', 1)");
    Db().Exec("insert into " + App("perm_role_detail") +
              " (role_id, perm_id, rule_id) values ('r1', 'perm_role', 'get')");
    Db().Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('CLERK', 'r1')");
    // Not const, because clerk_adds captures it by reference and must use the new session after
    // each fresh login. The session of BOSS serves the whole test.
    std::string clerk = LogIn("CLERK");
    const std::string boss = LogIn("BOSS");
    int added = 0;
    // The counter gives every attempt a new name (n1, n2 and so on), counting refused ones too, so
    // a refusal can never be about a duplicate name.
    const auto clerk_adds = [&] {
        return Post(PermRoleAdd, R"({"fields":[],"data":{"name":"n)" + std::to_string(++added) + R"("}})",
                    clerk);
    };
    // The assertion returns only from this lambda: a failed write is recorded, but the test goes
    // on.
    const auto boss_writes = [&](ReplyFunc handler, const std::string& body) {
        const auto a = Post(handler, body, boss);
        ASSERT_EQ(a.errcode(), 0) << body << ": " << a.body;
    };

    // Besides checking the refusal, this request loads the clerk's rights into memory, which the
    // next step relies on.
    EXPECT_EQ(clerk_adds().errmsg(), "没有新增权限");
    // Granted elsewhere: the kept rights still refuse.
    Db().Exec("insert into " + App("perm_role_detail") +
              " (role_id, perm_id, rule_id) values ('r1', 'perm_role', 'add')");
    EXPECT_EQ(clerk_adds().errmsg(), "没有新增权限");

    // The table already holds get and add after the direct insert, so this set grants nothing new
    // there. The next add succeeds because a write through the server drops the kept rights.
    boss_writes(
        PermRoleSet,
        R"({"id":"r1","fields":["rules_object"],"data":{"rules_object":{"perm_role":["get","add"]}}})");
    EXPECT_EQ(clerk_adds().errcode(), 0);
    // Disabling the clerk's only role ends the clerk's session; a new one holds no right.
    boss_writes(PermRoleState, R"({"id":"r1","state":0})");
    EXPECT_EQ(clerk_adds().errmsg(), "登录信息不存在，请刷新重新登录");
    clerk = LogIn("CLERK");
    EXPECT_EQ(clerk_adds().errmsg(), "没有新增权限");
    boss_writes(PermRoleState, R"({"id":"r1","state":1})");
    // The session opened while the role was off gains the right without another login.
    EXPECT_EQ(clerk_adds().errcode(), 0);
    boss_writes(UserState, R"({"id":"CLERK","state":0})");
    EXPECT_EQ(clerk_adds().errmsg(), "登录信息不存在，请刷新重新登录");
    boss_writes(UserState, R"({"id":"CLERK","state":1})");
    clerk = LogIn("CLERK");
    EXPECT_EQ(clerk_adds().errcode(), 0);
    boss_writes(PermRoleSet,
                R"({"id":"r1","fields":["rules_object"],"data":{"rules_object":{"perm_role":["get"]}}})");
    EXPECT_EQ(clerk_adds().errmsg(), "没有新增权限");
    // Gives add back before the delete, so the refusals that follow come from the lost role and
    // not from the set before it.
    boss_writes(PermRoleSet,
                R"({"id":"r1","fields":["rules_object"],"data":{"rules_object":{"perm_role":["add"]}}})");
    boss_writes(PermRoleDel, R"({"id":"r1"})");
    EXPECT_EQ(clerk_adds().errmsg(), "登录信息不存在，请刷新重新登录");
    clerk = LogIn("CLERK");
    EXPECT_EQ(clerk_adds().errmsg(), "没有新增权限");

    // Past their time the kept rights are read again.
    services::KeepRightsFor(std::chrono::milliseconds(1));
    EXPECT_EQ(clerk_adds().errmsg(), "没有新增权限");
    // Sleeps past the one millisecond, so whatever the last request kept has expired. The inserts
    // below bypass the server, which leaves expiry as the only way the new grant can be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Db().Exec("insert into " + App("perm_role") + " (id, name, state) values ('r2', 'again', 1)");
    Db().Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('CLERK', 'r2')");
    Db().Exec("insert into " + App("perm_role_detail") +
              " (role_id, perm_id, rule_id) values ('r2', 'perm_role', 'add')");
    EXPECT_EQ(clerk_adds().errcode(), 0);
}

// A user disabled, deleted, renamed or left without an enabled role through the server loses
// every session at once: the next write of an old session is refused as a session that is gone
// and writes nothing. A user shut out or removed in the ERP's own table is refused the same way
// at its next request, even while its rights are kept; an administrator who loses its roles keeps
// its sessions.
TEST_F(PermRoleTsql, SessionsEndWithTheirUser) {
    struct Keeping {
        Keeping() { services::KeepRightsFor(std::chrono::hours(1)); }
        ~Keeping() { services::KeepRightsFor(std::chrono::milliseconds(0)); }
    } keeping;
    const std::string boss = LogIn("BOSS");
    const auto roles = [] {
        return Db().QueryScalar("select count(*) from " + App("perm_role")).value_or("?");
    };
    // Asks the session store directly, without a handler, so it can tell an ended session from one
    // that is merely refused; an empty user id means the session is gone.
    const auto alive = [](const std::string& sid) {
        return !httputil::DefaultSessionStore()
                    .GetSessionUserID(httputil::kSessionCookie, sid)
                    .user_id.empty();
    };
    // Each row uses either boss_write with body or erp, and leaves the others null.
    const struct {
        const char* name;
        ReplyFunc boss_write;  // null: `erp` changes the ERP table instead
        const char* body;
        const char* erp;
    } cases[] = {
        {"user.state", UserState, R"({"id":"CLERK","state":0})", nullptr},
        {"user.set state", UserSet, R"({"id":"CLERK","fields":["state"],"data":{"state":0}})", nullptr},
        {"user.set roles", UserSet, R"({"id":"CLERK","fields":["role_ids"],"data":{"role_ids":[]}})",
         nullptr},
        {"user.set code", UserSet, R"({"id":"CLERK","fields":["code"],"data":{"code":"CLERK2"}})", nullptr},
        {"user.del", UserDel, R"({"id":"CLERK"})", nullptr},
        {"perm_role.state", PermRoleState, R"({"id":"r1","state":0})", nullptr},
        {"perm_role.del", PermRoleDel, R"({"id":"r1"})", nullptr},
        {"ERP shut out", nullptr, nullptr, "update dbo.[Right] set ShutOut = 1 where UserNo = 'CLERK'"},
        {"ERP removed", nullptr, nullptr, "delete from dbo.[Right] where UserNo = 'CLERK'"},
    };
    for (const auto& c : cases) {
        EmptyTables({}, {"ztuser_role", "perm_role_detail", "perm_role"});
        // The prefix match also removes CLERK2, which the rename case leaves behind. BOSS is
        // untouched, so its one session lasts through all cases.
        Db().Exec("delete from dbo.[Right] where UserNo like 'CLERK%'");
        Db().Exec("delete from " + App("ztuser") + " where id like 'CLERK%'");
        Db().Exec("insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('CLERK', 'Clerk', 0)");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('CLERK', 0)");
        Db().Exec("insert into " + App("perm_role") + " (id, name, state) values ('r1', 'clerks', 1)");
        Db().Exec("insert into " + App("perm_role_detail") +
                  " (role_id, perm_id, rule_id) values ('r1', 'perm_role', 'add')");
        // BOSS gets r1 as well, so the two perm_role cases take the administrator's only role too,
        // and the last check of the loop shows that its session survives.
        Db().Exec("insert into " + App("ztuser_role") +
                  " (user_id, role_id) values ('CLERK', 'r1'), ('BOSS', 'r1')");
        // Two sessions of one user, because a change must end all of them and not just the one
        // used last.
        const std::string phone = LogIn("CLERK");
        const std::string desk = LogIn("CLERK");
        // Both sessions work, and their rights are now kept.
        ASSERT_EQ(Post(PermRoleAdd, R"({"fields":[],"data":{"name":"first"}})", desk).errcode(), 0) << c.name;
        if (c.boss_write != nullptr) {
            const auto a = Post(c.boss_write, c.body, boss);
            ASSERT_EQ(a.errcode(), 0) << c.name << ": " << a.body;
        } else {
            Db().Exec(c.erp);
        }
        // Counted after the change, since the number depends on the case: normally r1 and "first"
        // make 2, but after perm_role.del only 1 is left.
        const std::string before = roles();
        // "second" is a free name, so only the session can be the cause of a refusal. The whole
        // body is compared, which pins the code and the null extra as well as the text.
        for (const std::string& sid : {phone, desk})
            EXPECT_EQ(Post(PermRoleAdd, R"({"fields":[],"data":{"name":"second"}})", sid).body,
                      R"({"errcode":500,"errmsg":"登录信息不存在，请刷新重新登录","extra":null})")
                << c.name;
        EXPECT_EQ(roles(), before) << c.name;
        // Ended in the store too, where the write went through the server.
        if (c.boss_write != nullptr) {
            EXPECT_FALSE(alive(phone)) << c.name;
            EXPECT_FALSE(alive(desk)) << c.name;
        }
        EXPECT_TRUE(alive(boss)) << c.name;
    }
}

TEST_F(PermRoleTsql, TheRoleListFiltersAndPages) {
    Db().Exec("insert into " + App("perm_role") +
              " (id, name, state, created_at) values "
              "('r1', 'alpha', 1, '2026-03-01'), ('r2', 'beta', 0, '2026-03-02'), ('r3', 'gamma', 1, "
              "'2026-03-03')");
    // CLERK holds no role here, so these requests also show that listing needs no right.
    LogIn("CLERK");
    // State 5 is neither on nor off and is ignored rather than matching nothing. The keyword "a"
    // fits all three names and "m" only gamma, so the filters must hold together. A range that
    // begins and ends on the same day still finds that day's row.
    const struct {
        const char* filter;
        const char* names;
    } cases[] = {
        {"{}", "alpha,beta,gamma"},
        {R"({"state":0})", "beta"},
        {R"({"state":5})", "alpha,beta,gamma"},
        {R"({"keywords":"a","name":"m"})", "gamma"},
        {R"({"created_begin":"2026-03-02","created_end":"2026-03-02"})", "beta"},
    };
    for (const auto& c : cases) {
        const auto a = Post(PermRoleList, std::string(R"({"filter":)") + c.filter + "}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        std::string names;
        // Names are joined as they arrive, so the comparison checks the order of the rows too.
        for (const auto& row : a.data().as_array())
            names += (names.empty() ? "" : ",") + std::string(row.at("name").as_string());
        EXPECT_EQ(names, c.names) << c.filter;
    }
    // The first page returns a tag for its result, and the next request pages by that tag. Offset
    // 2 of three rows leaves one, r3.
    const auto first = Post(PermRoleList, R"({"limit":2})");
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto second = Post(PermRoleList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    ASSERT_EQ(second.data().as_array().size(), 1u);
    // The key is char(32).
    EXPECT_EQ(std::string(second.data().as_array()[0].at("id").as_string()).substr(0, 3), "r3 ");
    // A later page does not repeat the column description.
    EXPECT_TRUE(second.extra().at("columns").is_null());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

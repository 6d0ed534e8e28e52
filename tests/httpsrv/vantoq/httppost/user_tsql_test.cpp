// Staff users on the T-SQL engine: the installed user list with its filters, page columns and a
// second page; the views of roles and shops; /user.get by code and by id.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/post_user.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

class UserTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"[Right]", "Customer"}, {"ztuser_role", "perm_role", "shop_user", "ztuser", "app_tree"});
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, MobileTel, ShutOut) values "
            "('U1', 'Ann', '139', 0), ('U2', 'Bob', '138', 1), ('U3 ', 'Cid', null, null)");
        Db().Exec("insert into " + App("ztuser") +
                  " (id, email, isadmin, add_bill_page_id, created_at) values ('U1', 'ann@x', 0, 'p_sale', "
                  "'2026-03-01 10:00:00'), ('U3 ', null, 1, 'p_plain', '2026-02-01 10:00:00')");
        Db().Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', N'销售\"&<员', 1)");
        Db().Exec("insert into " + App("ztuser_role") +
                  " (user_id, role_id) values ('U1', 'R1'), ('U1', 'GONE'), "
                  "('U2', 'GONE')");
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev) values ('C1', N'一店全称', "
            "N'一店')");
        Db().Exec("insert into " + App("shop_user") + " (shop_id, user_id, position) values ('C1', 'U1', 1)");
        Db().Exec(
            "insert into " + App("app_tree") +
            " (id, name, perm_id, parent_path, app_page_name, add_bill_page_id) values "
            "('a1', N'批发开单', '', '/', 'p_sale', 'p_sale_add'), ('a2', N'普通', '', '/', 'p_plain', '')");
        LogIn("U1");
    }
    static std::string Codes(const Answer& a) {
        if (a.errcode() != 0) return a.body;
        std::string out;
        for (const auto& row : a.data().as_array())
            out += (out.empty() ? "" : ",") + std::string(row.at("code").as_string());
        return out;
    }
};

TEST_F(UserTsql, ListFiltersPagesAndRoles) {
    const struct {
        const char* filter;
        const char* codes;
    } cases[] = {
        {"{}", "U1,U2,U3"},
        {R"({"state":0})", "U2"},
        {R"({"state":2})", "U1,U2,U3"},
        {R"({"keywords":"ann"})", "U1"},
        {R"({"mobile":"13"})", "U1,U2"},
        {R"({"role_id":"R1"})", "U1"},
        {R"({"created_begin":"2026-02-15"})", "U1"},
        {R"({"created_end":"2026-02-15"})", "U3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(Post(UserList, std::string(R"({"filter":)") + c.filter + "}")), c.codes) << c.filter;

    const auto first = Post(UserList, R"({"limit":2,"orderby":[{"field":"code","order":-1}]})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(Codes(first), "U1,U2");
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 3);
    const auto& u1 = first.data().as_array()[0].as_object();
    // The roles are a text holding a JSON array of the roles that exist.
    EXPECT_EQ(u1.at("roles").as_string(), R"([{"id":"R1","name":"销售\"&<员"}])");
    EXPECT_TRUE(first.data().as_array()[1].at("roles").is_null());
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto second = Post(UserList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(Codes(second), "U3");
    EXPECT_EQ(second.data().as_array()[0].at("rptid").as_int64(), 3);
    EXPECT_TRUE(second.extra().at("columns").is_null());
    EXPECT_FALSE(second.extra().contains("rptcount"));

    const auto some = Post(UserList, R"({"outfields":["code","roles"],"limit":-1})");
    ASSERT_EQ(some.errcode(), 0) << some.body;
    EXPECT_EQ(zucommon::util::ToJson(some.data().as_array()[2]),
              R"({"code":"U3","ordidx":3,"roles":null,"rptid":3})");
    EXPECT_EQ(zucommon::util::ToJson(some.extra().at("columns")), R"([{"title":"员工编号","field":"code"}])");
    EXPECT_EQ(Post(UserList, R"({"outfields":["password"]})").errmsg(), "无效的输出字段: password");

    const auto shops = Db().Query("select user_id, shops from " + App("v_user_shops"));
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].Text("shops"), R"([{"id":"C1","name":"一店全称"}])");
}

TEST_F(UserTsql, GetByCodeOrId) {
    const auto by_code = Post(UserGet, R"({"code":"U3","id":"U1"})");
    ASSERT_EQ(by_code.errcode(), 0) << by_code.body;
    const auto& u3 = by_code.data().as_object();
    EXPECT_EQ(u3.at("id").as_string(), "U3 ");
    EXPECT_EQ(u3.at("bind_salesman_id"), u3.at("id"));
    EXPECT_EQ(u3.at("add_bill_page_name").as_string(), "普通");
    EXPECT_EQ(u3.at("dest_add_bill_page_id").as_string(), "p_plain");
    EXPECT_EQ(zucommon::util::ToJson(u3.at("roles")), "[]");
    EXPECT_EQ(zucommon::util::ToJson(u3.at("shops")), "[]");

    const auto by_id = Post(UserGet, R"({"id":"  U1 "})");
    ASSERT_EQ(by_id.errcode(), 0) << by_id.body;
    const auto& u1 = by_id.data().as_object();
    EXPECT_EQ(u1.at("dest_add_bill_page_id").as_string(), "p_sale_add");
    EXPECT_EQ(u1.at("state").as_int64(), 1);
    ASSERT_EQ(u1.at("roles").as_array().size(), 1u);
    EXPECT_EQ(u1.at("roles").as_array()[0].at("name").as_string(), "销售\"&<员");
    EXPECT_EQ(zucommon::util::ToJson(u1.at("shops")), R"([{"id":"C1","name":"一店全称"}])");
    Configure([](common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    EXPECT_EQ(zucommon::util::ToJson(Post(UserGet, R"({"id":"U1"})").data().at("shops")),
              R"([{"id":"C1","name":"一店"}])");

    EXPECT_EQ(Post(UserGet, R"({"id":"NOBODY"})").errmsg(), "员工信息不存在");
    const auto u2 = Post(UserGet, R"({"id":"U2"})");
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_TRUE(u2.data().at("email").is_null());
    EXPECT_EQ(u2.data().at("state").as_int64(), 0);
    EXPECT_EQ(u2.data().at("dest_add_bill_page_id").as_string(), "");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

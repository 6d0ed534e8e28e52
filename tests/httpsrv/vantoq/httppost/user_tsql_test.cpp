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

// Staff rows that differ in state, mobile, creation date, roles and stored padding, so that a
// filter or fallback that goes wrong changes the codes a test sees. Each test posts as U1 to the
// handlers and reads the JSON reply.
class UserTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the seeding would run on with no usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"[Right]", "Customer"}, {"ztuser_role", "perm_role", "shop_user", "ztuser", "app_tree"});
        // ShutOut is the reverse of the state in the replies: U1 with 0 reads as state 1, U2 with
        // 1 as state 0. The trailing blank in 'U3 ' is deliberate: the lookups must find it by U3.
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, MobileTel, ShutOut) values "
            "('U1', 'Ann', '139', 0), ('U2', 'Bob', '138', 1), ('U3 ', 'Cid', null, null)");
        // U2 gets no row here, which makes it the case of a user known to dbo.[Right] alone. The
        // two creation times lie on either side of 2026-02-15, the day the date filters use.
        Db().Exec("insert into " + App("ztuser") +
                  " (id, email, isadmin, add_bill_page_id, created_at) values ('U1', 'ann@x', 0, 'p_sale', "
                  "'2026-03-01 10:00:00'), ('U3 ', null, 1, 'p_plain', '2026-02-01 10:00:00')");
        // The quote, ampersand, angle bracket and backslash are characters that JSON or XML text
        // building must escape or give back unchanged.
        Db().Exec("insert into " + App("perm_role") +
                  " (id, name, state) values ('R1', N'销售\"&<员', 1), ('R2', N'采购\\员', 1)");
        // R2 goes in before R1, so an answer in id order cannot come from the insertion order.
        // GONE has no row in perm_role; U2 holds nothing else and so has no existing role.
        Db().Exec("insert into " + App("ztuser_role") +
                  " (user_id, role_id) values ('U1', 'R2'), ('U1', 'R1'), ('U1', 'GONE'), "
                  "('U2', 'GONE')");
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, abbrev) values ('C1', N'一店全称', "
            "N'一店')");
        Db().Exec("insert into " + App("shop_user") + " (shop_id, user_id, position) values ('C1', 'U1', 1)");
        // The two pages cover both outcomes of dest_add_bill_page_id: p_sale leads to another
        // page, while p_plain has an empty one and leads to itself.
        Db().Exec(
            "insert into " + App("app_tree") +
            " (id, name, perm_id, parent_path, app_page_name, add_bill_page_id) values "
            "('a1', N'批发开单', '', '/', 'p_sale', 'p_sale_add'), ('a2', N'普通', '', '/', 'p_plain', '')");
        LogIn("U1");
    }
    // Joins the codes in reply order, such as U1,U2. A failed reply gives its whole body instead,
    // so the comparison prints the error rather than throwing on missing data.
    static std::string Codes(const Answer& a) {
        if (a.errcode() != 0) return a.body;
        std::string out;
        for (const auto& row : a.data().as_array())
            out += (out.empty() ? "" : ",") + std::string(row.at("code").as_string());
        return out;
    }
};

// The first request creates the stored result and its tag, and the second reads on by that tag.
// The shop row added near the end comes after the list checks, so it does not affect them.
TEST_F(UserTsql, ListFiltersPagesAndRoles) {
    // State 2 filters nothing out. Mobile 13 matches 139 and 138 but not U3's null. U2 has no
    // creation time, so it falls out of both date filters and leaves U1 after the middle of
    // February and U3 before it.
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

    // Descending order is asked for, yet the expected page is still U1,U2, which leaves U3 for the
    // second page.
    const auto first = Post(UserList, R"({"limit":2,"orderby":[{"field":"code","order":-1}]})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(Codes(first), "U1,U2");
    // The count covers the whole result, 3 users, not the 2 rows of this page.
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 3);
    const auto& u1 = first.data().as_array()[0].as_object();
    // The roles are a text holding a JSON array of the roles that exist, every one of them, in id
    // order, with quotes and backslashes escaped.
    EXPECT_EQ(u1.at("roles").as_string(), R"([{"id":"R1","name":"销售\"&<员"},{"id":"R2","name":"采购\u005c员"}])");
    // U2's one role does not exist, so the list gives null here, where /user.get gives an empty
    // array for a user without roles.
    EXPECT_TRUE(first.data().as_array()[1].at("roles").is_null());
    const std::string tag(first.extra().at("rpttag").as_string());
    // A further page sends the tag with offset and limit, and no filter or order.
    const auto second = Post(UserList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(Codes(second), "U3");
    // Row numbers run on across pages: the first row at offset 2 has rptid 3.
    EXPECT_EQ(second.data().as_array()[0].at("rptid").as_int64(), 3);
    // Headings and count come with the first page. Later the columns key is still there but null,
    // while rptcount is absent.
    EXPECT_TRUE(second.extra().at("columns").is_null());
    EXPECT_FALSE(second.extra().contains("rptcount"));

    // A limit of -1 lifts the page size, so index 2, the third user, is present in one reply.
    const auto some = Post(UserList, R"({"outfields":["code","roles"],"limit":-1})");
    ASSERT_EQ(some.errcode(), 0) << some.body;
    // The row holds the asked fields plus rptid and ordidx, which come without being asked for. U3
    // has no roles, so the field is present as null.
    EXPECT_EQ(zucommon::util::ToJson(some.data().as_array()[2]),
              R"({"code":"U3","ordidx":3,"roles":null,"rptid":3})");
    // The roles were asked for and are in the rows, but have no heading among the columns.
    EXPECT_EQ(zucommon::util::ToJson(some.extra().at("columns")), R"([{"title":"员工编号","field":"code"}])");
    // A column the list does not have is left out, never read.
    const auto secret = Post(UserList, R"({"outfields":["code","password"],"limit":1})");
    ASSERT_EQ(secret.errcode(), 0) << secret.body;
    EXPECT_FALSE(secret.data().as_array()[0].as_object().contains("password"));

    // C0 is added after C1 and must still come first, which shows that the view sorts by shop id.
    // Its backslash checks the escaping in this view as well.
    Db().Exec("insert into dbo.Customer (Customer_ID, Customer_Na, abbrev) values ('C0', N'零\\店', N'零')");
    Db().Exec("insert into " + App("shop_user") + " (shop_id, user_id, position) values ('C0', 'U1', 0)");
    const auto shops = Db().Query("select user_id, shops from " + App("v_user_shops"));
    // One row for U1 although it now has two shops, and no row for users without a shop.
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].Text("shops"), R"([{"id":"C0","name":"零\u005c店"},{"id":"C1","name":"一店全称"}])");
}

TEST_F(UserTsql, GetByCodeOrId) {
    // When both are sent, code wins over id: the answer is U3, not U1. The code without a blank
    // finds the stored 'U3 '.
    const auto by_code = Post(UserGet, R"({"code":"U3","id":"U1"})");
    ASSERT_EQ(by_code.errcode(), 0) << by_code.body;
    const auto& u3 = by_code.data().as_object();
    // The id comes back as stored, blank included, and bind_salesman_id repeats it exactly.
    EXPECT_EQ(u3.at("id").as_string(), "U3 ");
    EXPECT_EQ(u3.at("bind_salesman_id"), u3.at("id"));
    EXPECT_EQ(u3.at("add_bill_page_name").as_string(), "普通");
    // Page a2 has an empty add_bill_page_id, so the user's own page p_plain is the destination.
    EXPECT_EQ(u3.at("dest_add_bill_page_id").as_string(), "p_plain");
    EXPECT_EQ(zucommon::util::ToJson(u3.at("roles")), "[]");
    EXPECT_EQ(zucommon::util::ToJson(u3.at("shops")), "[]");

    // SQL Server ignores trailing blanks when it compares strings but not leading ones, so this id
    // is found only if it is trimmed first.
    const auto by_id = Post(UserGet, R"({"id":"  U1 "})");
    ASSERT_EQ(by_id.errcode(), 0) << by_id.body;
    const auto& u1 = by_id.data().as_object();
    // U1's page p_sale is matched to a1, whose add_bill_page_id gives p_sale_add.
    EXPECT_EQ(u1.at("dest_add_bill_page_id").as_string(), "p_sale_add");
    EXPECT_EQ(u1.at("state").as_int64(), 1);
    // U1 has three role rows, and GONE is dropped, which leaves two.
    ASSERT_EQ(u1.at("roles").as_array().size(), 2u);
    std::vector<std::string> role_names;
    for (const auto& role : u1.at("roles").as_array()) role_names.emplace_back(role.at("name").as_string());
    // Here the roles are a real JSON array, so the names compare unescaped. Their order is left
    // open, unlike in the list.
    EXPECT_THAT(role_names, testing::UnorderedElementsAre("销售\"&<员", "采购\\员"));
    EXPECT_EQ(zucommon::util::ToJson(u1.at("shops")), R"([{"id":"C1","name":"一店全称"}])");
    // With the switch on, the same shop shows its abbrev instead of its full name.
    Configure([](common::config::Config& c) { c.custom.customer_abbrev_as_name = true; });
    EXPECT_EQ(zucommon::util::ToJson(Post(UserGet, R"({"id":"U1"})").data().at("shops")),
              R"([{"id":"C1","name":"一店"}])");

    EXPECT_EQ(Post(UserGet, R"({"id":"NOBODY"})").errmsg(), "员工信息不存在");
    // U2 has no ztuser row and is still found: state comes from ShutOut, email is null and the
    // destination page is an empty string, not null.
    const auto u2 = Post(UserGet, R"({"id":"U2"})");
    ASSERT_EQ(u2.errcode(), 0) << u2.body;
    EXPECT_TRUE(u2.data().at("email").is_null());
    EXPECT_EQ(u2.data().at("state").as_int64(), 0);
    EXPECT_EQ(u2.data().at("dest_add_bill_page_id").as_string(), "");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

namespace httpsrv::vantoq::httppost {
namespace {

// One administrator and one plain user, so that a test can switch the caller with LogIn and
// compare what each may do. Results are read back from the tables, since the replies carry little
// more than an id.
class UserMaintenanceTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        EmptyTables({"[Right]", "RightCust", "RightWare", "rightsupply", "RightBrand"},
                    {"ztuser_role", "perm_role", "shop_user", "home_app", "ztuser"});
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('BOSS', 'Boss', 0), "
            "('CLERK', 'Clerk', 0)");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1), ('CLERK', 0)");
        Db().Exec("insert into " + App("perm_role") +
                  " (id, name, state) values ('R1', 'r1', 1), ('R2', 'r2', 1)");
        // These two switches make an add write a customer row and a brand row. Nothing is switched
        // on for warehouses and suppliers, so their counts stay 0.
        Configure([](common::config::Config& c) {
            c.custom.add_all_customer_perm_when_add_user = true;
            c.custom.add_all_brand_perm_when_add_user = true;
        });
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("NULL"); }
    // One count for each table, run together in the order below: 2001001 reads as 2 roles, no
    // shop, no home app, 1 customer row, no warehouse, no supplier, 1 brand row. The digits can be
    // told apart only while every count is below 10.
    static std::string TiedRows(const std::string& user) {
        std::string out;
        for (const std::string table :
             {App("ztuser_role"), App("shop_user"), App("home_app"), std::string("dbo.RightCust"),
              std::string("dbo.RightWare"), std::string("dbo.rightsupply"), std::string("dbo.RightBrand")}) {
            // The dbo tables name the user in UserNo, the others in user_id. The prefix decides,
            // so a table added above must carry it when it belongs to dbo.
            const std::string column = table.starts_with("dbo.") ? "UserNo" : "user_id";
            out += Scalar("select count(*) from " + table + " where " + column + " = '" + user + "'");
        }
        return out;
    }
};

TEST_F(UserMaintenanceTsql, AddUpperCasesTheCodeAndWritesItsRows) {
    LogIn("CLERK");
    // An add with empty data succeeds and writes nothing, even for CLERK. With data present the
    // same caller is refused for want of the right.
    EXPECT_EQ(Post(UserAdd, R"({"fields":["gender"],"data":{}})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(UserAdd, R"({"fields":[],"data":{"code":"u9","name":"Nine"}})").errmsg(), "没有新增权限");

    LogIn("BOSS");
    // Code and name are both required and both unique. The code boss collides with BOSS, so case
    // does not make a code new.
    const struct {
        const char* data;
        const char* message;
    } refused[] = {
        {R"({"name":"Nine"})", "员工编号不能为空"},
        {R"({"code":"u9"})", "员工名称不能为空"},
        {R"({"code":"boss","name":"Nine"})", "员工编号已经存在"},
        {R"({"code":"u9","name":"Clerk"})", "员工名称已经存在"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Post(UserAdd, std::string(R"({"fields":[],"data":)") + c.data + "}").errmsg(), c.message)
            << c.data;
    // An empty fields list means that what data holds is taken. The lower-case code comes back as
    // U9, and that is the id to use from here on.
    const auto added = Post(
        UserAdd,
        R"({"fields":[],"data":{"code":"u9","name":"Nine","state":1,"max_login_count":0,"role_ids":["R1","R2"]}})");
    EXPECT_EQ(added.body, R"({"data":{"id":"U9"},"errcode":0})");
    // State 1 is stored as ShutOut 0. concat turns null into an empty string, so the isnull around
    // MobileTel is what proves that an empty text and not null was written.
    EXPECT_EQ(
        Scalar("select concat(ShutOut, '|', Password, '|', MobileTelType, '|', Rebate, '|', TranSet, '|', "
               "isnull(MobileTel, 'null')) from dbo.[Right] where UserNo = 'U9'"),
        "0||手机|1|0|");
    // The posted max_login_count of 0 is stored as 1 by an add, while a set keeps 0. The cuserid
    // is the caller, BOSS.
    EXPECT_EQ(
        Scalar(
            "select concat(max_login_count, '|', cast(isadmin as int), '|', position, '|', cuserid) from " +
            App("ztuser") + " where id = 'U9'"),
        "1|0|0|BOSS");
    // Roles 2, customers and brands "全部" by the switches, no warehouse or supplier rows.
    EXPECT_EQ(TiedRows("U9"), "2001001");
    EXPECT_EQ(Scalar("select Customer_ID from dbo.RightCust where UserNo = 'U9'"), "全部");
    // A disabled user when no state is taken.
    ASSERT_EQ(Post(UserAdd, R"({"fields":["code","name"],"data":{"code":"U8","name":"Eight"}})").errcode(),
              0);
    EXPECT_EQ(Scalar("select state from " + App("v_user") + " where id = 'U8'"), "0");
}

TEST_F(UserMaintenanceTsql, SetDelAndStateKeepTheirRules) {
    LogIn("BOSS");
    ASSERT_EQ(Post(UserAdd, R"({"fields":[],"data":{"code":"U9","name":"Nine","state":1,"role_ids":["R1"]}})")
                  .errcode(),
              0);
    // An add writes no shop or home app row. These two give U9 something in those tables, so the
    // change of code below has to move them too.
    Db().Exec("insert into " + App("shop_user") + " (shop_id, user_id, position) values ('C1', 'U9', 0)");
    Db().Exec("insert into " + App("home_app") + " (app_id, user_id) values ('a1', 'U9')");

    // Without the staff right only the caller's own custom UI may change.
    LogIn("CLERK");
    // The exception holds for the caller's own id, a non-empty custom_ui_id and no other field.
    // Each refused case breaks one of these conditions.
    const struct {
        const char* body;
        const char* message;  // empty: success
    } own[] = {
        {R"({"id":"CLERK","fields":["custom_ui_id"],"data":{"custom_ui_id":"ui2"}})", ""},
        {R"({"id":"CLERK","fields":[],"data":{"custom_ui_id":"ui3"}})", ""},
        {R"({"id":"CLERK","fields":["custom_ui_id"],"data":{"custom_ui_id":""}})", "没有修改权限"},
        {R"({"id":"CLERK","fields":["custom_ui_id","remark"],"data":{"custom_ui_id":"ui4","remark":"x"}})",
         "没有修改权限"},
        {R"({"id":"U9","fields":["custom_ui_id"],"data":{"custom_ui_id":"ui5"}})", "没有修改权限"},
    };
    for (const auto& c : own)
        EXPECT_EQ(Post(UserSet, c.body).errmsg(), c.message) << c.body;
    // The value of the last accepted case. The refused request with ui4 and a remark has not been
    // stored in part.
    EXPECT_EQ(Scalar("select custom_ui_id from " + App("ztuser") + " where id = 'CLERK'"), "ui3");
    // The answer is about deleting oneself, not about a missing right.
    EXPECT_EQ(Post(UserDel, R"({"id":"CLERK"})").errmsg(), "不能自己删除自己");

    LogIn("BOSS");
    EXPECT_EQ(Post(UserSet, R"({"id":"NOBODY","fields":[],"data":{"remark":"x"}})").errmsg(),
              "员工信息不存在");
    // The refused set must not leave a ztuser row behind for a user that does not exist.
    EXPECT_EQ(Scalar("select count(*) from " + App("ztuser") + " where id = 'NOBODY'"), "0");
    EXPECT_EQ(Post(UserSet, R"({"id":"U9","fields":["name"],"data":{"name":""}})").errmsg(),
              "员工姓名不能为空");
    EXPECT_EQ(Post(UserSet, R"({"id":"U9","fields":["code"],"data":{"code":"CLERK"}})").errmsg(),
              "员工编号已经存在");
    // Only what data holds: the roles and the flags stay.
    ASSERT_EQ(Post(UserSet, R"({"id":"U9","fields":[],"data":{"remark":"r","max_login_count":0}})").errcode(),
              0);
    EXPECT_EQ(
        Scalar("select concat(remark, '|', max_login_count) from " + App("ztuser") + " where id = 'U9'"),
        "r|0");
    // A new code takes the user's rows along.
    EXPECT_EQ(Post(UserSet, R"({"id":"U9","fields":["code"],"data":{"code":"U10"}})").body,
              R"({"data":{"id":"U10"},"errcode":0})");
    // U9 had one role, shop, home app, customer and brand row. All five now count under U10 as
    // 1111001 and none remain under the old code.
    EXPECT_EQ(TiedRows("U9"), "0000000");
    EXPECT_EQ(TiedRows("U10"), "1111001");
    EXPECT_EQ(Scalar("select remark from " + App("v_user") + " where id = 'U10'"), "r");

    // The demo user keeps its state and flag through a set and is not deleted; its state endpoint
    // disables it like any other user.
    Configure([](common::config::Config& c) {
        c.extra.is_demo = true;
        c.extra.demo_user_id = "U10";
    });
    // State 0 and isadmin true are dropped without an error while the remark in the same request
    // is stored, hence 1|0|d.
    ASSERT_EQ(
        Post(UserSet, R"({"id":"U10","fields":[],"data":{"state":0,"isadmin":true,"remark":"d"}})").errcode(),
        0);
    EXPECT_EQ(Scalar("select concat(state, '|', cast(isadmin as int), '|', remark) from " + App("v_user") +
                     " where id = 'U10'"),
              "1|0|d");
    EXPECT_EQ(Post(UserState, R"({"id":"U10","state":0})").body, R"({"errcode":0})");
    EXPECT_EQ(Scalar("select state from " + App("v_user") + " where id = 'U10'"), "0");
    // Enabled again, so that the disabling after demo mode ends has a state to change.
    ASSERT_EQ(Post(UserState, R"({"id":"U10","state":1})").errcode(), 0);
    EXPECT_EQ(Post(UserDel, R"({"id":"U10"})").errmsg(), "演示模式不允许删除演示员工信息");
    // An empty change puts the configuration back. Without it U10 would still be the demo user and
    // the delete below would be refused.
    Configure([](common::config::Config&) {});

    EXPECT_EQ(Post(UserState, R"({"id":"U10","state":0})").body, R"({"errcode":0})");
    EXPECT_EQ(Scalar("select state from " + App("v_user") + " where id = 'U10'"), "0");
    EXPECT_EQ(Post(UserState, R"({"id":"NOBODY","state":1})").errmsg(), "员工信息不存在");
    EXPECT_EQ(Post(UserDel, R"({"id":"U10"})").body, R"({"errcode":0})");
    EXPECT_EQ(TiedRows("U10"), "0000000");
    EXPECT_EQ(Scalar("select count(*) from " + App("ztuser") + " where id = 'U10'"), "0");
    // Deleting a user that is already gone succeeds, whereas a set or a state change on an unknown
    // id is an error.
    EXPECT_EQ(Post(UserDel, R"({"id":"U10"})").body, R"({"errcode":0})");
}

// A user a bill names stays while the bill does: the bills show their maker by name and give a user
// the bills it made, so a delete or a new code would pass them to the next user of the code. The
// user can still be disabled. What is the user's own goes with a delete or a new code, and the
// users it was the superior of lose it.
TEST_F(UserMaintenanceTsql, ABillNamingAUserKeepsItAndItsOwnRowsGoWithIt) {
    // Left-over rows naming U9 would cause refusals that the cases below do not intend.
    EmptyTables({"Delivery", "Payment", "UnPostApply", "RightCustEdit", "RightChannelGroup", "BillAttachment",
                 "PdStock"},
                {"user_output_field"});
    LogIn("BOSS");
    // The name is built from the code, U9 giving NU9, because an add refuses a name already in
    // use.
    const auto add = [](const char* code) {
        return Post(UserAdd, std::string(R"({"fields":[],"data":{"code":")") + code + R"(","name":"N)" +
                                 code + R"(","state":1}})")
            .errcode();
    };
    // Each row names U9 in a different table. The payment has BOSS as Operator, so its refusal can
    // come from PostUser alone.
    const struct {
        const char* row;  // a bill naming U9
        const char* clear;
    } bills[] = {
        {"insert into Delivery(DeliveryID, Operator) values ('DA1', 'U9')", "delete from Delivery"},
        {"insert into Payment(Payment_No, Operator, PostUser) values ('SK1', 'BOSS', 'U9')",
         "delete from Payment"},
        {"insert into UnPostApply(UnPostApplyID, UnPostApplyUser) values ('FA1', 'U9')",
         "delete from UnPostApply"},
        // An attachment's uploader (its list shows the name), a stock-take's last changer.
        {"insert into BillAttachment(BillType, BillID, FileName, CreateUser) values ('X', 'DA1', 'a.png', "
         "'U9')",
         "delete from BillAttachment"},
        {"insert into PdStock(PdStockID, [Type], Modi_Operator) values ('P1', 1, 'U9')",
         "delete from PdStock"},
    };
    ASSERT_EQ(add("U9"), 0);
    // One bill exists at a time, so each refusal is due to that row. Delete and change of code
    // must both be refused before it is cleared.
    for (const auto& b : bills) {
        Db().Exec(b.row);
        EXPECT_EQ(Post(UserDel, R"({"id":"U9"})").errmsg(), "员工已经被使用，不能被删除") << b.row;
        EXPECT_EQ(Post(UserSet, R"({"id":"U9","fields":["code"],"data":{"code":"U8"}})").errmsg(),
                  "员工已经被使用，不能修改员工编号")
            << b.row;
        Db().Exec(b.clear);
    }
    EXPECT_EQ(Post(UserState, R"({"id":"U9","state":0})").body, R"({"errcode":0})");

    // Nothing names it now: its own rows follow a new code and go with the delete.
    ASSERT_EQ(add("U7"), 0);
    Db().Exec("insert into dbo.RightCustEdit (UserNo, Customer_ID) values ('U9', 'C1')");
    Db().Exec("insert into dbo.RightChannelGroup (UserNo, GroupID) values ('U9', 'G1')");
    // U7 is there to have U9 as its superior: it must follow the new code and later lose the
    // reference without being deleted itself.
    Db().Exec("update " + App("ztuser") + " set superior_id = 'U9' where id = 'U7'");
    // Its list columns, a customer shared with it, and a customer it made (the stamp stays as written).
    Db().Exec("insert into " + App("user_output_field") +
              " (app_id, field, user_id) values ('customer', 'name', 'U9')");
    Db().Exec("insert into " + App("customer") + " (id, share_user_id, cuserid) values ('KU9', 'U9', 'U9')");
    // Five counts in a row, as in TiedRows: customer edit rights, channel groups, users with this
    // superior, list columns and customers shared with the user.
    const auto own = [](const std::string& user) {
        return Scalar("select concat((select count(*) from dbo.RightCustEdit where UserNo = '" + user +
                      "'), (select count(*) from dbo.RightChannelGroup where UserNo = '" + user +
                      "'), (select count(*) from " + App("ztuser") + " where superior_id = '" + user +
                      "'), (select count(*) from " + App("user_output_field") + " where user_id = '" + user +
                      "'), (select count(*) from " + App("customer") + " where share_user_id = '" + user +
                      "'))");
    };
    ASSERT_EQ(Post(UserSet, R"({"id":"U9","fields":["code"],"data":{"code":"U8"}})").errcode(), 0);
    EXPECT_EQ(own("U9"), "00000");
    EXPECT_EQ(own("U8"), "11111");
    EXPECT_EQ(Post(UserDel, R"({"id":"U8"})").body, R"({"errcode":0})");
    EXPECT_EQ(own("U8"), "00000");
    // The customer outlives the delete with its share cleared. The cuserid still reads U9, as
    // neither the new code nor the delete rewrites who made it.
    EXPECT_EQ(Scalar("select isnull(share_user_id, 'null') + ' ' + cuserid from " + App("customer") +
                     " where id = 'KU9'"),
              "null U9");
    EXPECT_EQ(Scalar("select isnull(superior_id, 'null') from " + App("ztuser") + " where id = 'U7'"),
              "null");
    // The next user of the code starts with nothing of the old one.
    ASSERT_EQ(add("U8"), 0);
    // No roles were posted, and the two ones are the customer and brand rows this add has just
    // written.
    EXPECT_EQ(TiedRows("U8"), "0001001");
    EXPECT_EQ(own("U8"), "00000");
    // The customer table is not among those emptied at the start, so the row is removed by hand.
    Db().Exec("delete from " + App("customer") + " where id = 'KU9'");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

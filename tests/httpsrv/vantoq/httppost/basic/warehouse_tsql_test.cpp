// Warehouses on the T-SQL engine: add, state, get, set, the picker's data rights and delete through
// the handlers, on the current ERP generation and on 635.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_list.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse_list.h"
#include "httpsrv/vantoq/httppost/basic/post_warehouse_v2.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

// Runs the warehouse and customer-picker handlers against a live T-SQL database. SetUp empties the
// tables these tests share and seeds three users and one company. A test then logs in as one of
// them, posts JSON, and checks the reply or reads the stored rows back with Cell. Codes reduces a
// list reply to its warehouse codes, so that paging, filters and data rights compare as plain
// lists. The background runner and the ERP version are set outside the fixture object, so TearDown
// has to put both back.
class WarehouseTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check the statements below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        // Tasks meant for the background run inline on the calling thread, so a check right after
        // a Post already sees what they did.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        // Right is a reserved word in T-SQL, hence the brackets. Tables not named here keep their
        // rows between tests: a test that writes to others, such as dbo.Customer or
        // vantoq.option_setting, clears them itself.
        for (const char* table : {"dbo.Warehouse", "dbo.Company", "dbo.RightWare", "dbo.Delivery",
                                  "dbo.[Right]", "vantoq.warehouse", "vantoq.ztuser", "vantoq.ztuser_role",
                                  "vantoq.perm_role", "vantoq.perm_role_detail"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张'), ('U2', "
            "N'李')");
        // The ids repeat the UserNo values above, so a login and its data rights meet on the same
        // user. Only BOSS is an admin, and the tests do their adds, changes and deletes as BOSS.
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('U1', 0), ('U2', 0)");
        Db().Exec("insert into dbo.Company (Company_ID, Company_Na) values ('C1', N'总公司')");
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        // Also covers a test that leaves by an exception while the version is still 635.
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }
    // A missing value becomes a marker text, so a failed comparison prints something readable and
    // nothing throws.
    static std::string Cell(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
    static std::vector<std::string> Codes(const Answer& a) {
        std::vector<std::string> out;
        // An error reply comes back as a single element holding the whole body, so a mismatch
        // shows the server's message.
        if (a.errcode() != 0) return {a.body};
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.as_object().at("code").as_string());
        return out;
    }
};

TEST_F(WarehouseTsql, TheInstallerRunsTwiceAndMakesTheSalesmanDictionaryOnce) {
    // The first Install must start without the table, and the guard lets this pass on a database
    // that never had it.
    Db().Exec("if object_id('dbo.DictSaleMan', 'U') is not null drop table dbo.DictSaleMan");
    ASSERT_EQ(Database().Install(), std::nullopt);
    // This row is the probe: a second Install that recreated the table would leave a count of 0,
    // not 1.
    Db().Exec("insert into dbo.DictSaleMan (SaleMan) values (N'王')");
    ASSERT_EQ(Database().Install(), std::nullopt);
    EXPECT_EQ(Cell("select count(*) from dbo.DictSaleman"), "1");
    EXPECT_NE(Cell("select object_id('vantoq.p_warehouse_list', 'P')"), "<null>");
}

TEST_F(WarehouseTsql, TheFirstGenerationListPagesFiltersAndKeepsToTheRightsInSelectMode) {
    LogIn("BOSS");
    // W3 is sent without a state, and the state 0 filter below finds it: an omitted state means
    // stopped.
    for (const char* w : {R"({"code":"W1","name":"甲仓","state":1,"contact":"张"})",
                          R"({"code":"W2","name":"乙仓","state":1})", R"({"code":"W3","name":"丙仓"})"})
        ASSERT_EQ(Post(WarehouseAdd, std::string(R"({"fields":[],"data":)") + w + "}").errcode(), 0) << w;
    Db().Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U2', 'W2')");

    const auto first = Post(WarehouseList, R"({"limit":2})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Codes(first), testing::ElementsAre("W1", "W2"));
    // The count covers the whole result of three rows, not the two on this page.
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 3);
    EXPECT_EQ(first.extra().at("fixedLeftColumns").as_int64(), 2);
    EXPECT_TRUE(first.extra().at("showSn").as_bool());
    EXPECT_EQ(first.extra().at("columns").as_array().size(), 8u);
    // The tag ties later pages to the report the first request made.
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto second = Post(WarehouseList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_THAT(Codes(second), testing::ElementsAre("W3"));
    // Row numbers run through the whole report, so the only row of the second page is 3, not 1.
    EXPECT_EQ(second.data().as_array()[0].as_object().at("rptid").as_int64(), 3);
    // Layout and total come with the first page only; a request that carries a tag gets rows
    // without them.
    for (const char* key : {"columns", "showSn", "fixedLeftColumns", "fixedLeftColumnsSm", "rptcount"})
        EXPECT_FALSE(second.extra().contains(key)) << key;

    // U2 has a right to W2 alone. Select mode narrows the list to it, except when the field picked
    // is the far side of a transfer: the receiving warehouse of a move-out or the sending
    // warehouse of a move-in. The keyword case matches W1 by its contact, as no name holds that
    // character.
    const struct {
        const char* user;
        const char* filter;
        std::vector<std::string> codes;
    } cases[] = {
        {"BOSS", R"({"state":0})", {"W3"}},
        {"BOSS", R"({"keywords":"张"})", {"W1"}},
        {"U2", R"({"_type_":"select"})", {"W2"}},
        {"U2",
         R"({"_type_":"select","_bill_type":"warehouse_moveout","_for":"in_warehouse_id"})",
         {"W1", "W2", "W3"}},
        {"U2",
         R"({"_type_":"select","_bill_type":"warehouse_movein","_for":"out_warehouse_id"})",
         {"W1", "W2", "W3"}},
        {"U2", R"({"_type_":"select","_bill_type":"warehouse_movein","_for":"in_warehouse_id"})", {"W2"}},
    };
    for (const auto& c : cases) {
        LogIn(c.user);
        EXPECT_EQ(Codes(Post(WarehouseList, std::string(R"({"filter":)") + c.filter + "}")), c.codes)
            << c.filter;
    }
    // An output id outside the column map never reaches the database: it is left out.
    const auto unknown = Post(WarehouseList, R"({"outfields":["code","Warehouse_Na"]})");
    ASSERT_EQ(unknown.errcode(), 0) << unknown.body;
    EXPECT_EQ(unknown.body.find("Warehouse_Na"), std::string::npos) << unknown.body;
}

// The steps build on each other: CK01 and CK02 are added, ERP1 is inserted directly, CK02 is
// renamed to ck03, and the picker and delete checks count on exactly those three.
TEST_F(WarehouseTsql, AddStateGetSetPickDel) {
    LogIn("BOSS");
    // The code is sent in lower case and comes back as CK01: add changes it to upper case, while
    // the rename further down keeps ck03 as sent.
    auto added = Post(WarehouseAdd, R"({"fields":[],"data":{"code":"ck01","name":"一仓","tel":"021",
                                        "company_id":"C1","mobile":"139","order_index":3}})");
    ASSERT_EQ(added.errcode(), 0) << added.body;
    EXPECT_EQ(added.data().at("id"), "CK01");
    // ShutOut is the reverse of an active state: with no state sent the warehouse is stored as
    // stopped, 1.
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Warehouse where Warehouse_No = 'CK01'"), "1");
    EXPECT_EQ(Cell("select cuserid from vantoq.warehouse where id = 'CK01'"), "BOSS");
    // The name clash refuses the add and leaves the code free, so the next add can use CK02 again.
    EXPECT_EQ(Post(WarehouseAdd, R"({"fields":[],"data":{"code":"CK02","name":"一仓","state":2}})").errmsg(),
              "仓库名称已经存在");
    ASSERT_EQ(Post(WarehouseAdd, R"({"fields":[],"data":{"code":"CK02","name":"二仓","state":2}})").errcode(),
              0);
    // On add, state 2 stores ShutOut 0; in the set below, state 2 stores 1.
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Warehouse where Warehouse_No = 'CK02'"), "0");

    ASSERT_EQ(Post(WarehouseState, R"({"id":"CK01","state":1})").errcode(), 0);
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Warehouse where Warehouse_No = 'CK01'"), "0");
    EXPECT_EQ(Post(WarehouseState, R"({"id":"NONE","state":1})").errmsg(), "仓库信息不存在");

    // When both keys are sent, code wins over id: the reply is CK01's.
    auto got = Post(WarehouseGet, R"({"id":"CK02","code":"CK01"})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("name"), "一仓");
    EXPECT_EQ(got.data().at("company_name"), "总公司");
    EXPECT_EQ(got.data().at("state"), 1);
    EXPECT_EQ(got.data().at("order_index"), 3);
    EXPECT_FALSE(got.data().as_object().contains("region"));

    // A warehouse made in the ERP itself: zero creation time, no change time, and its own row
    // afterwards.
    Db().Exec("insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, ShutOut) values ('ERP1', N'外仓', 1)");
    got = Post(WarehouseGet, R"({"code":"ERP1"})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("state"), 0);
    EXPECT_EQ(got.data().at("mobile"), "");
    EXPECT_TRUE(got.data().at("updated_at").is_null());
    // The insert above wrote only the ERP table, so this row was made by the get itself.
    EXPECT_EQ(Cell("select count(*) from vantoq.warehouse where id = 'ERP1'"), "1");

    // Set keeps the case, stops with state 2, and with an empty field list writes only what data holds.
    auto set =
        Post(WarehouseSet, R"({"id":"CK02","fields":["name","state"],"data":{"name":"二仓b","state":2}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(Cell("select cast(ShutOut as int) from dbo.Warehouse where Warehouse_No = 'CK02'"), "1");
    ASSERT_EQ(Post(WarehouseSet, R"({"id":"CK02","fields":[],"data":{"tel":"022"}})").errcode(), 0);
    EXPECT_EQ(Cell("select Warehouse_Na + '|' + Tele from dbo.Warehouse where Warehouse_No = 'CK02'"),
              "二仓b|022");
    EXPECT_EQ(Post(WarehouseSet, R"({"id":"CK02","fields":[],"data":{"name":"一仓"}})").errmsg(),
              "仓库名称已经存在");
    EXPECT_EQ(Post(WarehouseSet, R"({"id":"NONE","fields":[],"data":{"tel":"1"}})").errmsg(),
              "仓库信息不存在");
    // A changed code becomes the new id in the reply, and the row in vantoq.warehouse has to
    // follow it.
    set = Post(WarehouseSet, R"({"id":"CK02","fields":[],"data":{"code":"ck03"}})");
    ASSERT_EQ(set.errcode(), 0) << set.body;
    EXPECT_EQ(set.data().at("id"), "ck03");
    EXPECT_EQ(Cell("select count(*) from vantoq.warehouse where id = 'ck03'"), "1");

    // The picker: every warehouse for a "全部" row, the named ones for others, none without rows.
    Db().Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U1', N'全部'), ('U2', 'CK01')");
    // The whole body is compared, so order counts. ck03 and ERP1 both have ShutOut 1 by now: the
    // picker offers stopped warehouses too.
    const std::string all =
        R"({"data":[{"id":"CK01","name":"一仓"},{"id":"ck03","name":"二仓b"},{"id":"ERP1","name":"外仓"}],"errcode":0})";
    LogIn("U1");
    EXPECT_EQ(Post(WarehouseSome, "{}").body, all);
    LogIn("U2");
    EXPECT_EQ(Post(WarehouseSome, "{}").body, R"({"data":[{"id":"CK01","name":"一仓"}],"errcode":0})");
    // BOSS has no RightWare row, and being an admin does not replace one here.
    LogIn("BOSS");
    EXPECT_EQ(Post(WarehouseSome, "{}").body, R"({"data":[],"errcode":0})");

    // A code that data rights name cannot change; a warehouse that a bill names cannot go, on
    // every generation.
    EXPECT_EQ(Post(WarehouseSet, R"({"id":"CK01","fields":[],"data":{"code":"CK09"}})").errmsg(),
              "仓库已经被使用，不能修改仓库编号");
    Db().Exec("insert into dbo.Delivery (DeliveryID, Warehouse_No) values ('D1', 'CK01')");
    for (const std::optional<std::string> version :
         {std::optional<std::string>(), std::optional<std::string>("635")}) {
        common::dbutil::SetErpVersionForTest(version);
        EXPECT_EQ(Post(WarehouseDel, R"({"id":"CK01"})").errmsg(), "仓库已经被使用，不能被删除");
    }
    common::dbutil::SetErpVersionForTest(std::nullopt);
    // No bill and no rights row names ck03; the "全部" row of U1 does not count as use.
    ASSERT_EQ(Post(WarehouseDel, R"({"id":"ck03"})").errcode(), 0);
    EXPECT_EQ(Cell("select count(*) from vantoq.warehouse where id = 'ck03'"), "0");
    // Deleting an id that is already gone succeeds, unlike state and set, which answer that the
    // warehouse does not exist.
    EXPECT_EQ(Post(WarehouseDel, R"({"id":"ck03"})").body, R"({"errcode":0})");
}

TEST_F(WarehouseTsql, TheCustomerPickerKeepsToTheRightsAndModes) {
    Db().Exec("delete from dbo.Customer");
    Db().Exec("delete from dbo.RightCust");
    Db().Exec(
        "insert into dbo.Customer (Customer_ID, Customer_Na, Abbrev, Mathod) values "
        "('K1', N'一店', N'一', N'自营'), ('K2', N'二店', N'二', N'批发'), ('K3', N'三店', N'三', N'加盟')");
    Db().Exec(
        "insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'K2'), ('U2', 'K3')");
    // U1 sees every customer through the "全部" row, U2 the two named, and BOSS none for lack of a
    // row. Mode 1 leaves U1 only K1, the customer with Mathod 自营.
    const struct {
        const char* user;
        const char* query;
        const char* body;
        const char* reply;
    } cases[] = {
        {"U1", "", "{}", R"({"data":[{"id":"K1"},{"id":"K2"},{"id":"K3"}],"errcode":0})"},
        {"U1", "?opnmodetype=1", "{}", R"({"data":[{"id":"K1"}],"errcode":0})"},
        {"U2", "", "{}", R"({"data":[{"id":"K2"},{"id":"K3"}],"errcode":0})"},
        {"U2", "?opnmodetype=4", R"({"filter":{"keywords":"三"}})", R"({"data":[{"id":"K3"}],"errcode":0})"},
        {"BOSS", "", "{}", R"({"data":[],"errcode":0})"},
    };
    for (const auto& c : cases) {
        LogIn(c.user);
        std::string body = c.body;
        // The member goes in right after the opening brace. An empty object is two characters long
        // and takes no comma; a longer body needs one before its own first member.
        body.insert(1, std::string(R"("query_fields":["id"])") + (body.size() > 2 ? "," : ""));
        // The mode travels in the query string, so these calls go through the route with a full
        // path.
        EXPECT_EQ(
            PostRoute(Gated<CustomerSome>, body, "", std::string("/vantoq/customer.some") + c.query).body,
            c.reply)
            << c.user << c.query;
    }
}

TEST_F(WarehouseTsql, TheSecondGenerationListOrdersFiltersPagesAndDropsTheFinishedReport) {
    LogIn("BOSS");
    Db().Exec(
        "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, ShutOut, region, Tele) values "
        "('W1', N'甲仓', 0, N'华东', '1'), ('W2', N'乙仓', 0, N'华北', '2'), ('W3', N'丙仓', 1, N'华东', "
        "'3')");
    Db().Exec("insert into dbo.RightWare (UserNo, Warehouse_No) values ('U2', 'W2')");

    const auto first = Post(WarehouseV2List, R"({"limit":2,"extra":{"outitems":["tel"]}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Codes(first), testing::ElementsAre("W1", "W2"));
    EXPECT_EQ(first.data().as_array()[0].as_object().at("name"), "甲仓");
    EXPECT_EQ(first.extra().at("fixedLeftColumns").as_int64(), 1);
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto last = Post(
        WarehouseV2List, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2,"extra":{"outitems":["tel"]}})");
    ASSERT_EQ(last.errcode(), 0) << last.body;
    EXPECT_THAT(Codes(last), testing::ElementsAre("W3"));
    // Offset 2 with limit 2 reaches past the third row, so the report is finished and its table
    // must be gone; object_id then yields NULL.
    EXPECT_EQ(Db().QueryScalar("select object_id('kxrpt.r" + tag + "', 'U')"), std::nullopt);

    // Descending by name gives 乙, 甲, 丙, which is pinyin order and so depends on the database
    // collation. State 1 selects the rows with ShutOut 0.
    const struct {
        const char* user;
        const char* body;
        std::vector<std::string> codes;
    } cases[] = {
        {"BOSS", R"({"orderby":[{"field":"name","order":-1}]})", {"W2", "W1", "W3"}},
        {"BOSS", R"({"filter":{"regions":["华东"]}})", {"W1", "W3"}},
        {"BOSS", R"({"filter":{"state":1,"keywords":"仓"}})", {"W1", "W2"}},
        {"U2", R"({"filter":{"_type_":"select"}})", {"W2"}},
        {"U2",
         R"({"filter":{"_type_":"select","_bill_type":"warehouse_moveout","_for":"in_warehouse_id"}})",
         {"W1", "W2", "W3"}},
    };
    for (const auto& c : cases) {
        LogIn(c.user);
        EXPECT_EQ(Codes(Post(WarehouseV2List, c.body)), c.codes) << c.body;
    }
    // Clearing the id first avoids a second row with the same key.
    Db().Exec("delete from vantoq.option_setting where id = 'warehouse_list_check_right'");
    Db().Exec(
        "insert into vantoq.option_setting (id, title, sub_title, content) values "
        "('warehouse_list_check_right', 'x', '', '1')");
    LogIn("U2");
    // With the option at 1, U2 is held to W2 even without select mode.
    EXPECT_THAT(Codes(Post(WarehouseV2List, "{}")), testing::ElementsAre("W2"));
    // SetUp does not touch this table, so a row left here would narrow the lists of later tests.
    Db().Exec("delete from vantoq.option_setting where id = 'warehouse_list_check_right'");
    // The procedure takes only its own names.
    EXPECT_EQ(Post(WarehouseV2List, R"({"extra":{"outitems":["tel"]},"orderby":[{"field":"tel","order":1}]})")
                  .errcode(),
              0);
    // Calls the procedure directly, past the handler's own column mapping, to show that it refuses
    // an unknown column by itself. A normal return is the failure.
    try {
        Db().Exec(
            "exec vantoq.p_warehouse_v2_list @userid = 'BOSS', @rpttag = 'abc', @rawoutfields = 'a.secret'");
        ADD_FAILURE() << "an unknown output column";
    } catch (const common::dbutil::DbError&) {
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

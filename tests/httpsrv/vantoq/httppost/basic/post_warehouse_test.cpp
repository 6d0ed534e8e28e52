/*
 * Runs the warehouse handlers against a scripted database: add, set, delete, state, the picker and
 * the first-generation list. A test logs in a user with the rights it needs, scripts the
 * statements, posts a JSON body and then compares the reply with the statements, arguments and
 * transaction events recorded. Since the SQL is matched by its text, a change of wording in a
 * handler has to be made here too. Records pile up from one post to the next within a test unless
 * they are cleared.
 */
#include "httpsrv/vantoq/httppost/basic/post_warehouse.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "httpsrv/vantoq/httppost/basic/post_warehouse_list.h"
#include "services/rpt_runner.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testing::ElementsAre;
using testsupport::Rows;

class WarehouseTest : public testsupport::HandlerTest {};

// The code is checked before the name: the body with an empty name and no code gets the message
// about the code. An empty field list makes data decide what is written, so a set holding only an
// unknown key has nothing to do and succeeds.
TEST_F(WarehouseTest, RequestsAnsweredBeforeAnyStatement) {
    const struct {
        ReplyFunc handler;
        const char* body;
        // Null means a bad request, checked by errcode 400 alone: here a missing data object and a
        // state that is not a number.
        const char* reply;
    } cases[] = {
        {WarehouseAdd, R"({"fields":["nothing"],"data":{"code":"C1","name":"n"}})", R"({"errcode":0})"},
        {WarehouseSet, R"({"id":"C1","fields":["nothing"],"data":{"name":"n"}})", R"({"errcode":0})"},
        {WarehouseSet, R"({"id":"C1","fields":[],"data":{"other":"n"}})", R"({"errcode":0})"},
        // The field list decides, not data: a list without the code finds no code.
        {WarehouseAdd, R"({"fields":["tel"],"data":{"code":"C1","name":"n"}})",
         R"({"errcode":500,"errmsg":"仓库编号不能为空","extra":null})"},
        {WarehouseAdd, R"({"fields":[],"data":{"name":""}})",
         R"({"errcode":500,"errmsg":"仓库编号不能为空","extra":null})"},
        {WarehouseAdd, R"({"fields":[],"data":{"code":"C1"}})",
         R"({"errcode":500,"errmsg":"仓库名称不能为空","extra":null})"},
        {WarehouseSet, R"({"id":"C1","fields":["name"],"data":{}})",
         R"({"errcode":500,"errmsg":"仓库名称不能为空","extra":null})"},
        {WarehouseSet, R"({"id":"C1","fields":[],"data":{"code":""}})",
         R"({"errcode":500,"errmsg":"仓库编号不能为空","extra":null})"},
        {WarehouseAdd, R"({"fields":[]})", nullptr},
        {WarehouseState, R"({"id":"C1","state":"x"})", nullptr},
    };
    LogIn("U1");
    for (const auto& c : cases) {
        const auto reply = Post(c.handler, c.body);
        if (c.reply != nullptr)
            EXPECT_EQ(reply.body, c.reply) << c.body;
        else
            EXPECT_EQ(reply.errcode(), 400) << c.body;
    }
    // A statement that does not name ztuser would mean the handler went on to the warehouse tables
    // before it answered.
    for (const std::string& sql : db().Sql())
        EXPECT_THAT(sql, testing::HasSubstr("ztuser")) << sql;
}

// Switching state is split over two rights by the value sent: 1 and 2 ask for state1, and 0 asks
// for state0.
TEST_F(WarehouseTest, EachOperationNeedsItsRight) {
    const struct {
        ReplyFunc handler;
        const char* body;
        const char* errmsg;
    } cases[] = {
        {WarehouseAdd, R"({"fields":[],"data":{"code":"c1","name":"n"}})", "没有新增权限"},
        {WarehouseSet, R"({"id":"C1","fields":[],"data":{"name":"n"}})", "没有修改权限"},
        {WarehouseDel, R"({"id":"C1"})", "没有删除权限"},
        {WarehouseState, R"({"id":"C1","state":1})", "没有启用权限"},
        {WarehouseState, R"({"id":"C1","state":2})", "没有启用权限"},
        {WarehouseState, R"({"id":"C1","state":0})", "没有停用权限"},
    };
    LogIn("U1")
        .Deny("warehouse", "add")
        .Deny("warehouse", "set")
        .Deny("warehouse", "del")
        .Deny("warehouse", "state1")
        .Deny("warehouse", "state0");
    for (const auto& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.errmsg) << c.body;
    // The refusals come before a transaction is opened, so no begin is recorded.
    EXPECT_TRUE(db().Events().empty());
}

// The company a warehouse names is looked up once, inside the write's transaction (under its
// hold), and the row stores the code found, not the client's " co2", on add and set alike.
TEST_F(WarehouseTest, TheCompanyIsLookedUpOnceUnderTheHoldAndStoredAsFound) {
    LogIn("U1").Grant("warehouse", "add").Grant("warehouse", "set");
    // The found code differs from the sent one in case, which lets the test tell them apart: "
    // co2" is trimmed to co2 for the look-up, and CO2 is what must be stored.
    db().OnSql("select rtrim(Company_ID) text1 from Company where Company_ID = ?")
        .Return(Rows({{"text1", "varchar"}}).Add("CO2"));
    // sp_getapplock returns 0 when the lock is granted at once, so the write goes on.
    db().On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
    // The update gets its own script so that it reports one changed row, as for a warehouse that
    // exists.
    db().On("^update dbo\\.Warehouse set").Affected(1);
    // The pattern matches any statement, so the ones this test does not look at need no script of
    // their own.
    db().On(".");
    const struct {
        ReplyFunc handler;
        const char* body;
        const char* write;
    } cases[] = {
        {WarehouseAdd, R"({"fields":[],"data":{"code":"N1","name":"n","company_id":" co2"}})",
         "insert into dbo.Warehouse (Warehouse_No"},
        {WarehouseSet, R"({"id":"N1","fields":["company_id"],"data":{"company_id":" co2"}})",
         "update dbo.Warehouse set Company_ID = ?"},
    };
    for (const auto& [handler, body, write] : cases) {
        // Without this the set would also see the add's look-up, and the count below would be 2
        // instead of 1.
        db().ClearRecords();
        const auto reply = Post(handler, body);
        EXPECT_EQ(reply.errcode(), 0) << body << reply.body;
        const auto look_ups = db().All("from Company where Company_ID = ?");
        ASSERT_EQ(look_ups.size(), 1u) << body;
        // Depth 1 means the look-up ran with the transaction open, not before it.
        EXPECT_EQ(look_ups[0].tx_depth, 1) << body;
        EXPECT_THAT(look_ups[0].args, ElementsAre("co2")) << body;
        const auto args = db().Only(write).args;
        // The arguments are counted, not compared by position, so the test does not depend on the
        // order of the columns in the insert.
        EXPECT_EQ(std::count(args.begin(), args.end(), testsupport::Value("CO2")), 1) << body;
        EXPECT_EQ(std::count(args.begin(), args.end(), testsupport::Value(" co2")), 0) << body;
    }
}

// ShutOut is the reverse of state: 0 stores 1, while 1 and -1 both store 0. Only zero stops a
// warehouse, and a negative number starts it.
TEST_F(WarehouseTest, StateStopsOnZeroOnlyAndStampsTheOwnRow) {
    LogIn("U1").Grant("warehouse", "state0").Grant("warehouse", "state1");
    db().OnSql("update dbo.Warehouse set ShutOut = ? where Warehouse_No = ?").Affected(1).Times(3);
    // No row is affected here, and the reply must still be a success: a missing own row does not
    // make the state change fail.
    db().OnSql("update dbo.warehouse set uuserid = ?, updated_at = getdate() where id = ?")
        .Affected(0)
        .Times(3);
    for (const char* body :
         {R"({"id":"C1","state":0})", R"({"id":"C1","state":1})", R"({"id":"C1","state":-1})"})
        EXPECT_EQ(Post(WarehouseState, body).body, R"({"errcode":0})") << body;
    const auto stops = db().All("set ShutOut = ?");
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_THAT(stops[0].args, ElementsAre(1, "C1"));
    EXPECT_THAT(stops[1].args, ElementsAre(0, "C1"));
    EXPECT_THAT(stops[2].args, ElementsAre(0, "C1"));
    // The user comes first and the warehouse second, in the order of the two placeholders.
    EXPECT_THAT(db().All("set uuserid = ?").at(0).args, ElementsAre("U1", "C1"));
}

// The right is a condition inside the query: the user needs a row for the warehouse itself or one
// for 全部, which opens every warehouse.
TEST_F(WarehouseTest, ThePickerBindsTheUserIntoItsDataRight) {
    // The quote in the name would break the statement if it were pasted into the text. Here the
    // SQL keeps its placeholder and the name arrives unchanged as an argument.
    LogIn("O'K");
    db().OnSql(
            "select rtrim(Warehouse_No) id,Warehouse_Na name from dbo.Warehouse where (rtrim(Warehouse_No) "
            "like ? "
            "escape '!' or Warehouse_Na like ? escape '!') and (exists (select 1 from dbo.RightWare r where "
            "r.UserNo = ? and (r.Warehouse_No = dbo.Warehouse.Warehouse_No or r.Warehouse_No = N'全部'))) "
            "order "
            "by Warehouse_No")
        .Return(Rows({{"id", "varchar"}, {"name", "varchar"}}).Add("A1", "一仓"));
    EXPECT_EQ(Post(WarehouseSome, R"({"filter":{"keywords":"仓"}})").body,
              R"({"data":[{"id":"A1","name":"一仓"}],"errcode":0})");
    // The keyword is wrapped in percent signs and bound twice, once for the code and once for the
    // name, with the user last. The order has to follow the placeholders.
    EXPECT_THAT(db().Only("from dbo.Warehouse").args, ElementsAre("%仓%", "%仓%", "O'K"));
}

// A new report and a further page both carry the columns, the order and the filters (the
// procedure reads them only on a new report); only the new report's reply has the columns and the
// grid keys. Select mode adds the literal flag, except for a transfer's other warehouse.
TEST_F(WarehouseTest, TheFirstGenerationListArguments) {
    LogIn("U1");
    db().On("^delete from dbo\\.rpttable").Affected(1);
    db().OnSql(services::RptClearSentRunSql()).Affected(0);
    db().On("^update dbo\\.rpttable").Affected(1);
    db().On("^select count\\(\\*\\) from kxrpt\\.r").Return(Rows({{"n", "int"}}).Add(1));
    // The stored report belongs to U1, the user logged in above, when the further page asks for
    // it.
    db().OnSql("select cuserid from dbo.rpttable where id = ?")
        .Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
    db().On("exec dbo\\.p_warehouse_list").Return(Rows({{"rptid", "int"}, {"code", "varchar"}}).Add(1, "A1"));

    // These arguments are sent on every page in this order, and the filters come after them.
    const std::string base =
        "exec dbo.p_warehouse_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,@columns = ?,"
        "@orderby = ?";
    // The args field is the text expected after the common part, so an empty one means nothing is
    // added. The select flag is missing for a move-out's in_warehouse_id and a move-in's
    // out_warehouse_id, but present for a move-in's own in_warehouse_id. The last body has a
    // report tag and offset 50, which makes it a further page.
    const struct {
        const char* body;
        std::string args;
        bool first_page;
    } cases[] = {
        {R"({"filter":{"_type_":"select","state":1}})", ",@state = ?,@for_select = 1", true},
        {R"({"filter":{"_type_":"select","_bill_type":"warehouse_moveout","_for":"in_warehouse_id"}})", "",
         true},
        {R"({"filter":{"_type_":"select","_bill_type":"warehouse_movein","_for":"out_warehouse_id"}})", "",
         true},
        {R"({"filter":{"_type_":"select","_bill_type":"warehouse_movein","_for":"in_warehouse_id"}})",
         ",@for_select = 1", true},
        {R"({"filter":{"_type_":"list"}})", "", true},
        {R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":50,"filter":{"state":1}})", ",@state = ?",
         false},
    };
    for (const auto& c : cases) {
        const auto reply = Post(WarehouseList, c.body);
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        // The records are not cleared between cases, so the last call is the one made by this
        // body.
        EXPECT_EQ(db().All("exec dbo.p_warehouse_list").back().sql, base + c.args) << c.body;
        const auto extra = boost::json::parse(reply.body).at("extra").as_object();
        // The same five keys must be there on a new report and be gone on a further page.
        for (const char* key : {"columns", "showSn", "fixedLeftColumns", "fixedLeftColumnsSm", "rptcount"})
            EXPECT_EQ(extra.contains(key), c.first_page) << c.body << " " << key;
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

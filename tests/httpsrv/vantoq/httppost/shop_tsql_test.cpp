// Shops on the T-SQL engine: ERP customers of the shop modes with their own rows and staff; the
// list under the caller's customer rights, get with the staff lists, the writes and their texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/background.h"
#include "httpsrv/vantoq/httppost/post_shop.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

class ShopTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        EmptyTables({"[Right]", "RightCust", "Customer", "Delivery"}, {"shop", "shop_user", "ztuser"});
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('BOSS', 'Boss', 0), "
            "('NONE', 'None', 0), ('ONE', 'One', 0), ('Q', N'Q\"\\x', 0)");
        Db().Exec("insert into " + App("ztuser") +
                  " (id, isadmin) values ('BOSS', 1), ('NONE', 0), ('ONE', 0)");
        Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('BOSS', N'全部'), ('ONE', 'S2')");
        // Two shops of the ERP without own rows, one disabled, and a wholesale customer.
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, Abbrev, ShutOut, Mathod, Tel1, Tel2) values "
            "('S1', N'一店', N'一', 0, N'自营', '131', '021'), ('S2', N'二店', N'二', 1, N'加盟', '132', "
            "'022'), "
            "('W1', N'批发', N'批', 0, N'批发', '133', '023')");
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        HandlerTsqlTest::TearDown();
    }
    static std::string Codes(const Answer& a) {
        if (a.errcode() != 0) return a.body;
        std::string out;
        for (const auto& row : a.data().as_array())
            out += (out.empty() ? "" : ",") + std::string(row.at("code").as_string());
        return out;
    }
    // The shop's memberships as "user:position", by user.
    static std::string Staff(const std::string& shop) {
        const auto rows = Db().Query(
            "select user_id, position from " + App("shop_user") + " where shop_id = ? order by user_id",
            shop);
        std::string out;
        for (size_t i = 0; i < rows.size(); ++i)
            out += (i > 0 ? "," : "") + rows[i].Text("user_id") + ":" + rows[i].Text("position");
        return out;
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
};

TEST_F(ShopTsql, ListFollowsTheCustomerRightsAndPages) {
    LogIn("BOSS");
    EXPECT_EQ(Codes(Post(ShopList, "{}")), "S1,S2");
    EXPECT_EQ(Codes(Post(ShopList, R"({"filter":{"state":0}})")), "S2");
    EXPECT_EQ(Codes(Post(ShopList, R"({"filter":{"state":2}})")), "S1,S2");
    EXPECT_EQ(Codes(Post(ShopList, R"({"filter":{"keywords":"022"}})")), "S2");
    EXPECT_EQ(Codes(Post(ShopList, R"({"filter":{"tel":"02"}})")), "S1,S2");
    EXPECT_EQ(Codes(Post(ShopList, R"({"filter":{"opn_mode":"加盟"}})")), "S2");
    // No own row yet: any day bound leaves the shop out.
    EXPECT_EQ(Codes(Post(ShopList, R"({"filter":{"created_begin":"2000-01-01"}})")), "");
    const auto first = Post(ShopList, R"({"limit":1})");
    ASSERT_EQ(Codes(first), "S1");
    EXPECT_TRUE(first.extra().at("columns").is_array());
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 2);
    const std::string tag(first.extra().at("rpttag").as_string());
    const auto second = Post(ShopList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1})");
    EXPECT_EQ(Codes(second), "S2");
    EXPECT_TRUE(second.extra().at("columns").is_null());
    EXPECT_FALSE(second.extra().contains("rptcount"));
    LogIn("ONE");
    EXPECT_EQ(Codes(Post(ShopList, "{}")), "S2");
    LogIn("NONE");
    EXPECT_EQ(Codes(Post(ShopList, "{}")), "");

    // The staff column only when asked for; remark may be named as an output field.
    LogIn("BOSS");
    Db().Exec("insert into " + App("shop_user") + " (shop_id, user_id, position) values ('S1', 'ONE', 1)");
    const auto plain = Post(ShopList, R"({"outfields":["code","remark"]})");
    ASSERT_EQ(plain.errcode(), 0) << plain.body;
    EXPECT_FALSE(plain.data().as_array()[0].as_object().contains("managers"));
    EXPECT_TRUE(plain.data().as_array()[0].as_object().contains("remark"));
    const auto staffed = Post(ShopList, R"({"filter":{"show_managers":true}})");
    ASSERT_EQ(staffed.errcode(), 0) << staffed.body;
    EXPECT_EQ(staffed.data().as_array()[0].at("managers").as_string(),
              R"([{"id":"ONE","code":"ONE","name":"One"}])");
    EXPECT_TRUE(staffed.data().as_array()[1].at("managers").is_null());

    // The picker: shops only, disabled ones too, by code.
    const auto some = Post(ShopSome, R"({"query_count":5})");
    ASSERT_EQ(some.errcode(), 0) << some.body;
    ASSERT_EQ(some.data().as_array().size(), 2u);
    EXPECT_EQ(some.data().as_array()[1].at("id").as_string(), "S2");
    EXPECT_EQ(some.data().as_array()[1].at("abbrev").as_string(), "二");
    EXPECT_EQ(Post(ShopSome, R"({"query_count":1})").data().as_array().size(), 1u);
}

TEST_F(ShopTsql, GetGivesTheStaffAndMakesTheOwnRow) {
    LogIn("NONE");
    Db().Exec("insert into " + App("shop_user") +
              " (shop_id, user_id, position) values ('S1', 'ONE', 1), ('S1', 'Q', 0), ('S1', 'GONE', 0), "
              "('S1', 'BOSS', 1)");
    const auto got = Post(ShopGet, R"({"id":" S1 "})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    // Every manager, in user order.
    EXPECT_EQ(zucommon::util::ToJson(got.data().at("managers")),
              R"([{"code":"BOSS","id":"BOSS","name":"Boss"},{"code":"ONE","id":"ONE","name":"One"}])");
    // A quote and a backslash in a name still decode (the engine's replace reads a doubled
    // backslash in its replacement as one, so the text writes it as an escape); an unknown user is
    // not shown.
    EXPECT_EQ(got.data().at("clerks").as_array().size(), 1u);
    EXPECT_EQ(got.data().at("clerks").as_array()[0].at("name").as_string(), "Q\"\\x");
    EXPECT_TRUE(got.data().at("avatar_url").is_null());
    EXPECT_EQ(Scalar("select count(*) from " + App("shop") + " where id = 'S1'"), "1");
    // A tab and a line break in a name, which the view does not escape, decode too: the shop
    // stays readable, the name as stored.
    Db().Exec(
        "update dbo.[Right] set UserName = N'Q' + nchar(9) + N'x' + nchar(10) + N'\"' where UserNo = 'Q'");
    const auto tabbed = Post(ShopGet, R"({"id":"S1"})");
    ASSERT_EQ(tabbed.errcode(), 0) << tabbed.body;
    EXPECT_EQ(tabbed.data().at("clerks").as_array()[0].at("name").as_string(), "Q\tx\n\"");

    const auto by_code = Post(ShopGet, R"({"id":"S1","code":"S2"})");
    ASSERT_EQ(by_code.errcode(), 0) << by_code.body;
    EXPECT_EQ(by_code.data().at("id").as_string(), "S2");
    EXPECT_EQ(by_code.data().at("state").as_int64(), 0);
    EXPECT_TRUE(by_code.data().at("managers").is_null());
    EXPECT_TRUE(by_code.data().at("clerks").is_null());
    EXPECT_EQ(Post(ShopGet, R"({"id":"W1"})").errmsg(), "店铺信息不存在");
}

TEST_F(ShopTsql, AddSetAndDelKeepTheirTextsAndStaff) {
    LogIn("NONE");
    const struct {
        const char* body;
        const char* errmsg;
    } refused[] = {
        {R"({"fields":[],"data":{"name":"N"}})", "店铺号不能为空"},
        {R"({"fields":[],"data":{"code":"s3"}})", "店铺名称不能为空"},
        {R"({"fields":[],"data":{"code":"s3","name":"N"}})", "没有新增权限"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Post(ShopAdd, c.body).errmsg(), c.errmsg) << c.body;
    EXPECT_EQ(Post(ShopAdd, R"({"fields":["other"],"data":{}})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(ShopSet, R"({"id":"S1","fields":["code"],"data":{"code":""}})").errmsg(),
              "店铺编号不能为空");
    EXPECT_EQ(Post(ShopSet, R"({"id":"S1","fields":["abbrev"],"data":{"abbrev":""}})").errmsg(),
              "店铺名称不能为空");
    EXPECT_EQ(Post(ShopDel, R"({"id":"S1"})").errmsg(), "没有删除权限");

    LogIn("BOSS");
    EXPECT_EQ(Post(ShopAdd, R"({"fields":[],"data":{"code":"s1","name":"N"}})").errmsg(), "店铺编号已经存在");
    EXPECT_EQ(Post(ShopAdd, R"({"fields":[],"data":{"code":"s3","name":"一店"}})").errmsg(),
              "店铺名称已经存在");
    // A member named twice, in any letter case, is one row.
    EXPECT_EQ(Post(ShopAdd, R"({"fields":[],"data":{"code":"s7","name":"七店","manager_ids":["ONE","one "]}})")
                  .errcode(),
              0);
    EXPECT_EQ(Staff("S7"), "ONE:1");

    const auto added = Post(
        ShopAdd,
        R"({"fields":[],"data":{"code":"s3","name":"三店","region_id":"华东","manager_ids":"ONE BOSS","clerk_ids":["NONE"]}})");
    EXPECT_EQ(added.body, R"({"data":{"id":"S3"},"errcode":0})");
    EXPECT_EQ(
        Scalar("select concat(Abbrev, '|', Mathod, '|', ShutOut, '|', ShutOutDate, '|', DpPriceType, '|', "
               "BalancePriceType, '|', Region, '|', case when PractiseDate = convert(varchar(10), getdate(), "
               "120) then 'today' end) from dbo.Customer where Customer_ID = 'S3'"),
        "三店|自营|1|9999-12-31|吊牌价|吊牌价|华东|today");
    EXPECT_EQ(Scalar("select concat(state, '|', cuserid, '|', static_file_id, '|') from " + App("v_shop") +
                     " where code = 'S3'"),
              "0|BOSS||");
    EXPECT_EQ(Staff("S3"), "BOSS:1,NONE:0,ONE:1");
    EXPECT_EQ(Post(ShopAdd, R"({"fields":[],"data":{"code":"s4","name":"四店","state":2}})").errcode(), 0);
    EXPECT_EQ(Scalar("select state from " + App("v_shop") + " where id = 'S4'"), "1");

    // Only the managers are replaced; the clerks stay. A user may move to the other position.
    EXPECT_EQ(Post(ShopSet, R"({"id":"S3","fields":["manager_ids"],"data":{"manager_ids":["ONE"]}})").body,
              R"({"data":{"id":"S3"},"errcode":0})");
    EXPECT_EQ(Staff("S3"), "NONE:0,ONE:1");
    EXPECT_EQ(
        Post(
            ShopSet,
            R"({"id":"S3","fields":["manager_ids","clerk_ids"],"data":{"manager_ids":["NONE"],"clerk_ids":["ONE"]}})")
            .errcode(),
        0);
    EXPECT_EQ(Staff("S3"), "NONE:1,ONE:0");

    // Uniqueness over every customer; unknown ids and other customers are not shops.
    EXPECT_EQ(Post(ShopSet, R"({"id":"S3","fields":["code"],"data":{"code":"W1"}})").errmsg(),
              "店铺编号已经存在");
    EXPECT_EQ(Post(ShopSet, R"({"id":"S3","fields":["name"],"data":{"name":"批发"}})").errmsg(),
              "店铺名称已经存在");
    EXPECT_EQ(Post(ShopSet, R"({"id":"S3","fields":["code"],"data":{"code":"S3"}})").errcode(), 0);
    EXPECT_EQ(Post(ShopSet, R"({"id":"W1","fields":[],"data":{"remark":"x"}})").errmsg(), "店铺信息不存在");
    EXPECT_EQ(Post(ShopSet, R"({"id":"S9","fields":[],"data":{"remark":"x"}})").errmsg(), "店铺信息不存在");

    // A set writes only what it was given; static_file_id named without a value keeps its value.
    EXPECT_EQ(Post(ShopSet, R"({"id":"S3","fields":["district","static_file_id"],"data":{"district":"D"}})")
                  .errcode(),
              0);
    EXPECT_EQ(Scalar("select concat(district, '|', static_file_id, '|', uuserid, '|', region_id) from " +
                     App("v_shop") + " where id = 'S3'"),
              "D||BOSS|华东");
    // A new code takes the own row and the staff along.
    EXPECT_EQ(Post(ShopSet, R"({"id":"S3","fields":[],"data":{"code":"S5","state":1}})").body,
              R"({"data":{"id":"S5"},"errcode":0})");
    EXPECT_EQ(Scalar("select concat(state, '|', district) from " + App("v_shop") + " where id = 'S5'"),
              "1|D");
    EXPECT_EQ(Staff("S5"), "NONE:1,ONE:0");
    EXPECT_EQ(Staff("S3"), "");

    // A shop that bills name stays; a delete takes the own row and the staff.
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID) values ('D1', 'S1')");
    EXPECT_EQ(Post(ShopDel, R"({"id":"S1"})").errmsg(), "客户已经被使用，不能被删除");
    // A code that names no shop (here a wholesale customer's) deletes nothing and succeeds.
    EXPECT_EQ(Post(ShopDel, R"({"id":"W1"})").body, R"({"errcode":0})");
    EXPECT_EQ(Scalar("select count(*) from dbo.Customer where Customer_ID = 'W1'"), "1");
    EXPECT_EQ(Post(ShopDel, R"({"id":"S5"})").body, R"({"errcode":0})");
    EXPECT_EQ(Scalar("select count(*) from dbo.Customer where Customer_ID = 'S5'"), "0");
    EXPECT_EQ(Scalar("select count(*) from " + App("shop") + " where id = 'S5'"), "0");
    EXPECT_EQ(Staff("S5"), "");
    EXPECT_EQ(Post(ShopDel, R"({"id":"S5"})").body, R"({"errcode":0})");
}

// A shop's code stays while a bill of the shop or its stock names it, whichever side of a
// transfer it is on; once nothing does, it may change.
TEST_F(ShopTsql, ANewCodeIsRefusedWhileShopBillsOrStockNameIt) {
    EmptyTables({"[Check]", "CheckL", "ShopTin", "ShopTout", "Dealereturn", "Balance", "CStock"}, {});
    LogIn("BOSS");
    const struct {
        const char* table;
        const char* columns;  // the key, then the shop's column
    } rows[] = {
        {"dbo.[Check]", "CheckID, Customer_ID"},
        {"dbo.CheckL", "CheckID, Customer_ID"},
        {"dbo.ShopTin", "ShopTinID, TinShop"},
        {"dbo.ShopTin", "ShopTinID, ToutShop"},
        {"dbo.ShopTout", "ShopToutID, ToutShop"},
        {"dbo.ShopTout", "ShopToutID, TinShop"},
        {"dbo.Dealereturn", "DealereturnID, Customer_ID"},
        {"dbo.Balance", "BalanceID, Customer_ID"},
        {"dbo.CStock", "StockCode, Customer_ID"},
    };
    const std::string rename = R"({"id":"S1","fields":["code"],"data":{"code":"S7"}})";
    for (const auto& row : rows) {
        const std::string trace = std::string(row.table) + " " + row.columns;
        Db().Exec(std::string("insert into ") + row.table + " (" + row.columns + ") values ('X1', 'S1')");
        EXPECT_EQ(Post(ShopSet, rename).errmsg(), "客户已经被使用，不能修改客户编号") << trace;
        EXPECT_EQ(Scalar("select count(*) from dbo.Customer where Customer_ID = 'S1'"), "1") << trace;
        Db().Exec(std::string("delete from ") + row.table);
    }
    EXPECT_EQ(Post(ShopSet, rename).body, R"({"data":{"id":"S7"},"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

// The five name-keyed business dictionaries on the T-SQL engine, one table of members: the
// installed list procedures with a second page, the trim rules, the writes with their texts and
// rights, /payway as /balance_account.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/post_balance_account.h"
#include "httpsrv/vantoq/httppost/post_fee_item.h"
#include "httpsrv/vantoq/httppost/post_freight_mode.h"
#include "httpsrv/vantoq/httppost/post_region.h"
#include "httpsrv/vantoq/httppost/post_return_mode.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using testing::ElementsAre;

// Runs one script of requests over five dictionaries that share the same behaviour, with a table
// holding each one's handlers, texts and trim rules. The steps build on each other: rows added
// early are listed, renamed and deleted later, so the counts and names expected near the end
// depend on every write before them. BOSS is the administrator and CLERK starts without rights,
// which separates refusals from real writes. A second test covers a right granted through a role
// and the region picker.
class BusinessDictTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The role tables are emptied too, since a grant left over from another test would let
        // CLERK pass where a refusal is expected.
        EmptyTables(
            {"DictPayway", "DictFeeItem", "DictFreightMode", "DictRegion", "DictReturnMode", "[Right]"},
            {"ztuser_role", "perm_role_detail", "perm_role", "ztuser"});
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', 'BOSS'), ('CLERK', 'CLERK')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1), ('CLERK', 0)");
    }
    static std::vector<std::string> Names(const Answer& a) {
        std::vector<std::string> out;
        // An error yields the body as the single element, so ElementsAre fails with the server's
        // text in its message.
        if (a.errcode() != 0) return {a.body};
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.at("name").as_string());
        return out;
    }
};

TEST_F(BusinessDictTsql, EveryMemberListsPagesWritesAndTrimsAsItsTableSays) {
    const struct {
        ReplyFunc list, get, add, set, del;
        const char* table;
        const char* column;
        const char* perm;
        const char* report;
        const char* empty;
        const char* exists;
        const char* not_found;
        bool trimmed;    // names read without trailing blanks
        bool get_trims;  // get looks up the id without blanks at both ends
    } cases[] = {
        {BalanceAccountList, BalanceAccountGet, BalanceAccountAdd, BalanceAccountSet, BalanceAccountDel,
         "DictPayway", "Payway", "balance_account", "balance_account.list", "账户名称不能为空",
         "账户名称已经存在", "付款方式信息不存在", true, false},
        {FeeItemList, FeeItemGet, FeeItemAdd, FeeItemSet, FeeItemDel, "DictFeeItem", "FeeItem", "fee_item",
         "fee_item.list", "费用名称不能为空", "费用名称已经存在", "费用项目信息不存在", true, true},
        {FreightModeList, FreightModeGet, FreightModeAdd, FreightModeSet, FreightModeDel, "DictFreightMode",
         "FreightMode", "freight_mode", "freight_mode.list", "货运方式不能为空", "货运方式已经存在",
         "货运方式信息不存在", false, true},
        {RegionList, RegionGet, RegionAdd, RegionSet, RegionDel, "DictRegion", "Region", "region",
         "region.list", "区域名称不能为空", "区域名称已经存在", "区域信息不存在", true, true},
        {ReturnModeList, ReturnModeGet, ReturnModeAdd, ReturnModeSet, ReturnModeDel, "DictReturnMode",
         "ReturnMode", "return_mode", "return_mode.list", "退货方式不能为空", "退货方式已经存在",
         "退货方式信息不存在", false, true},
    };
    for (const auto& c : cases) {
        // All members run through the same lines, so the table name in the trace is what tells
        // which one failed.
        SCOPED_TRACE(c.table);
        // Without the right: refused after the empty-name test, and nothing is written.
        LogIn("CLERK");
        EXPECT_EQ(Post(c.add, R"({"fields":[],"data":{"name":""}})").errmsg(), c.empty);
        EXPECT_EQ(Post(c.add, R"({"fields":[],"data":{"name":"X"}})").errmsg(), "没有新增权限");
        // No row X exists, yet the answer is about the right: set and del test the right before
        // they look for the row.
        EXPECT_EQ(Post(c.set, R"({"id":"X","fields":[],"data":{"name":"Y"}})").errmsg(), "没有修改权限");
        EXPECT_EQ(Post(c.del, R"({"id":"X"})").errmsg(), "没有删除权限");
        // Neither fields nor data brings a name, so add has nothing to do and succeeds even for
        // CLERK, with no id in the answer.
        EXPECT_EQ(Post(c.add, R"({"fields":["code"],"data":{}})").body, R"({"errcode":0})");

        LogIn("BOSS");
        // Added out of order, so that the sorted list below cannot pass by insertion order alone.
        for (const char* name : {"b", "a", "c"})
            ASSERT_EQ(
                Post(c.add, std::string(R"({"fields":[],"data":{"name":")") + name + R"("}})").errcode(), 0);
        // A JSON number is accepted as a name and becomes the text "7".
        EXPECT_EQ(Post(c.add, R"({"fields":["name"],"data":{"name":7}})").body,
                  R"({"data":{"id":"7"},"errcode":0})");
        EXPECT_EQ(Post(c.add, R"({"fields":[],"data":{"name":"a"}})").errmsg(), c.exists);
        // Written straight to the table so that the trailing blanks are stored whatever add does
        // with them. This is the fifth row.
        Db().Exec(std::string("insert into dbo.") + c.table + " (" + c.column + ") values ('d  ')");

        // The empty keyword filters nothing out, and an order of -1 gives the names ascending
        // here.
        const auto first =
            Post(c.list, R"({"limit":3,"filter":{"keywords":""},"orderby":[{"field":"name","order":-1}]})");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        EXPECT_THAT(Names(first), ElementsAre("7", "a", "b"));
        // The count covers the whole run of five rows, not the three on this page.
        EXPECT_EQ(first.extra().at("rptcount").as_int64(), 5);
        const std::string tag(first.extra().at("rpttag").as_string());
        // The tag is the key of the run's row in rpttable, whose name column holds the report the
        // list ran under.
        EXPECT_EQ(Db().QueryScalar("select name from " + App("rpttable") + " where id = ?", tag), c.report);
        const auto second = Post(c.list, R"({"rpttag":")" + tag + R"(","offset":3,"limit":3})");
        ASSERT_EQ(second.errcode(), 0) << second.body;
        EXPECT_THAT(Names(second), ElementsAre("c", c.trimmed ? "d" : "d  "));
        // Row numbers run on across pages: after three rows on the first, the second starts at 4.
        EXPECT_EQ(second.data().as_array()[0].at("rptid").as_int64(), 4);
        EXPECT_TRUE(second.extra().at("columns").is_null());

        // Only state is asked for, so the name is left out, but ordidx and rptid come along
        // anyway. The filter on name matches the single row c.
        const auto state_only = Post(c.list, R"({"outfields":["state"],"filter":{"name":"c"}})");
        ASSERT_EQ(state_only.errcode(), 0) << state_only.body;
        EXPECT_EQ(zucommon::util::ToJson(state_only.data()), R"([{"ordidx":1,"rptid":1,"state":1}])");
        EXPECT_TRUE(state_only.extra().at("columns").is_null());

        // The blank is in front on purpose: T-SQL ignores trailing blanks when it compares with =,
        // so only a leading one shows whether get trims the id.
        EXPECT_EQ(Post(c.get, R"({"id":" a"})").errcode() == 0, c.get_trims);
        // When both are sent, code wins over id, as no row zzz exists. The stored 'd  ' is found
        // by 'd', and its blanks show in the answer only for members that do not trim.
        EXPECT_EQ(Post(c.get, R"({"code":"d","id":"zzz"})").data().at("id").as_string(),
                  c.trimmed ? "d" : "d  ");
        // Saving a row under its present name is no clash with itself; the next line shows that
        // another row's name is.
        EXPECT_EQ(Post(c.set, R"({"id":"a","fields":[],"data":{"name":"a"}})").errcode(), 0);
        EXPECT_EQ(Post(c.set, R"({"id":"a","fields":[],"data":{"name":"b"}})").errmsg(), c.exists);
        EXPECT_EQ(Post(c.set, R"({"id":"none","fields":[],"data":{"name":"e"}})").errmsg(), c.not_found);
        // The answer carries the new name as the id, so the requests that follow use e, and a is
        // gone.
        EXPECT_EQ(Post(c.set, R"({"id":"a","fields":[],"data":{"name":"e"}})").body,
                  R"({"data":{"id":"e"},"errcode":0})");
        EXPECT_EQ(Post(c.del, R"({"id":"e"})").body, R"({"errcode":0})");
        EXPECT_EQ(Post(c.del, R"({"id":"e"})").body, R"({"errcode":0})");
        EXPECT_EQ(Post(c.get, R"({"id":"e"})").errmsg(), c.not_found);
        // Five rows were stored, a became e and e was deleted, which leaves 7, b, c and 'd  '.
        EXPECT_EQ(Db().QueryScalar(std::string("select count(*) from dbo.") + c.table), "4");
    }
}

TEST_F(BusinessDictTsql, ARoleGrantsTheBalanceAccountsAndRegionsHaveAPicker) {
    Db().Exec("insert into dbo.DictRegion (Region) values (N'华东'), (N'华南'), (N'西北')");
    LogIn("BOSS");
    // The keyword matches part of a name: 华东 and 华南 contain 华, 西北 does not.
    const auto some = Post(RegionSome, R"({"filter":{"keywords":"华"}})");
    ASSERT_EQ(some.errcode(), 0) << some.body;
    EXPECT_EQ(some.data().as_array().size(), 2u);
    // Without a filter all three regions would qualify, so the single row comes from query_count.
    EXPECT_EQ(Post(RegionSome, R"({"query_count":1})").data().as_array().size(), 1u);

    // The balance accounts' right is the module balance_account (the /payway routes share it).
    LogIn("CLERK");
    // The same request is sent before and after the grant, so the role rows alone account for the
    // change.
    EXPECT_EQ(Post(BalanceAccountAdd, R"({"fields":[],"data":{"name":"现金"}})").errmsg(), "没有新增权限");
    Db().Exec("insert into " + App("perm_role") + " (id, name, state) values ('R1', 'r', 1)");
    Db().Exec("insert into " + App("perm_role_detail") +
              " (role_id, perm_id, rule_id) values ('R1', 'balance_account', 'add')");
    // The last link of the chain from user to role to module and rule. CLERK does not log in
    // again, so the grant takes effect within the present login.
    Db().Exec("insert into " + App("ztuser_role") + " (user_id, role_id) values ('CLERK', 'R1')");
    EXPECT_EQ(Post(BalanceAccountAdd, R"({"fields":[],"data":{"name":"现金"}})").errcode(), 0);
    // The role grants only add, yet CLERK can read the list.
    const auto list = Post(BalanceAccountList, "{}");
    ASSERT_EQ(list.errcode(), 0) << list.body;
    EXPECT_THAT(Names(list), ElementsAre("现金"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

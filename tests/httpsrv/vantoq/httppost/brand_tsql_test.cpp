// Brands on the T-SQL engine: the list and the picker under the caller's brand rights, get with
// its own row made in the background, and the writes with their texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/background.h"
#include "httpsrv/vantoq/httppost/post_brand.h"
#include "httpsrv/vantoq/httppost/post_goods_base_color.h"
#include "httpsrv/vantoq/httppost/post_goods_base_year.h"
#include "httpsrv/vantoq/httppost/post_perm_role.h"
#include "httpsrv/vantoq/httppost/post_salesman.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Tests the brand handlers through Post against a real T-SQL database, checking both the answers
// and the stored rows. SetUp empties the tables and seeds three users with different rights and
// three brands, so each test starts from the same data and picks its caller with LogIn. Handler
// results come back as Answer objects, and direct queries then confirm what was written. Work
// meant for the background runs inline here, which lets a query right after a request see its
// effect.
class BrandTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this test the lines below would go on to use the database.
        if (IsSkipped() || HasFatalFailure()) return;
        // The row BrandGet makes must exist before the test queries it; running the task in the
        // calling thread removes the race.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        EmptyTables({"[Right]", "RightBrand", "DictBrand", "Goods"}, {"brand", "ztuser"});
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('BOSS', 'Boss', 0), ('NONE', "
            "'None', 0), "
            "('ONE', 'One', 0)");
        Db().Exec("insert into " + App("ztuser") +
                  " (id, isadmin) values ('BOSS', 1), ('NONE', 0), ('ONE', 0)");
        // BOSS holds the single entry 全部 ("all"), ONE holds just B2 and NONE has no entry, which
        // gives the three cases of the list test.
        Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values ('BOSS', N'全部'), ('ONE', 'B2')");
        Db().Exec("insert into dbo.DictBrand (Brand) values ('B1'), ('B2'), ('B3')");
        // Only B3 gets a row of its own. Its order_index of -1 puts it ahead of B1 and B2, and its
        // state 0 makes it the one match for the state filter.
        Db().Exec("insert into " + App("brand") +
                  " (id, order_index, state, static_file_id) values ('B3', -1, 0, '')");
    }
    void TearDown() override {
        // The hook is set outside the fixture object, so it is cleared here; gtest calls TearDown
        // even when SetUp returned early.
        common::dbutil::SetDbBackgroundForTest({});
        HandlerTsqlTest::TearDown();
    }
    static std::string Names(const Answer& a) {
        // On an error the body stands in for the names, so a failed comparison prints the server's
        // answer.
        if (a.errcode() != 0) return a.body;
        std::string out;
        for (const auto& row : a.data().as_array())
            out += (out.empty() ? "" : ",") + std::string(row.at("name").as_string());
        return out;
    }
};

TEST_F(BrandTsql, ListAndPickerFollowTheRights) {
    const struct {
        const char* user;
        const char* names;
    } cases[] = {{"BOSS", "B3,B1,B2"}, {"ONE", "B2"}, {"NONE", ""}};
    for (const auto& c : cases) {
        LogIn(c.user);
        EXPECT_EQ(Names(Post(BrandList, "{}")), c.names) << c.user;
        // The expected count comes from the text length, as each name has two characters and a
        // comma: "B3,B1,B2" is 8 / 3 + 1 = 3, and "B2" is 2 / 3 + 1 = 1. The empty string needs
        // its own branch, or it would count as 1.
        EXPECT_EQ(Post(BrandSome, "{}").data().as_array().size(),
                  std::string(c.names).empty() ? 0u : std::string(c.names).size() / 3 + 1)
            << c.user;
    }
    LogIn("BOSS");
    EXPECT_EQ(Names(Post(BrandList, R"({"filter":{"state":0}})")), "B3");
    const auto first = Post(BrandList, R"({"limit":2})");
    const std::string tag(first.extra().at("rpttag").as_string());
    // The tag continues the first run: its page held B3 and B1, so offset 2 leaves B2.
    const auto second = Post(BrandList, R"({"rpttag":")" + tag + R"(","offset":2})");
    EXPECT_EQ(Names(second), "B2");
    EXPECT_TRUE(second.extra().at("columns").is_null());
    // Any user reads any brand; the read makes its own row, enabled.
    LogIn("NONE");
    // NONE sees no brand in the list, yet get answers. The blanks around the id are dropped before
    // the lookup.
    const auto got = Post(BrandGet, R"({"id":" B1 "})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("state").as_int64(), 1);
    EXPECT_EQ(got.data().at("created_at").as_string(), "0001-01-01T00:00:00Z");
    EXPECT_EQ(Db().QueryScalar("select state from " + App("brand") + " where id = 'B1'"), "1");
    EXPECT_EQ(Post(BrandGet, R"({"id":"B9"})").errmsg(), "品牌信息不存在");
}

TEST_F(BrandTsql, WritesKeepTheirTextsAndRefuseARenameInUse) {
    LogIn("NONE");
    // NONE may not add, so getting the empty-name text shows that the name is tested before the
    // right.
    EXPECT_EQ(Post(BrandAdd, R"({"fields":[],"data":{"name":""}})").errmsg(), "品牌名称不能为空");
    EXPECT_EQ(Post(BrandAdd, R"({"fields":[],"data":{"name":"B4"}})").errmsg(), "没有新增权限");
    // With no known field to write, set succeeds without an id in its answer, even for NONE.
    EXPECT_EQ(Post(BrandSet, R"({"id":"B1","fields":["other"],"data":{}})").body, R"({"errcode":0})");
    LogIn("BOSS");
    EXPECT_EQ(Post(BrandAdd, R"({"fields":[],"data":{"name":"B1"}})").errmsg(), "品牌已经存在");
    // An empty fields array does not mean nothing to write: name and remark are both taken from
    // data.
    EXPECT_EQ(Post(BrandAdd, R"({"fields":[],"data":{"name":"B4","remark":"r"}})").body,
              R"({"data":{"id":"B4"},"errcode":0})");
    // A brand added without a state is stored with 0, unlike the row made by get, which starts at
    // 1.
    EXPECT_EQ(
        Db().QueryScalar("select concat(state, '|', remark) from " + App("v_brand") + " where id = 'B4'"),
        "0|r");
    EXPECT_EQ(Post(BrandSet, R"({"id":"B4","fields":["name"],"data":{"name":"B1"}})").errmsg(),
              "品牌名称已经存在");
    EXPECT_EQ(Post(BrandSet, R"({"id":"B4","fields":["code"],"data":{"code":"B1"}})").errmsg(),
              "品牌编号已经存在");
    EXPECT_EQ(Post(BrandSet, R"({"id":"B9","fields":[],"data":{"remark":"x"}})").errmsg(), "品牌信息不存在");
    // SetUp emptied Goods, so the use that blocks this rename is ONE's RightBrand entry for B2.
    EXPECT_EQ(Post(BrandSet, R"({"id":"B2","fields":["name"],"data":{"name":"B7"}})").errmsg(),
              "品牌[B2]已被货品或品牌权限使用，不能修改名称");
    // A rename takes the own row along; only what data holds is written.
    EXPECT_EQ(Post(BrandSet, R"({"id":"B4","fields":[],"data":{"name":"B5","state":1}})").body,
              R"({"data":{"id":"B4"},"errcode":0})");
    // The remark was not in data and survives as "r", while state moves from 0 to 1. The row is
    // found under B5 although the answer still named the old id B4.
    EXPECT_EQ(
        Db().QueryScalar("select concat(state, '|', remark) from " + App("v_brand") + " where id = 'B5'"),
        "1|r");
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("brand") + " where id = 'B4'"), "0");
    EXPECT_EQ(Post(BrandDel, R"({"id":"B5"})").body, R"({"errcode":0})");
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("brand") + " where id = 'B5'"), "0");
    // Deleting a brand that is already gone succeeds, so a repeated request does no harm.
    EXPECT_EQ(Post(BrandDel, R"({"id":"B5"})").body, R"({"errcode":0})");
}

// One reading of a tag: the server's form names a run, any other tag names none (a new run),
// whatever its length or characters.
TEST_F(BrandTsql, ATagOfAnotherFormNamesNoRunWhateverItsLength) {
    LogIn("BOSS");
    // Lengths 31 and 40 lie on either side of 32, while the 32 letters g have that length but are
    // not hex digits.
    for (const std::string& tag :
         {std::string(31, 'a'), std::string(40, 'a'), std::string(32, 'g'), std::string("ab-c")}) {
        const auto a = Post(BrandList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        // The reset flag tells the caller that its offset no longer refers to the run it asked
        // for; the answer carries a fresh tag in place of the one sent.
        EXPECT_TRUE(a.extra().at("reset").as_bool()) << tag;
        EXPECT_NE(a.extra().at("rpttag").as_string(), tag);
    }
}

// A name or code of nothing but white space is an empty one, whichever engine saves it.
TEST_F(BrandTsql, BlankNamesAndCodesAreRefusedAsEmptyOnes) {
    LogIn("BOSS");
    // The blanks cover spaces, tab, line ends and the full-width space. In the raw strings \t and
    // \r\n stay as JSON escapes, so the parser turns them into the real characters.
    const struct {
        Reply (*handler)(Request&);
        const char* body;
        const char* text;
    } cases[] = {
        {BrandAdd, R"({"fields":["name"],"data":{"name":"   "}})", "品牌名称不能为空"},
        {BrandSet, R"({"id":"B1","fields":["name"],"data":{"name":"\t "}})", "品牌名称不能为空"},
        {GoodsBaseYearAdd, R"({"fields":["name"],"data":{"name":" \r\n"}})", "年份名称不能为空"},
        {GoodsBaseYearSet, R"({"id":"2024","fields":["name"],"data":{"name":"  "}})", "年份名称不能为空"},
        {GoodsBaseColorAdd, R"({"fields":[],"data":{"code":"C9","name":"　"}})", "颜色名称不能为空"},
        {GoodsBaseColorAdd, R"({"fields":[],"data":{"code":"  ","name":"红"}})", "颜色编号不能为空"},
        {PermRoleAdd, R"({"fields":["name"],"data":{"name":"  "}})", "角色名称不能为空"},
        {SalesmanAdd, R"({"fields":[],"data":{"code":"S9","name":"  "}})", "导购姓名不能为空"},
        {SalesmanSet, R"({"id":"S1","fields":["name"],"data":{"name":" "}})", "导购姓名不能为空"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.text) << c.body;
    // The three seeded brands remain and B1 keeps its name, so the refused add and set wrote
    // nothing.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictBrand"), "3");
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictBrand where Brand = 'B1'"), "1");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

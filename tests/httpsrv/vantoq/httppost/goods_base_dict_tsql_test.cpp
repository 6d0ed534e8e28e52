// The goods attribute dictionaries on the T-SQL engine: the installed list procedures over the
// stand-in ERP tables, reached through the handlers with a real session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/post_goods_base_category.h"
#include "httpsrv/vantoq/httppost/post_goods_base_year.h"
#include "support/handler_tsql_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using testing::ElementsAre;
using zucommon::util::Json;

// Starts each test from empty year, category and user tables with BOSS as the one user, an admin
// with an open session. The tests then drive the handlers through Post and look behind the replies
// through Db(), so exact row counts can be expected.
class GoodsBaseDictTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Left-over rows would upset the exact lists and counts below. Right is a reserved word in
        // T-SQL, hence the brackets.
        for (const char* table : {"dbo.DictYear", "dbo.DictCategory", "dbo.[Right]"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("delete from " + App("ztuser"));
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', 'BOSS')");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1)");
        LogIn("BOSS");
    }

    // The names in reply order. A failed reply gives an empty list, the same as an empty result,
    // so callers assert errcode first.
    static std::vector<std::string> Names(const Answer& a) {
        std::vector<std::string> out;
        if (a.errcode() != 0) return out;
        for (const Json& row : a.data().as_array())
            out.emplace_back(row.as_object().at("name").as_string());
        return out;
    }
    static std::string Tag(const Answer& a) { return std::string(a.extra().at("rpttag").as_string()); }
};

// Install runs here in the test body and must report no error; then each procedure has to exist
// under the name App builds.
TEST_F(GoodsBaseDictTsql, TheInstallerMakesTheFifteenProceduresAgain) {
    ASSERT_EQ(Database().Install(), std::nullopt);
    for (const char* name :
         {"p_goods_base_category_list", "p_goods_base_category2_list", "p_goods_base_material_list",
          "p_goods_base_series_list", "p_goods_base_season_list", "p_goods_base_sex_list",
          "p_goods_base_style_list", "p_goods_base_made_in_list", "p_goods_base_inside_material_list",
          "p_goods_base_fill_material_list", "p_goods_base_unit_list", "p_goods_base_year_list",
          "p_goods_base_item_list", "p_goods_base_execute_standard_list",
          "p_goods_base_safe_category_list"}) {
        // object_id gives null for an unknown name, and a comparison with null matches no row, so
        // a missing procedure shows as "0" and not as an SQL error.
        EXPECT_EQ(
            Db().QueryScalar("select count(*) from sys.objects where object_id = object_id(?)", App(name)),
            "1")
            << name;
    }
}

TEST_F(GoodsBaseDictTsql, YearsAddedListedNewestFirstPagedRenamedReadAndDeleted) {
    // The years go in as 2023, 2025, 2024, so the newest-first order of the list cannot come from
    // the order of insertion.
    for (const char* year : {"2023", "2025"})
        ASSERT_EQ(
            Post(GoodsBaseYearAdd, std::string(R"({"fields":[],"data":{"name":)") + year + "}}").errcode(),
            0);
    // The new id is the name itself. The name is stored whether "fields" lists it, as here, or is
    // empty, as in the loop above.
    EXPECT_EQ(Post(GoodsBaseYearAdd, R"({"fields":["name"],"data":{"name":"2024"}})").body,
              R"({"data":{"id":"2024"},"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseYearAdd, R"({"fields":[],"data":{"name":"2024"}})").errmsg(), "年份名称已经存在");

    // Without an rpttag this starts a new run: the offset of 40 is echoed in extra, but the rows
    // still begin at the first one. The limit of 2 cuts the three years to 2025 and 2024, while
    // rptcount tells the full 3.
    const auto first = Post(GoodsBaseYearList, R"({"limit":2,"offset":40})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_THAT(Names(first), ElementsAre("2025", "2024"));
    EXPECT_EQ(first.extra().at("rptcount").as_int64(), 3);
    EXPECT_EQ(first.extra().at("offset").as_int64(), 40);
    const std::string tag = Tag(first);

    // The run's report table and its registration stay for the next pages and the clean-up.
    EXPECT_EQ(Db().QueryScalar("select count(*) from kxrpt.r" + tag), "3");
    const auto reg = Db().Query("select name, cuserid from " + App("rpttable") + " where id = ?", tag);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].Text("name"), "goods_base_year.list");
    EXPECT_EQ(reg[0].Text("cuserid"), "BOSS");

    // With the tag the offset does count: skipping 2 of the 3 stored rows leaves 2023. Its rptid
    // is 3 because rows are numbered over the whole run, not per page.
    const auto second = Post(GoodsBaseYearList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_THAT(Names(second), ElementsAre("2023"));
    EXPECT_EQ(second.data().as_array()[0].as_object().at("rptid").as_int64(), 3);
    EXPECT_FALSE(second.extra().contains("rptcount"));
    EXPECT_TRUE(second.extra().at("columns").is_null());

    // The name is also the key, so a rename changes the id: 2023 is reachable as 2022 from here
    // on.
    EXPECT_EQ(Post(GoodsBaseYearSet, R"({"id":"2023","fields":[],"data":{"name":"2022"}})").body,
              R"({"data":{"id":"2022"},"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseYearSet, R"({"id":"2022","fields":[],"data":{"name":"2025"}})").errmsg(),
              "年份名称已经存在");
    EXPECT_EQ(Post(GoodsBaseYearSet, R"({"id":"1999","fields":[],"data":{"name":"1998"}})").errmsg(),
              "货品年份信息不存在");
    // Blanks around the id are ignored.
    EXPECT_EQ(Post(GoodsBaseYearGet, R"({"id":" 2022 "})").body,
              R"({"data":{"id":"2022","name":"2022","state":1},"errcode":0})");
    // Deleting is repeatable: the second call finds nothing and still succeeds, whereas reading
    // the deleted year is an error.
    EXPECT_EQ(Post(GoodsBaseYearDel, R"({"id":"2022"})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseYearDel, R"({"id":"2022"})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseYearGet, R"({"id":"2022"})").errmsg(), "货品年份信息不存在");
    // Three years were added, one was renamed and then deleted, which leaves 2024 and 2025; the
    // refused calls added nothing.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.DictYear"), "2");
}

TEST_F(GoodsBaseDictTsql, KeywordsAndNameBothFilterAndPercentIsAWildcard) {
    Db().Exec(
        "insert into dbo.DictCategory (Category) values (N'男衬衫'), (N'女衬衫'), (N'男裤'), (N'外套')");
    struct Case {
        const char* filter;
        std::vector<std::string> names;
    };
    // Both filters match anywhere in the name and are joined by "and": 男 alone finds 男衬衫 and 男裤,
    // and 衬 then keeps the first. In 男%衫 the percent sign spans the 衬.
    const Case cases[] = {
        {R"({"keywords":"男","name":"衬"})", {"男衬衫"}},
        {R"({"keywords":"男%衫"})", {"男衬衫"}},
        {R"({"name":"衬衫"})", {"女衬衫", "男衬衫"}},
        {R"({"keywords":"无"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const auto a = Post(GoodsBaseCategoryList, std::string(R"({"filter":)") + c.filter + "}");
        ASSERT_EQ(a.errcode(), 0) << a.body;
        // The order of Chinese names is the collation's.
        EXPECT_THAT(Names(a), testing::UnorderedElementsAreArray(c.names));
    }
    // Only the asked columns come back.
    const auto named = Post(GoodsBaseCategoryList, R"({"outfields":["name"],"filter":{"name":"裤"}})");
    ASSERT_EQ(named.errcode(), 0) << named.body;
    // ordidx and rptid come along although outfields asks for the name alone.
    EXPECT_EQ(zucommon::util::ToJson(named.data()), R"([{"name":"男裤","ordidx":1,"rptid":1}])");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

// Customer groups and sorts on the T-SQL engine: the installed list procedures with a second
// page, and the dictionary operations with their texts, through the handlers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/basic/post_customer_group.h"
#include "httpsrv/vantoq/httppost/basic/post_customer_sort.h"
#include "httpsrv/vantoq/httppost/basic/post_mode.h"
#include "httpsrv/vantoq/httppost/basic/post_pf_salesman.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testing::ElementsAre;

// Runs the small customer dictionaries through their handlers on a T-SQL database: groups, sorts
// and salesmen in one shared loop, modes in a test of their own. A list's first answer carries a
// report tag, and a later page sends that tag back with an offset. Rows are created through the
// add handlers, so the lists read what the adds wrote. The setup clears the dictionary tables and
// leaves one administrator, BOSS, who signs in for both tests.
class CustomerDictTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // After a skip or a failure in the base fixture the statements below must not be run.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* table : {"dbo.DictGroup", "dbo.DictSort", "dbo.DictMode", "dbo.DictSaleman",
                                  "dbo.[Right]", "vantoq.ztuser"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1)");
    }
    // An error answer comes back as a list holding its body, so a failed comparison prints what
    // the server said. On success each row must have a text `name`.
    static std::vector<std::string> Names(const Answer& a) {
        if (a.errcode() != 0) return {a.body};
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.as_object().at("name").as_string());
        return out;
    }
};

TEST_F(CustomerDictTsql, GroupsAndSortsListPageAndWrite) {
    // The entries are filled in by position, and the texts come in the order empty, exists, not
    // found. Handlers share one type and texts another, so the compiler does not notice a swap.
    const struct {
        ReplyFunc list, get, add, set, del, some;
        const char* table;
        const char* empty;
        const char* exists;
        const char* not_found;
    } cases[] = {
        {CustomerGroupList, CustomerGroupGet, CustomerGroupAdd, CustomerGroupSet, CustomerGroupDel,
         CustomerGroupSome, "dbo.DictGroup", "客户组不能为空", "客户组已经存在", "客户组信息不存在"},
        {CustomerSortList, CustomerSortGet, CustomerSortAdd, CustomerSortSet, CustomerSortDel,
         CustomerSortSome, "dbo.DictSort", "客户类别不能为空", "客户类别已经存在", "客户类别信息不存在"},
        {PfSalesmanList, PfSalesmanGet, PfSalesmanAdd, PfSalesmanSet, PfSalesmanDel, PfSalesmanSome,
         "dbo.DictSaleman", "姓名不能为空", "姓名已经存在", "销售员信息不存在"},
    };
    LogIn("BOSS");
    // Each case works on its own table and leaves two rows there; the salesmen come last, and
    // their two rows are used again after the loop.
    for (const auto& c : cases) {
        // Three rows with a limit of two make a full first page and a second page of one row.
        for (const char* name : {"乙", "甲", "丙"})
            ASSERT_EQ(
                Post(c.add, std::string(R"({"fields":[],"data":{"name":")") + name + R"("}})").errcode(), 0);
        EXPECT_EQ(Post(c.add, R"({"fields":[],"data":{"name":"甲"}})").errmsg(), c.exists);
        EXPECT_EQ(Post(c.add, R"({"fields":[],"data":{"name":""}})").errmsg(), c.empty);

        const auto first = Post(c.list, R"({"limit":2})");
        ASSERT_EQ(first.errcode(), 0) << first.body;
        EXPECT_EQ(first.data().as_array().size(), 2u);
        EXPECT_EQ(first.extra().at("rptcount").as_int64(), 3);
        const std::string tag(first.extra().at("rpttag").as_string());
        // The offset counts the rows already read. The row number `rptid` runs through the whole
        // report, so the only row of this page is number 3, not 1.
        const auto second = Post(c.list, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
        ASSERT_EQ(second.errcode(), 0) << second.body;
        ASSERT_EQ(second.data().as_array().size(), 1u);
        EXPECT_EQ(second.data().as_array()[0].as_object().at("rptid").as_int64(), 3);
        std::vector<std::string> all = Names(first);
        all.push_back(Names(second).front());
        // The listed order is not checked here, only that the two pages together hold each name
        // once. The sort goes by bytes, which puts 丙 before 乙 before 甲, unlike the pinyin order.
        std::vector<std::string> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"丙", "乙", "甲"})) << c.table;
        EXPECT_EQ(Names(Post(c.list, R"({"filter":{"name":"甲"}})")), std::vector<std::string>{"甲"});

        // In these dictionaries the name is the id: renaming 丙 to 丁 answers the new id, and the
        // calls after it must use 丁.
        EXPECT_EQ(Post(c.set, R"({"id":"丙","fields":[],"data":{"name":"丁"}})").body,
                  R"({"data":{"id":"丁"},"errcode":0})");
        EXPECT_EQ(Post(c.set, R"({"id":"无","fields":[],"data":{"name":"戊"}})").errmsg(), c.not_found);
        EXPECT_EQ(Post(c.get, R"({"id":"丁"})").body,
                  R"({"data":{"id":"丁","name":"丁","state":1},"errcode":0})");
        EXPECT_EQ(Post(c.some, R"({"filter":{"keywords":"丁"}})").body,
                  R"({"data":[{"id":"丁","name":"丁"}],"errcode":0})");
        EXPECT_EQ(Post(c.del, R"({"id":"丁"})").body, R"({"errcode":0})");
        // The second delete finds nothing and still answers errcode 0.
        EXPECT_EQ(Post(c.del, R"({"id":"丁"})").body, R"({"errcode":0})");
        // Three names were added, one was renamed and then deleted, which leaves two.
        EXPECT_EQ(Db().QueryScalar(std::string("select count(*) from ") + c.table), "2");
    }

    // The salesmen's second generation pages the same table and drops its finished report.
    const auto v2 = Post(PfSalesmanV2List, R"({"limit":5})");
    ASSERT_EQ(v2.errcode(), 0) << v2.body;
    // The limit of 5 covers both remaining salesmen, so this first page is also the last one and
    // the report can go at once.
    EXPECT_EQ(Names(v2).size(), 2u);
    EXPECT_EQ(v2.extra().at("fixedLeftColumns").as_int64(), 1);
    const std::string tag(v2.extra().at("rpttag").as_string());
    // object_id gives null for a table that does not exist, which reaches the test as nullopt; the
    // tag is still in the answer although its table is gone.
    EXPECT_EQ(Db().QueryScalar("select object_id('kxrpt.r" + tag + "', 'U')"), std::nullopt);
    // The first generation shows the row numbers only, and a page repeats the filter.
    const auto first = Post(PfSalesmanList, R"({"limit":1,"filter":{"keywords":"乙"}})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_TRUE(first.extra().at("showSn").as_bool());
    EXPECT_FALSE(first.extra().contains("fixedLeftColumns"));
    // Of the two names left only 乙 holds the keyword, so offset 1 lies behind the last match; the
    // page must still succeed. Column headings and the row number flag belong to the first page's
    // answer, as the checks below show.
    const auto page =
        Post(PfSalesmanList, R"({"rpttag":")" + std::string(first.extra().at("rpttag").as_string()) +
                                 R"(","offset":1,"limit":1,"filter":{"keywords":"乙"}})");
    ASSERT_EQ(page.errcode(), 0) << page.body;
    EXPECT_FALSE(page.extra().contains("columns"));
    EXPECT_FALSE(page.extra().contains("showSn"));
}

// Modes are a second-generation dictionary: the report numbers the rows by the order asked for and
// goes once its last page is read.
TEST_F(CustomerDictTsql, ModesPageThroughTheSecondGenerationList) {
    LogIn("BOSS");
    for (const char* name : {"补货", "订货", "铺货"})
        ASSERT_EQ(Post(ModeAdd, std::string(R"({"fields":[],"data":{"name":")") + name + R"("}})").errcode(),
                  0);
    EXPECT_EQ(Post(ModeAdd, R"({"fields":[],"data":{"name":"补货"}})").errmsg(), "方式已经存在");
    EXPECT_EQ(Post(ModeAdd, R"({"fields":[],"data":{"name":""}})").errmsg(), "方式不能为空");
    const auto first = Post(ModeList, R"({"limit":2})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(first.data().as_array().size(), 2u);
    EXPECT_TRUE(first.extra().at("showSn").as_bool());
    const std::string tag(first.extra().at("rpttag").as_string());
    // Offset 2 reaches the third and last of the three modes, so the report table must be gone
    // right after this answer.
    const auto second = Post(ModeList, R"({"rpttag":")" + tag + R"(","offset":2,"limit":2})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    ASSERT_EQ(second.data().as_array().size(), 1u);
    EXPECT_EQ(second.data().as_array()[0].as_object().at("rptid").as_int64(), 3);
    EXPECT_EQ(Db().QueryScalar("select object_id('kxrpt.r" + tag + "', 'U')"), std::nullopt);
    EXPECT_EQ(Post(ModeSet, R"({"id":"无","fields":[],"data":{"name":"戊"}})").errmsg(), "方式信息不存在");
    EXPECT_EQ(Post(ModeDel, R"({"id":"铺货"})").body, R"({"errcode":0})");
    // A body without filter or limit is enough for the pick. 铺货 was deleted just before, so two of
    // the three modes remain.
    EXPECT_EQ(Post(ModeSome, "{}").body,
              R"({"data":[{"id":"补货","name":"补货"},{"id":"订货","name":"订货"}],"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

// Companies on the T-SQL engine: add, list (both generations), set with a change of code, get and
// delete through the handlers, and the refusals that keep warehouses' companies in place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/background.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/httppost/basic/post_company.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::basic {
namespace {

using testing::ElementsAre;

// Runs the company handlers against emptied tables with two operators: BOSS is an administrator,
// and U1 has neither that flag nor a role, so U1 shows the refusals for missing rights.
class CompanyTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Background work runs inside the call that starts it, so its effects are complete when
        // Post returns and nothing is left running into the next test.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        for (const char* table : {"dbo.Company", "dbo.Warehouse", "dbo.[Right]", "vantoq.ztuser",
                                  "vantoq.ztuser_role", "vantoq.perm_role", "vantoq.perm_role_detail"})
            Db().Exec(std::string("delete from ") + table);
        Db().Exec("insert into dbo.[Right] (UserNo, UserName) values ('BOSS', N'老板'), ('U1', N'张')");
        Db().Exec("insert into vantoq.ztuser (id, isadmin) values ('BOSS', 1), ('U1', 0)");
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        HandlerTsqlTest::TearDown();
    }
    // In T-SQL a string joined with NULL is NULL, so a joined select that equals its expected text
    // also proves that none of its columns is NULL.
    static std::string Cell(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
    // A failed answer comes back as its whole body in place of the codes, so the mismatch message
    // shows the error.
    static std::vector<std::string> Codes(const Answer& a) {
        if (a.errcode() != 0) return {a.body};
        std::vector<std::string> out;
        for (const auto& row : a.data().as_array())
            out.emplace_back(row.as_object().at("code").as_string());
        return out;
    }
};

TEST_F(CompanyTsql, AddListSetGetDel) {
    LogIn("U1");
    // The code is in data but not in fields, and a non-empty field list decides what is read, so
    // it counts as missing. The next call has an empty list, which takes everything in data and
    // gets as far as the missing name.
    EXPECT_EQ(Post(CompanyAdd, R"({"fields":["tel"],"data":{"code":"c1","name":"甲","tel":"1"}})").errmsg(),
              "公司编号不能为空");
    EXPECT_EQ(Post(CompanyAdd, R"({"fields":[],"data":{"code":"c1"}})").errmsg(), "公司名称不能为空");
    // The right to add is checked only after the required values, so this complete body is the
    // first to reach it.
    EXPECT_EQ(Post(CompanyAdd, R"({"fields":[],"data":{"code":"c1","name":"甲"}})").errmsg(), "没有新增权限");
    // With no known field named there is nothing to write; the call succeeds even without the
    // right and adds no row.
    EXPECT_EQ(Post(CompanyAdd, R"({"fields":["nothing"],"data":{}})").errcode(), 0);
    EXPECT_EQ(Cell("select count(*) from dbo.Company"), "0");

    LogIn("BOSS");
    const auto added = Post(CompanyAdd, R"({"fields":[],"data":{"code":"c1","name":"甲公司","tel":"021"}})");
    ASSERT_EQ(added.errcode(), 0) << added.body;
    // Adding turns the code into upper case: c1 is stored as C1.
    EXPECT_EQ(added.data().at("id"), "C1");
    // The name also fills the short name, and the address that was not sent is stored as an empty
    // string.
    EXPECT_EQ(Cell("select Company_Abv + '|' + Tel + '|' + Address from dbo.Company where Company_ID = 'C1'"),
              "甲公司|021|");
    EXPECT_EQ(Post(CompanyAdd, R"({"fields":[],"data":{"code":"C1","name":"又一"}})").errmsg(),
              "公司编号已经存在");
    ASSERT_EQ(
        Post(CompanyAdd, R"({"fields":[],"data":{"code":"B2","name":"乙公司","address":"路"}})").errcode(),
        0);

    const auto first = Post(CompanyList, R"({"limit":1})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    // B2 was added after C1 but comes first, so the list is ordered by code.
    EXPECT_THAT(Codes(first), ElementsAre("B2"));
    EXPECT_EQ(first.extra().at("fixedLeftColumns").as_int64(), 2);
    // The second page passes back the tag from the first answer; offset 1 with limit 1 then gives
    // the second company.
    const std::string tag(first.extra().at("rpttag").as_string());
    EXPECT_THAT(Codes(Post(CompanyList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1})")),
                ElementsAre("C1"));
    // The keyword is found in the address, which only B2 has.
    EXPECT_THAT(Codes(Post(CompanyList, R"({"filter":{"keywords":"路","_type_":"select"}})")),
                ElementsAre("B2"));
    const auto v2 = Post(CompanyV2List, R"({"extra":{"outitems":["tel"]},"filter":{"_type_":"select"}})");
    ASSERT_EQ(v2.errcode(), 0) << v2.body;
    EXPECT_THAT(Codes(v2), ElementsAre("B2", "C1"));
    EXPECT_EQ(v2.extra().at("columns").as_array().back().at("field"), "code");

    // A set with no field list writes only what data holds; the code keeps its case.
    ASSERT_EQ(Post(CompanySet, R"({"id":"B2","fields":[],"data":{"tel":"9"}})").errcode(), 0);
    EXPECT_EQ(Cell("select Company_Na + '|' + Tel + '|' + Address from dbo.Company where Company_ID = 'B2'"),
              "乙公司|9|路");
    EXPECT_EQ(Post(CompanySet, R"({"id":"B2","fields":["code"],"data":{"code":"C1"}})").errmsg(),
              "公司编号已经存在");
    EXPECT_EQ(Post(CompanySet, R"({"id":"NONE","fields":["tel"],"data":{"tel":"1"}})").errmsg(),
              "公司信息不存在");
    EXPECT_EQ(Post(CompanySet, R"({"id":"B2","fields":["code"],"data":{"code":"b3"}})").body,
              R"({"data":{"id":"b3"},"errcode":0})");

    // Both keys name an existing company, and the code wins over the id: the answer is b3, the
    // former B2.
    auto got = Post(CompanyGet, R"({"id":"C1","code":"b3"})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("name"), "乙公司");
    EXPECT_EQ(Post(CompanyGet, R"({"id":"NONE"})").errmsg(), "公司信息不存在");

    // A warehouse's company keeps its code and stays.
    Db().Exec(
        "insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, Company_ID) values ('W1', N'仓', 'C1')");
    EXPECT_EQ(Post(CompanySet, R"({"id":"C1","fields":["code"],"data":{"code":"C9"}})").errmsg(),
              "公司已经被使用，不能修改公司编号");
    EXPECT_EQ(Post(CompanyDel, R"({"id":"C1"})").errmsg(), "公司已经被仓库使用，不能被删除");
    // Deleting an unknown company counts as success, unlike getting or setting one.
    EXPECT_EQ(Post(CompanyDel, R"({"id":"NONE"})").body, R"({"errcode":0})");
    ASSERT_EQ(Post(CompanyDel, R"({"id":"b3"})").errcode(), 0);
    // The one left is C1, which the warehouse holds.
    EXPECT_EQ(Cell("select count(*) from dbo.Company"), "1");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::basic

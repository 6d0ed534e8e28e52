// Shop assistants on the T-SQL engine: the ERP's BuisnessMan rows with their own rows; the list
// with its arguments on every page, get with its own row made in the background, the writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/dbutil/background.h"
#include "httpsrv/vantoq/httppost/post_salesman.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost {
namespace {

// Each test starts from two users, one shop and two assistants inserted straight into the dbo
// tables. BOSS has isadmin 1 and NONE has 0, so LogIn decides whether a write gets past the right
// checks. Codes and Scalar turn replies and table contents into strings that one comparison can
// check.
class SalesmanTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that call, so without this check the
        // inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        // Tasks run inline on the calling thread, so the own row that a get makes can be counted
        // as soon as Post returns, without waiting.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        EmptyTables({"[Right]", "BuisnessMan", "Customer"}, {"salesman", "ztuser"});
        Db().Exec(
            "insert into dbo.[Right] (UserNo, UserName, ShutOut) values ('BOSS', 'Boss', 0), ('NONE', "
            "'None', 0)");
        Db().Exec("insert into " + App("ztuser") + " (id, isadmin) values ('BOSS', 1), ('NONE', 0)");
        // Only S1 exists as a shop. A2 below points at S9, so its shop name has nothing to come
        // from and reads null.
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, Customer_Na, Abbrev, Mathod) values ('S1', N'一店', "
            "N'一', N'自营')");
        // Assistants entered in the ERP: no own rows; A2 disabled.
        Db().Exec(
            "insert into dbo.BuisnessMan (BuisnessManID, Name, Tel1, CustomerID, ShutOut, WorkDate) values "
            "('A1', N'乙', '131', 'S1', 0, '2024-03-01'), ('A2', N'甲', '132', 'S9', 1, null)");
    }
    void TearDown() override {
        // An empty function replaces the inline runner, which would otherwise stay in force for
        // later tests in the same process.
        common::dbutil::SetDbBackgroundForTest({});
        HandlerTsqlTest::TearDown();
    }
    // Joins the codes in reply order, so one comparison checks both the rows and their order. No
    // rows give an empty string; a failed reply gives its body, which then shows up in the
    // mismatch.
    static std::string Codes(const Answer& a) {
        if (a.errcode() != 0) return a.body;
        std::string out;
        for (const auto& row : a.data().as_array())
            out += (out.empty() ? "" : ",") + std::string(row.at("code").as_string());
        return out;
    }
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("<null>"); }
};

TEST_F(SalesmanTsql, ListByNameWithItsArgumentsOnEveryPage) {
    LogIn("NONE");
    // Name order is the reverse of code order here: 甲 (jia) sorts before 乙 (yi).
    EXPECT_EQ(Codes(Post(SalesmanList, "{}")), "A2,A1");
    // State 0 picks the disabled A2, while 2 and -1 both leave the list unfiltered. Keywords need
    // the whole number, so "131" finds A1 and "13" finds nothing, but mobile accepts a part and
    // "13" finds both.
    const struct {
        const char* filter;
        const char* codes;
    } cases[] = {
        {R"({"state":0})", "A2"},     {R"({"state":2})", "A2,A1"},
        {R"({"state":-1})", "A2,A1"}, {R"({"keywords":"131"})", "A1"},
        {R"({"keywords":"13"})", ""}, {R"({"mobile":"13"})", "A2,A1"},
        {R"({"married":1})", ""},     {R"({"created_begin":"2000-01-01"})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(Post(SalesmanList, std::string(R"({"filter":)") + c.filter + "}")), c.codes)
            << c.filter;

    const auto first = Post(SalesmanList, R"({"limit":1,"outfields":["code","mobile"]})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    EXPECT_EQ(first.data().as_array()[0].as_object().size(), 4u);  // rptid, ordidx, code, mobile
    EXPECT_EQ(first.data().as_array()[0].at("mobile").as_string(), "132");
    // Only the two requested fields are described as columns; rptid and ordidx travel in the rows
    // without a heading.
    EXPECT_EQ(first.extra().at("columns").as_array().size(), 2u);
    EXPECT_TRUE(first.extra().at("showSn").as_bool());
    const std::string tag(first.extra().at("rpttag").as_string());
    // The tag from the first reply ties this page to the same report. Offset 1 skips A2, and the
    // outfields are sent again so that the row keeps its four members.
    const auto second = Post(
        SalesmanList, R"({"rpttag":")" + tag + R"(","offset":1,"limit":1,"outfields":["code","mobile"]})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    EXPECT_EQ(Codes(second), "A1");
    EXPECT_EQ(second.data().as_array()[0].as_object().size(), 4u);
    EXPECT_FALSE(second.extra().contains("columns"));
    // A whole filter is not among the procedure's parameters and never fails the list.
    EXPECT_EQ(Codes(Post(SalesmanList, R"({"one_filter":true,"extra":{"x":1},"filter":{"code":"A1"}})")),
              "A1");
}

TEST_F(SalesmanTsql, GetMakesTheOwnRow) {
    LogIn("NONE");
    // The blanks around the number are trimmed, so " A1 " finds A1.
    const auto got = Post(SalesmanGet, R"({"id":" A1 "})");
    ASSERT_EQ(got.errcode(), 0) << got.body;
    EXPECT_EQ(got.data().at("shop_name").as_string(), "一店");
    EXPECT_EQ(got.data().at("work_date").as_string(), "2024-03-01");
    EXPECT_EQ(got.data().at("state").as_int64(), 1);
    EXPECT_TRUE(got.data().at("avatar_url").is_null());
    EXPECT_TRUE(got.data().at("created_at").is_null());
    // The null created_at above and this count of 1 belong to the same call: the reply shows no
    // creation time, yet the own row exists afterwards.
    EXPECT_EQ(Scalar("select count(*) from " + App("salesman") + " where id = 'A1'"), "1");
    // When both are sent, code wins over id: the answer is A2, with no shop name and with state 0
    // from its ShutOut of 1.
    const auto by_code = Post(SalesmanGet, R"({"id":"A1","code":"A2"})");
    ASSERT_EQ(by_code.errcode(), 0) << by_code.body;
    EXPECT_TRUE(by_code.data().at("shop_name").is_null());
    EXPECT_EQ(by_code.data().at("state").as_int64(), 0);
    EXPECT_EQ(Post(SalesmanGet, R"({"id":"A9"})").errmsg(), "导购员信息不存在");
}

TEST_F(SalesmanTsql, AddSetAndDelKeepTheirTexts) {
    LogIn("NONE");
    // NONE may not add, yet the first two bodies are refused for their missing values, so those
    // checks come before the right check.
    const struct {
        const char* body;
        const char* errmsg;
    } refused[] = {
        {R"({"fields":[],"data":{"name":"N"}})", "导购编号不能为空"},
        {R"({"fields":[],"data":{"code":"a3"}})", "导购姓名不能为空"},
        {R"({"fields":[],"data":{"code":"a3","name":"N"}})", "没有新增权限"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Post(SalesmanAdd, c.body).errmsg(), c.errmsg) << c.body;
    // A set naming only an unknown field succeeds before the right is checked; NONE would
    // otherwise be refused here.
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A1","fields":["other"],"data":{}})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A1","fields":["name"],"data":{"name":""}})").errmsg(),
              "导购姓名不能为空");
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A1","fields":[],"data":{"remark":"r"}})").errmsg(), "没有修改权限");
    EXPECT_EQ(Post(SalesmanDel, R"({"id":"A1"})").errmsg(), "没有删除权限");

    LogIn("BOSS");
    EXPECT_EQ(Post(SalesmanAdd, R"({"fields":[],"data":{"code":"a1","name":"N"}})").errmsg(),
              "导购编号已经存在");
    // Upper-cased code; no state disables; a blank date is no date; married only for 1.
    EXPECT_EQ(
        Post(SalesmanAdd,
             R"({"fields":[],"data":{"code":"a3","name":"丙","work_date":"","married":1,"avatar_url":"u"}})")
            .body,
        R"({"data":{"id":"A3"},"errcode":0})");
    // concat turns NULL into an empty string, so isnull spells out the missing date. A blank text
    // converted by SQL Server would have become 1900-01-01.
    EXPECT_EQ(
        Scalar(
            "select concat(ShutOut, '|', Marriage, '|', isnull(convert(varchar(10), WorkDate, 120), 'null')) "
            "from dbo.BuisnessMan where BuisnessManID = 'A3'"),
        "1|1|null");
    // The view's state is the inverse of ShutOut, so the 1 stored above reads as 0 here. The
    // creator is the logged-in user.
    EXPECT_EQ(Scalar("select concat(state, '|', married, '|', avatar_url, '|', cuserid) from " +
                     App("v_salesman") + " where id = 'A3'"),
              "0|1|u|BOSS");
    // On an add, state 2 comes out enabled, whereas the set further down turns the same 2 into
    // disabled.
    EXPECT_EQ(Post(SalesmanAdd, R"({"fields":[],"data":{"code":"a4","name":"丁","state":2,"married":2}})")
                  .errcode(),
              0);
    EXPECT_EQ(Scalar("select concat(state, '|', married) from " + App("v_salesman") + " where id = 'A4'"),
              "1|0");

    // Set keeps the letter case of a new code; state 2 disables; only what data holds is written.
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A3","fields":["code"],"data":{"code":"A1"}})").errmsg(),
              "导购编号已经存在");
    // A bill of its own number is no duplicate: A3 may be sent its present code.
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A3","fields":["code"],"data":{"code":"A3"}})").errcode(), 0);
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A9","fields":[],"data":{"remark":"r"}})").errmsg(),
              "导购员信息不存在");
    EXPECT_EQ(Post(SalesmanSet, R"({"id":"A4","fields":[],"data":{"state":2,"work_date":""}})").errcode(), 0);
    EXPECT_EQ(Scalar("select concat(s.state, '|', b.Name) from " + App("v_salesman") +
                     " s join dbo.BuisnessMan b on "
                     "b.BuisnessManID = s.id where s.id = 'A4'"),
              "0|丁");
    // A changed code moves the ERP row and the own row together, and the reply carries the new id.
    // static_file_id is named in fields but absent from data, so it is stored as an empty string.
    EXPECT_EQ(
        Post(SalesmanSet, R"({"id":"A4","fields":["code","static_file_id"],"data":{"code":"ab5"}})").body,
        R"({"data":{"id":"ab5"},"errcode":0})");
    EXPECT_EQ(Scalar("select count(*) from dbo.BuisnessMan where BuisnessManID = 'ab5'"), "1");
    EXPECT_EQ(Scalar("select count(*) from " + App("salesman") + " where id = 'ab5' and static_file_id = ''"),
              "1");

    EXPECT_EQ(Post(SalesmanDel, R"({"id":"ab5"})").body, R"({"errcode":0})");
    EXPECT_EQ(Scalar("select count(*) from " + App("salesman") + " where id = 'ab5'"), "0");
    // Deleting a number that is already gone still succeeds, unlike a set, which refuses an
    // unknown one.
    EXPECT_EQ(Post(SalesmanDel, R"({"id":"ab5"})").body, R"({"errcode":0})");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

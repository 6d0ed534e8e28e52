// The second-generation goods dictionaries and the size types: each member through its entry,
// and the list mode they share (report runner, @rawoutfields, hints, the drop after the last page).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/post_goods_base_authorisation.h"
#include "httpsrv/vantoq/httppost/post_goods_base_manufacturer.h"
#include "httpsrv/vantoq/httppost/post_goods_base_newold.h"
#include "httpsrv/vantoq/httppost/post_goods_base_property.h"
#include "httpsrv/vantoq/httppost/post_goods_base_reserve1.h"
#include "httpsrv/vantoq/httppost/post_goods_base_xingzhi.h"
#include "httpsrv/vantoq/httppost/post_goods_size_type.h"
#include "services/rpt_runner.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Describes one dictionary by its handlers, its SQL names and its texts, so that one test body can
// run against each of them. It is filled by position, so a change in the order of the fields has
// to be repeated in the list below.
struct Member {
    std::string word;
    ReplyFunc list, ui, detail_ui, some, get, add, set, del;  // size types: list and ui only
    // The picker is the column name as the some query writes it, in lower case, while column is
    // the spelling in the other statements. The last three are the messages for an empty name, a
    // name in use and an unknown entry.
    std::string table, column, picker, label, empty, exists, not_found;
    std::string end_slidables;
};

// Pastes N into eight handler names and expands to eight initialisers separated by commas. Their
// order has to be that of the handler fields in Member: as the handlers share one type, a swapped
// pair would still compile.
#define VANTOQ_DICT2_HANDLERS(N)                                                            \
    GoodsBase##N##List, GoodsBase##N##UIGet, GoodsBase##N##DetailUIGet, GoodsBase##N##Some, \
        GoodsBase##N##Get, GoodsBase##N##Add, GoodsBase##N##Set, GoodsBase##N##Del

// The list is built on the first call and then shared by reference. The size types stand last,
// with six null handlers and empty texts, and the test that walks the list depends on that
// position.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"goods_base_authorisation", VANTOQ_DICT2_HANDLERS(Authorisation), "DictAuthorisation",
         "Authorisation", "authorisation", "货品授权", "货品授权不能为空", "货品授权已经存在",
         "货品授权信息不存在", R"([{"label":"详情","type":"detail"}])"},
        {"goods_base_manufacturer", VANTOQ_DICT2_HANDLERS(Manufacturer), "DictManufacturer", "Manufacturer",
         "manufacturer", "厂家", "厂家不能为空", "厂家已经存在", "厂家信息不存在",
         R"([{"label":"详情","type":"detail"}])"},
        {"goods_base_newold", VANTOQ_DICT2_HANDLERS(Newold), "DictNewold", "Newold", "newold", "上市日期",
         "上市日期不能为空", "上市日期已经存在", "上市日期信息不存在",
         R"([{"label":"详情","type":"detail"}])"},
        {"goods_base_property", VANTOQ_DICT2_HANDLERS(Property), "DictProperty", "Property", "property",
         "货品属性", "货品属性不能为空", "货品属性已经存在", "货品属性信息不存在",
         R"([{"label":"详情","type":"detail"}])"},
        {"goods_base_reserve1", VANTOQ_DICT2_HANDLERS(Reserve1), "DictReserve1", "Reserve1", "reserve1",
         "折扣类别", "折扣类别不能为空", "折扣类别已经存在", "折扣类别信息不存在",
         R"([{"label":"详情","type":"detail"}])"},
        {"goods_base_xingzhi", VANTOQ_DICT2_HANDLERS(Xingzhi), "DictXingzhi", "Xingzhi", "xingzhi",
         "货品性质", "货品性质不能为空", "货品性质已经存在", "货品性质信息不存在",
         R"([{"label":"详情","type":"detail"}])"},
        {"goods_size_type", GoodsSizeTypeList, GoodsSizeTypeUIGet, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, "DictSizeType", "sizetypeid", "", "号型", "", "", "", "[]"},
    };
    return members;
}

#undef VANTOQ_DICT2_HANDLERS

Rows CountRows(int64_t n) {
    return Rows({{"", "int"}}).Add(n);
}

// In these dictionaries the name is also the key, so one text fills both id and name.
Rows EntryRows(const std::string& name) {
    return Rows({{"id", "varchar"}, {"name", "varchar"}, {"state", "int"}}).Add(name, name, 1);
}

// Builds n consecutive rows whose rptid and ordidx are both the row number: Page(16, 15) gives E16
// to E30. With n of 0 the result has columns but no row.
Rows Page(int from, int n) {
    Rows rows({{"rptid", "int"}, {"ordidx", "int"}, {"id", "varchar"}, {"name", "varchar"}});
    for (int i = from; i < from + n; ++i)
        rows.Add(i, i, "E" + std::to_string(i), "E" + std::to_string(i));
    return rows;
}

class GoodsBaseDict2Test : public testsupport::HandlerTest {
protected:
    // The base set-up runs first because the lines after it already use the fake database. The ERP
    // version is fixed because the list passes it to its procedure, where a test below expects
    // 820.
    void SetUp() override {
        HandlerTest::SetUp();
        common::dbutil::SetErpVersionForTest(std::string("820"));
        db().On("sp_getapplock").Return(CountRows(0));  // the name's lock of an add or set
    }
    // The version is set through a free function and so outlives the fixture. Clearing it here
    // keeps it from reaching tests that run later in the same process.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTest::TearDown();
    }
    // The statements of a new run of `procedure` whose report holds `count` rows.
    void ExpectNewRun(const std::string& procedure, Rows page, int64_t count) {
        db().On("^delete from dbo\\.rpttable").Affected(1);
        db().OnSql(services::RptClearSentRunSql()).Affected(0);
        // The blank after the name makes the procedure's name end there, so a longer name with the
        // same beginning doesn't match. The page is taken by value and moved on, as it isn't
        // needed afterwards.
        db().OnSql("exec dbo." + procedure + " ").Return(std::move(page));
        // The report table is named r followed by 32 hexadecimal digits. The tag differs from run
        // to run, so a pattern is used here and not a fixed name.
        db().On("^select count\\(\\*\\) from kxrpt\\.r[0-9a-f]{32}$").Return(CountRows(count));
        db().On("^update dbo\\.rpttable set rptcount").Affected(1);
        // A report this short ends with its first page, and the list then drops its table, so that
        // statement needs an answer. For the run with 40 rows and a limit of 20 it isn't
        // registered, since the table has to stay.
        if (count <= 20) db().On("if object_id\\(\\?, 'U'\\) is not null drop table kxrpt\\.r").Affected(0);
    }
    // The handler makes up the tag, so a test has to read it from the reply before it can ask for
    // a further page. A reply without it, such as an error, makes at() throw and the test fail.
    static std::string Tag(const testsupport::Posted& reply) {
        return std::string(boost::json::parse(reply.body).at("extra").at("rpttag").as_string());
    }
    // The value bound to the named argument of a procedure call.
    static Value Arg(const testsupport::FakeStatement& exec, const std::string& name) {
        // A parameter the call doesn't contain gives an empty Value and no failure, so a test can
        // compare for absence too.
        const size_t at = exec.sql.find(name + " = ?");
        if (at == std::string::npos) return Value();
        // Counts the question marks before the name to find the index of its argument. In "@rpttag
        // = ?,@offset = ?" one mark precedes @offset, so its value is args[1]. This holds as long
        // as each question mark in the text is a bound parameter.
        const auto marks =
            std::count(exec.sql.begin(), exec.sql.begin() + static_cast<std::ptrdiff_t>(at), '?');
        return exec.args.at(static_cast<size_t>(marks));
    }
    // Returns the object by value, because the parsed document it comes from is a temporary that
    // ends with this call.
    static zucommon::util::JsonObject Extra(const testsupport::Posted& reply) {
        return boost::json::parse(reply.body).at("extra").as_object();
    }
};

// Every member's verbs go through its own entry: table, column, picker column, texts, list
// procedure, UI actions and detail label.
TEST_F(GoodsBaseDict2Test, EachMemberRunsItsOperationsThroughItsEntry) {
    auto& user = LogIn("U1");
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.word);
        const std::string t = "[" + m.table + "]";
        const std::string c = m.column;
        const std::string procedure = "p_" + m.word + "_list";
        ExpectNewRun(procedure, Page(1, 1), 1);
        const auto list = Post(m.list, "{}");
        EXPECT_THAT(list.body, HasSubstr(R"("data":[{"id":"E1","name":"E1","ordidx":1,"rptid":1}])"));
        EXPECT_THAT(list.body, HasSubstr(R"("columns":[{"field":"name","title":")" + m.label +
                                         R"(","minimumWidth":100,"cwmode":"lastColumnFill"}])"));
        // The third argument ties the run to the member's own list, for example
        // goods_base_newold.list. Two members with the same text here would clear each other's
        // runs.
        EXPECT_EQ(db().All("delete from dbo.rpttable").back().args[2], Value(m.word + ".list"));

        const auto ui_data = boost::json::parse(Post(m.ui, "").body).at("data").as_object();
        EXPECT_EQ(zucommon::util::ToJson(ui_data.at("endSlidables")), m.end_slidables);
        EXPECT_EQ(ui_data.at("slidableHideIcon"), true);
        // The size types have no further handlers. This also skips the clearing of records at the
        // end of the loop, which does no harm while they are the last member.
        if (m.get == nullptr) continue;

        const std::string detail = Post(m.detail_ui, "").body;
        EXPECT_THAT(detail, HasSubstr(R"("fieldsConfig":{"name":{"labelText":")" + m.label +
                                      R"(","required":true,"maxLength":50,)"));

        user.Grant(m.word, "add").Grant(m.word, "set").Grant(m.word, "del");
        // Two names steer the writes that follow: the first is free and the second is taken, so
        // one member meets both outcomes of the add. The hints hold the tested key until the
        // insert is committed.
        const std::string dup = "select count(*) from " + t + " with (updlock, holdlock) where " + c + "=?";
        db().OnSql(dup).WithArgs({"新"}).Return(CountRows(0));
        db().OnSql(dup).WithArgs({"旧"}).Return(CountRows(1));
        db().OnSql("insert into " + t + "(" + c + ")values(?)").Affected(1);
        db().OnSql("select " + c + " id," + c + " name,cast(1 as int) state from " + t + " where " + c + "=?")
            .WithArgs({"旧"})
            .Return(EntryRows("旧"));
        db().OnSql("select " + c + " id," + c + " name,cast(1 as int) state from " + t + " where " + c + "=?")
            .WithArgs({"无"})
            .Return(Rows({{"id", "varchar"}, {"name", "varchar"}, {"state", "int"}}));
        // On a set, the duplicate test leaves out the entry's own name. It reports 0 here, so both
        // sets below reach the update.
        db().OnSql(dup + " and " + c + "<>?").Return(CountRows(0));
        db().OnSql("update " + t + " set " + c + "=? where " + c + "=?").WithArgs({"新", "旧"}).Affected(1);
        // Zero affected rows is what makes a set of an unknown entry answer with the not-found
        // message. The delete below treats the same count as a success.
        db().OnSql("update " + t + " set " + c + "=? where " + c + "=?").WithArgs({"新", "无"}).Affected(0);
        db().OnSql("delete from " + t + " where " + c + "=?").WithArgs({"旧"}).Affected(1);
        db().OnSql("delete from " + t + " where " + c + "=?").WithArgs({"无"}).Affected(0);
        // Square brackets form a character class in a regular expression, so both have to be
        // escaped. For [DictNewold] the closing bracket is cut off and the pattern becomes from
        // \[DictNewold\].
        db().On("from \\" + t.substr(0, t.size() - 1) + "\\]")
            .Return(Rows({{"id", "varchar"}, {"name", "varchar"}}).Add("旧", "旧"));

        EXPECT_EQ(Post(m.add, R"({"fields":[],"data":{"name":"新"}})").body,
                  R"({"data":{"id":"新"},"errcode":0})");
        EXPECT_EQ(Post(m.add, R"({"fields":["name"],"data":{"name":"旧"}})").errmsg(), m.exists);
        EXPECT_EQ(Post(m.add, R"({"fields":[],"data":{"name":""}})").errmsg(), m.empty);
        EXPECT_EQ(Post(m.get, R"({"id":" 旧 "})").body,
                  R"({"data":{"id":"旧","name":"旧","state":1},"errcode":0})");
        // A posted code takes precedence over the id, so the query asks for the unknown entry
        // although the id names an existing one.
        EXPECT_EQ(Post(m.get, R"({"id":"旧","code":"无"})").errmsg(), m.not_found);
        // The name is the key, so after a rename the reply carries the new name as the id.
        EXPECT_EQ(Post(m.set, R"({"id":"旧","fields":[],"data":{"name":"新"}})").body,
                  R"({"data":{"id":"新"},"errcode":0})");
        EXPECT_EQ(Post(m.set, R"({"id":"无","fields":[],"data":{"name":"新"}})").errmsg(), m.not_found);
        EXPECT_EQ(Post(m.del, R"({"id":"旧"})").body, R"({"errcode":0})");
        EXPECT_EQ(Post(m.del, R"({"id":"无"})").body, R"({"errcode":0})");
        EXPECT_EQ(Post(m.some, "{}").body, R"({"data":[{"id":"旧","name":"旧"}],"errcode":0})");
        // Earlier statements of this member also read from the table, so the last one is taken:
        // the some request was the latest post.
        const auto some = db().All("from " + t).back();
        EXPECT_THAT(some.sql, HasSubstr("select " + m.picker + " id," + m.picker + " name from " + t));
        EXPECT_THAT(some.sql, testing::EndsWith("order by " + m.picker));
        // Drops this member's records, so that lookups for the next one, such as the latest
        // rpttable delete, can't be satisfied by them.
        db().ClearRecords();
    }
}

TEST_F(GoodsBaseDict2Test, TheListUIAndTheDetailFormOfAMember) {
    LogIn("U1");
    // Compares the whole body as text, so the order of the keys is part of what is tested. The
    // length limit stands in it twice, as maxLength and as the validator's max, and both are 50.
    EXPECT_EQ(Post(GoodsBaseXingzhiDetailUIGet, "").body,
              R"({"data":{"saveFieldMaps":[{"field":"name","type":1}],"fromGroupFieldsList":[["name"]],)"
              R"("formFieldsGrouped":true,"showStateWidget":false,"canUpdateListDataWhenDel":false,)"
              R"("fieldsConfig":{"name":{"labelText":"货品性质","required":true,"maxLength":50,)"
              R"("validatorFunc":{"type":"isLengthBetween","min":1,"max":50}}},"cache":true},"errcode":0})");
    const auto ui = boost::json::parse(Post(GoodsBaseXingzhiUIGet, "").body).at("data").as_object();
    for (const char* key : {"replaceWhenDetailBack", "reloadWhenDetailBack", "slidableHideLabel"})
        EXPECT_EQ(ui.at(key), false) << key;
    EXPECT_EQ(ui.at("cache"), true);
    // For these two keys their presence is tested and not their content, so changes to the widget
    // or the sort choices don't touch this test.
    EXPECT_TRUE(ui.contains("itemWidget"));
    EXPECT_TRUE(ui.contains("orderby"));
    EXPECT_THAT(db().All("DictXingzhi"), IsEmpty());
}

TEST_F(GoodsBaseDict2Test, ANewRunPassesTheEntryColumnTheSelectModeAndTheVersion) {
    LogIn("U1");
    ExpectNewRun("p_goods_base_xingzhi_list", Page(1, 2), 40);
    // The select type has to become the flag @for_select and not a filter parameter. The order of
    // -1 has to arrive as desc on the quoted column, a."name" desc.
    const auto reply = Post(GoodsBaseXingzhiList, R"({"limit":20,"filter":{"keywords":"k","_type_":"select"},
        "orderby":[{"field":"name","order":-1}]})");
    ASSERT_EQ(reply.errcode(), 0) << reply.body;
    const std::string tag = Tag(reply);
    EXPECT_THAT(
        reply.body,
        HasSubstr(R"("extra":{"reset":true,"offset":0,"rpttag":")" + tag +
                  R"(","limit":20,"showSn":true,"fixedLeftColumns":1,"fixedLeftColumnsSm":1,)"
                  R"("allowSorting":false,"rptcount":40,"columns":[{"field":"name","title":"货品性质",)"));
    const auto exec = db().Only("exec dbo.p_goods_base_xingzhi_list");
    EXPECT_EQ(exec.sql,
              "exec dbo.p_goods_base_xingzhi_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@erp_version = ?,@keywords = ?,@rawoutfields = ?,@for_select = ?");
    // The values follow the parameters in the statement above, so the two lists have to be changed
    // together. The empty text belongs to @columns, and the true before the user id to @reset,
    // since this is a new run.
    EXPECT_THAT(exec.args, ElementsAre(Value(tag), Value(0), Value(20), Value(true), Value("U1"), Value(""),
                                       Value(R"(a."name" desc)"), Value("820"), Value("k"),
                                       Value(R"(a."name")"), Value(true)));
    EXPECT_THAT(db().All("drop table"), IsEmpty());
}

TEST_F(GoodsBaseDict2Test, OutputItemsSelectModeAndHintsByRequest) {
    struct Case {
        const char* what;
        const char* body;
        const char* rawoutfields;
        bool for_select;
        bool hints;
        const char* columns;  // nullptr: no key
    };
    // An unknown output item is dropped. When none is left, the raw field falls back to a.name
    // without quotes and the columns are an empty list. Only the text "select" sets the select
    // mode, so the number 1 is ignored and not refused. With nocolumns both the hints and the
    // columns are left out.
    const Case cases[] = {
        {"only unknown items", R"({"extra":{"outitems":["zzz"]}})", "a.name", false, true, "[]"},
        {"the entry named", R"({"extra":{"outitems":["name","zzz"]}})", R"(a."name")", false, true,
         R"([{"field":"name","title":"货品性质","minimumWidth":100,"cwmode":"lastColumnFill"}])"},
        {"another type", R"({"filter":{"_type_":"list"}})", R"(a."name")", false, true, nullptr},
        {"a type that is no text", R"({"filter":{"_type_":1}})", R"(a."name")", false, true, nullptr},
        {"select", R"({"filter":{"_type_":"select"}})", R"(a."name")", true, true, nullptr},
        {"nocolumns", R"({"nocolumns":true})", R"(a."name")", false, false, nullptr},
    };
    LogIn("U1");
    ExpectNewRun("p_goods_base_xingzhi_list", Page(1, 1), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().ClearRecords();
        const auto reply = Post(GoodsBaseXingzhiList, c.body);
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const auto exec = db().Only("exec dbo.p_goods_base_xingzhi_list");
        EXPECT_EQ(exec.sql.find("@for_select") != std::string::npos, c.for_select);
        EXPECT_EQ(Arg(exec, "@rawoutfields"), Value(c.rawoutfields));
        const auto extra = Extra(reply);
        EXPECT_EQ(extra.contains("showSn"), c.hints);
        EXPECT_EQ(extra.contains("allowSorting"), c.hints);
        // Whether columns are expected is read from the request text itself. A null entry in the
        // table therefore just skips the comparison of their content.
        EXPECT_EQ(extra.contains("columns"), std::string(c.body).find("nocolumns") == std::string::npos);
        if (c.columns) {
            EXPECT_EQ(zucommon::util::ToJson(extra.at("columns")), c.columns);
        }
        // One row of one: the first page holds every row and the report goes at once.
        EXPECT_THAT(db().All("drop table"), testing::SizeIs(1));
    }
}

// 33 entries read 15 a page: the report stays for pages one and two and goes after the third; a
// further page of it then fails in the database and is answered as an error.
TEST_F(GoodsBaseDict2Test, TheReportGoesAfterThePageThatReachesItsLastRow) {
    LogIn("U1");
    db().On("^delete from dbo\\.rpttable").Affected(1);
    db().OnSql(services::RptClearSentRunSql()).Affected(0);
    // Limited to one call, so a second new run would fail the test: the later pages have to read
    // the existing report.
    db().OnSql("exec dbo.p_goods_base_xingzhi_list ").Times(1).Return(Page(1, 15));
    db().On("^select count\\(\\*\\) from kxrpt\\.r[0-9a-f]{32}$").Return(CountRows(33));
    db().On("^update dbo\\.rpttable set rptcount").Affected(1);
    const auto first = Post(GoodsBaseXingzhiList, R"({"limit":15})");
    ASSERT_EQ(first.errcode(), 0) << first.body;
    const std::string tag = Tag(first);
    EXPECT_THAT(db().All("drop table"), IsEmpty());

    // Checks the owner and gets the row count: the stored count when it is positive, otherwise a
    // fresh count of the report table. That count needs the table to exist, so the query fails
    // once the report has been dropped.
    const std::string owner =
        "select r.cuserid, case when r.rptcount > 0 then r.rptcount else (select count(*) from "
        "kxrpt.r" +
        tag + ") end as rptcount, r.rptcount written from dbo.rpttable r where r.id = ?";
    // The answers are used up in turn. Two calls succeed, for pages two and three, and the next
    // one meets the error that SQL Server raises for a table that no longer exists.
    db().OnSql(owner).Times(2).Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U1", 33));
    db().OnSql(owner).Fail("Invalid object name 'kxrpt.r" + tag + "'.");
    db().OnSql("exec dbo.p_goods_base_xingzhi_list").Times(1).Return(Page(16, 15));
    db().OnSql("exec dbo.p_goods_base_xingzhi_list").Times(1).Return(Page(31, 3));
    db().OnSql("if object_id(?, 'U') is not null drop table kxrpt.r" + tag).Times(1).Affected(0);

    const auto second = Post(GoodsBaseXingzhiList, R"({"rpttag":")" + tag + R"(","offset":15,"limit":15})");
    ASSERT_EQ(second.errcode(), 0) << second.body;
    // The display hints belong to the first page of a run, so a page read with a tag comes without
    // them.
    EXPECT_FALSE(Extra(second).contains("showSn"));
    EXPECT_THAT(db().All("drop table"), IsEmpty());
    // Offset 30 plus the three rows returned makes 33, the row count of the report, so this page
    // triggers the drop. Page two ended at 30 and left the table alone.
    const auto third = Post(GoodsBaseXingzhiList, R"({"rpttag":")" + tag + R"(","offset":30,"limit":15})");
    ASSERT_EQ(third.errcode(), 0) << third.body;
    EXPECT_EQ(boost::json::parse(third.body).at("data").as_array().size(), 3u);
    EXPECT_THAT(db().Only("drop table").args, ElementsAre(Value("kxrpt.r" + tag)));

    // A page after the run has gone answers as an expired run, not with the database's text.
    db().OnSql("select object_id(?, 'U')").Times(1).Return(Rows({{"id", "int"}}).Add(nullptr));
    const auto after = Post(GoodsBaseXingzhiList, R"({"rpttag":")" + tag + R"(","offset":45,"limit":15})");
    EXPECT_EQ(after.errcode(), 500);
    EXPECT_EQ(after.errmsg(), "报表数据不存在或已过期，请重新查询");
    // The records aren't cleared in this test, so the count covers all four requests: the failed
    // page must not send a second drop.
    EXPECT_THAT(db().All("drop table"), testing::SizeIs(1));
}

TEST_F(GoodsBaseDict2Test, WritesWithoutTheirRightAreRefusedAfterTheEmptyName) {
    struct Case {
        ReplyFunc handler;
        const char* rule;
        const char* body;
        const char* text;
    };
    // In the first case both the name and the right are missing, and the message about the name
    // wins. The other bodies are complete, so there the right alone decides.
    const Case cases[] = {
        {GoodsBaseManufacturerAdd, "add", R"({"fields":[],"data":{"name":""}})", "厂家不能为空"},
        {GoodsBaseManufacturerAdd, "add", R"({"fields":[],"data":{"name":"A"}})", "没有新增权限"},
        {GoodsBaseManufacturerSet, "set", R"({"id":"A","fields":[],"data":{"name":"B"}})", "没有修改权限"},
        {GoodsBaseManufacturerDel, "del", R"({"id":"A"})", "没有删除权限"},
    };
    auto& user = LogIn("U1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        user.Deny("goods_base_manufacturer", c.rule);
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.text);
    }
    // Neither the refused writes nor the one with an empty name may reach the dictionary's table
    // or open a transaction.
    EXPECT_THAT(db().All("DictManufacturer"), IsEmpty());
    EXPECT_THAT(db().Events(), IsEmpty());
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

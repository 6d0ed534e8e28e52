/*
 * Posts JSON bodies to the handlers of fifteen goods dictionaries and compares the replies, the
 * SQL with its arguments and the transaction events with what is expected, on a stubbed database.
 * A table of members supplies the handlers, table, column and texts, and the fixture builds the
 * expected SQL from it. One test walks the whole table; the others take a single dictionary,
 * mostly category, to pin down the order of checks, the refusals and edge input. The list tests
 * use a derived fixture and follow a report from its tag through the stored procedure to the row
 * count. Stubs are set before the post they serve, and looped tests that count statements clear
 * the records for each case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <regex>
#include <string>

#include "httpsrv/vantoq/httppost/post_goods_base_category.h"
#include "httpsrv/vantoq/httppost/post_goods_base_category2.h"
#include "httpsrv/vantoq/httppost/post_goods_base_execute_standard.h"
#include "httpsrv/vantoq/httppost/post_goods_base_fill_material.h"
#include "httpsrv/vantoq/httppost/post_goods_base_inside_material.h"
#include "httpsrv/vantoq/httppost/post_goods_base_item.h"
#include "httpsrv/vantoq/httppost/post_goods_base_made_in.h"
#include "httpsrv/vantoq/httppost/post_goods_base_material.h"
#include "httpsrv/vantoq/httppost/post_goods_base_safe_category.h"
#include "httpsrv/vantoq/httppost/post_goods_base_season.h"
#include "httpsrv/vantoq/httppost/post_goods_base_series.h"
#include "httpsrv/vantoq/httppost/post_goods_base_sex.h"
#include "httpsrv/vantoq/httppost/post_goods_base_style.h"
#include "httpsrv/vantoq/httppost/post_goods_base_unit.h"
#include "httpsrv/vantoq/httppost/post_goods_base_year.h"
#include "services/rpt_runner.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::IsEmpty;

// Has the form of a report tag, 32 lowercase hex digits. The JSON bodies below spell the same text
// out, so both must change together.
constexpr const char* kOwnTag = "0123456789abcdef0123456789abcdef";

// One dictionary under test. The word makes up the right, the list procedure and the report name,
// as in goods_base_sex, dbo.p_goods_base_sex_list and goods_base_sex.list, while the table and
// column are given apart because they can differ from it: series lives in DictRange, column Range.
struct Member {
    std::string word;
    ReplyFunc list, get, add, set, del, some;  // some: nullptr without a picker
    std::string table, column, title, empty, exists, not_found;
};

// Expands to five handlers in the order of Member's list, get, add, set and del. The members are
// initialised by position and these fields share one type, so a changed order here would still
// compile and post to the wrong handler.
#define VANTOQ_DICT_HANDLERS(N) \
    GoodsBase##N##List, GoodsBase##N##Get, GoodsBase##N##Add, GoodsBase##N##Set, GoodsBase##N##Del

// Built once on the first call and then shared, so references into it stay valid for the whole
// run. Category must remain the first entry, since the fixture's Category() picks it by index.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"category", VANTOQ_DICT_HANDLERS(Category), GoodsBaseCategorySome, "DictCategory", "Category",
         "分类名称", "分类名称不能为空", "分类名称已经存在", "货品分类信息不存在"},
        {"category2", VANTOQ_DICT_HANDLERS(Category2), GoodsBaseCategory2Some, "DictCategoryTwo", "Category",
         "二级类别名称", "二级类别名称不能为空", "二级类别名称已经存在", "货品二级类别信息不存在"},
        {"execute_standard", VANTOQ_DICT_HANDLERS(ExecuteStandard), nullptr, "DictExecuteStandard",
         "ExecuteStandard", "执行标准", "执行标准不能为空", "执行标准已经存在", "货品执行标准信息不存在"},
        {"fill_material", VANTOQ_DICT_HANDLERS(FillMaterial), nullptr, "DictFillMaterial", "FillMaterial",
         "填充成分名称", "填充成分名称不能为空", "填充成分名称已经存在", "货品填充成分信息不存在"},
        {"inside_material", VANTOQ_DICT_HANDLERS(InsideMaterial), nullptr, "DictInsideMaterial",
         "InsideMaterial", "里料名称", "里料名称不能为空", "里料名称已经存在", "货品里料信息不存在"},
        {"item", VANTOQ_DICT_HANDLERS(Item), nullptr, "DictItem", "Item", "项目名称", "项目名称不能为空",
         "项目名称已经存在", "货品项目信息不存在"},
        {"made_in", VANTOQ_DICT_HANDLERS(MadeIn), nullptr, "DictProducingArea", "ProducingArea", "产地名称",
         "产地名称不能为空", "产地名称已经存在", "货品产地信息不存在"},
        {"material", VANTOQ_DICT_HANDLERS(Material), nullptr, "DictMaterial", "Material", "面料名称",
         "面料名称不能为空", "面料名称已经存在", "货品面料信息不存在"},
        {"safe_category", VANTOQ_DICT_HANDLERS(SafeCategory), nullptr, "DictSafeCategory", "SafeCategory",
         "安全类别名称", "安全类别名称不能为空", "安全类别名称已经存在", "货品安全类别信息不存在"},
        {"season", VANTOQ_DICT_HANDLERS(Season), GoodsBaseSeasonSome, "DictSeason", "Season", "季节名称",
         "季节名称不能为空", "季节名称已经存在", "货品季节信息不存在"},
        {"series", VANTOQ_DICT_HANDLERS(Series), GoodsBaseSeriesSome, "DictRange", "Range", "系列名称",
         "系列名称不能为空", "系列名称已经存在", "货品系列信息不存在"},
        {"sex", VANTOQ_DICT_HANDLERS(Sex), GoodsBaseSexSome, "DictSex", "Sex", "性别名称", "性别名称不能为空",
         "性别名称已经存在", "货品性别信息不存在"},
        {"style", VANTOQ_DICT_HANDLERS(Style), GoodsBaseStyleSome, "DictPattern", "Pattern", "款式名称",
         "款式名称不能为空", "款式名称已经存在", "货品款式信息不存在"},
        {"unit", VANTOQ_DICT_HANDLERS(Unit), nullptr, "DictUnit", "Unit", "单位名称", "单位名称不能为空",
         "单位名称已经存在", "货品单位信息不存在"},
        {"year", VANTOQ_DICT_HANDLERS(Year), GoodsBaseYearSome, "DictYear", "Year", "年份名称",
         "年份名称不能为空", "年份名称已经存在", "货品年份信息不存在"},
    };
    return members;
}

#undef VANTOQ_DICT_HANDLERS

// One unnamed int column, the shape in which SQL Server returns a count(*) without an alias. It
// also stands in for the result of the lock call, where 0 means the lock was granted.
Rows CountRows(int64_t n) {
    return Rows({{"", "int"}}).Add(n);
}

// The name fills both id and name, because a dictionary entry has no key besides its name.
Rows EntryRows(const std::string& name) {
    return Rows({{"id", "varchar"}, {"name", "varchar"}, {"state", "int"}}).Add(name, name, 1);
}

// Same columns as EntryRows but no row, which a get has to answer with the member's not_found
// text.
Rows NoEntry() {
    return Rows({{"id", "varchar"}, {"name", "varchar"}, {"state", "int"}});
}

class GoodsBaseDictTest : public testsupport::HandlerTest {
protected:
    // The name's lock of an add or set, granted.
    void SetUp() override {
        // The base fixture is set up first, then the lock stub is added, so the tests below
        // needn't repeat it for each add or set.
        HandlerTest::SetUp();
        db().On("sp_getapplock").Return(CountRows(0));
    }
    std::string Perm(const Member& m) const { return "goods_base_" + m.word; }
    // The count an add makes before its insert. With updlock and holdlock SQL Server keeps the key
    // range locked until the transaction ends, even when no row matches, so no other transaction
    // can insert the name between the test and the write. A set sends the same text followed by a
    // second condition that leaves out its own entry.
    std::string Duplicate(const Member& m) const {
        return "select count(*) from [" + m.table + "] with (updlock, holdlock) where " + m.column + "=?";
    }
    // Reads one column twice, as id and as name, and gives state as the constant 1.
    std::string Get(const Member& m) const {
        return "select " + m.column + " id," + m.column + " name,cast(1 as int) state from [" + m.table +
               "] where " + m.column + "=?";
    }
    std::string Insert(const Member& m) const {
        return "insert into [" + m.table + "](" + m.column + ")values(?)";
    }
    // The new name is the first argument and the old one the second; the tests' argument lists
    // depend on this order.
    std::string Rename(const Member& m) const {
        return "update [" + m.table + "] set " + m.column + "=? where " + m.column + "=?";
    }
    std::string Remove(const Member& m) const {
        return "delete from [" + m.table + "] where " + m.column + "=?";
    }
    const Member& Category() const { return Members()[0]; }
};

// Every member's operations run through its own entry: its table, column, texts and list title.
TEST_F(GoodsBaseDictTest, EachMemberRunsItsOperationsOnItsOwnTableWithItsOwnTexts) {
    // One user serves the whole loop; the rights differ by member, so each round grants its own
    // three. None is granted for get or list, yet both are expected to answer.
    auto& user = LogIn("U1");
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.word);
        user.Grant(Perm(m), "add").Grant(Perm(m), "set").Grant(Perm(m), "del");
        // The arguments select the answer: 新 is a free name, 旧 a stored one and 无 an id without an
        // entry.
        db().OnSql(Duplicate(m)).WithArgs({"新"}).Return(CountRows(0));
        db().OnSql(Duplicate(m)).WithArgs({"旧"}).Return(CountRows(1));
        db().OnSql(Insert(m)).Affected(1);
        db().OnSql(Get(m)).WithArgs({"旧"}).Return(EntryRows("旧"));
        db().OnSql(Get(m)).WithArgs({"无"}).Return(NoEntry());
        // A set to the free name passes the duplicate test, and then its update finds 0 rows. That
        // row count is what leads to the not_found reply expected below.
        db().OnSql(Duplicate(m) + " and " + m.column + "<>?").WithArgs({"新", "无"}).Return(CountRows(0));
        db().OnSql(Rename(m)).WithArgs({"新", "无"}).Affected(0);
        db().OnSql(Remove(m)).WithArgs({"旧"}).Affected(1);

        EXPECT_EQ(Post(m.add, R"({"fields":[],"data":{"name":"新"}})").body,
                  R"({"data":{"id":"新"},"errcode":0})");
        // At this point a single add has run. The two that follow reuse the handler but must fail,
        // one on the count of 1 and one on the empty name.
        EXPECT_THAT(db().Only(Insert(m)).args, ElementsAre("新"));
        EXPECT_EQ(Post(m.add, R"({"fields":[],"data":{"name":"旧"}})").errmsg(), m.exists);
        EXPECT_EQ(Post(m.add, R"({"fields":[],"data":{"name":""}})").errmsg(), m.empty);
        EXPECT_EQ(Post(m.get, R"({"id":"旧"})").body,
                  R"({"data":{"id":"旧","name":"旧","state":1},"errcode":0})");
        EXPECT_EQ(Post(m.get, R"({"id":"无"})").errmsg(), m.not_found);
        EXPECT_EQ(Post(m.set, R"({"id":"无","fields":[],"data":{"name":"新"}})").errmsg(), m.not_found);
        EXPECT_EQ(Post(m.del, R"({"id":"旧"})").body, R"({"errcode":0})");

        // A list without a tag sends these in turn: register the report, run the procedure, count
        // the rows, store the count. The procedure returns no row here, and the reply must still
        // carry the column title.
        db().On("^delete from dbo\\.rpttable").Times(1).Affected(1);
        db().OnSql("exec dbo.p_goods_base_" + m.word + "_list ").Times(1).Return(Rows({{"rptid", "int"}}));
        db().On("^select count\\(\\*\\) from kxrpt\\.r").Times(1).Return(CountRows(0));
        db().On("^update dbo\\.rpttable set rptcount").Times(1).Affected(1);
        // Only a part of the body is compared, since it also holds a tag that isn't known
        // beforehand.
        EXPECT_THAT(Post(m.list, "{}").body,
                    testing::HasSubstr(R"("columns":[{"title":")" + m.title + R"(","field":"name"}])"));
        // The registrations of earlier members are still recorded, so the last one belongs to this
        // round. Its arguments are the tag for the delete, then tag, name and user for the insert,
        // which puts the report name at index 2.
        EXPECT_EQ(db().All("delete from dbo.rpttable").back().args[2],
                  Value("goods_base_" + m.word + ".list"));
    }
}

// The checks come in this order: fields, empty name, right, duplicate; each stops the rest.
TEST_F(GoodsBaseDictTest, AddChecksFieldsThenTheNameThenTheRightThenDuplicates) {
    // The count is what the duplicate query returns. A reply that starts with a brace is compared
    // with the whole body, any other with the error message.
    struct Case {
        const char* what;
        const char* body;
        int rule;  // -1: no right query may run, 0: refused, 1: granted
        int64_t count;
        const char* reply;
    };
    // An empty fields list lets the name in data count, while a list that leaves name out means
    // there is nothing to add: the reply is plain success without an id, and no right is asked
    // for. A listed name that data lacks is treated like an empty one.
    const Case cases[] = {
        {"fields without name", R"({"fields":["code"],"data":{"name":"衬衫"}})", -1, 0, R"({"errcode":0})"},
        {"empty name before the right", R"({"fields":[],"data":{"name":""}})", -1, 0, "分类名称不能为空"},
        {"missing name", R"({"fields":["name"],"data":{}})", -1, 0, "分类名称不能为空"},
        {"without the right", R"({"fields":[],"data":{"name":"衬衫"}})", 0, 0, "没有新增权限"},
        {"existing name", R"({"fields":["name"],"data":{"name":"衬衫"}})", 1, 1, "分类名称已经存在"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case logs in under its own id, so a right denied or granted in one doesn't carry
        // over to the next.
        auto& user = LogIn("U" + std::string(c.what));
        if (c.rule == 0) user.Deny("goods_base_category", "add");
        if (c.rule == 1) user.Grant("goods_base_category", "add");
        db().OnSql(Duplicate(Category())).Times(c.rule == 1 ? 1 : 0).Return(CountRows(c.count));
        // Drops what earlier cases recorded, so the counts below cover this one post.
        db().ClearRecords();
        const auto reply = Post(GoodsBaseCategoryAdd, c.body);
        if (c.reply[0] == '{') {
            EXPECT_EQ(reply.body, c.reply);
        } else {
            EXPECT_EQ(reply.errmsg(), c.reply);
        }
        // The right query reads ztuser_role, so a trace of that table shows whether the check got
        // as far as the right.
        EXPECT_EQ(db().All("ztuser_role").empty(), c.rule == -1);
        EXPECT_THAT(db().All("DictCategory"), testing::SizeIs(c.rule == 1 ? 1 : 0));
        // The duplicate case opens a transaction and ends it, hence 2 events. The refused case has
        // none, which shows that the right is checked before a transaction begins.
        EXPECT_EQ(db().Events().size(), c.rule == 1 ? 2u : 0u);
    }
}

// The JSON number 2024 must reach the lock, the insert and the returned id as the text "2024".
TEST_F(GoodsBaseDictTest, ANumberAsNameStoresItsDecimalText) {
    LogIn("U1").Grant("goods_base_year", "add");
    db().OnSql("select count(*) from [DictYear] with (updlock, holdlock) where Year=?").Return(CountRows(0));
    db().OnSql("insert into [DictYear](Year)values(?)").Affected(1);
    EXPECT_EQ(Post(GoodsBaseYearAdd, R"({"fields":[],"data":{"name":2024}})").body,
              R"({"data":{"id":"2024"},"errcode":0})");
    EXPECT_THAT(db().Only("insert into").args, ElementsAre("2024"));
    EXPECT_THAT(db().Events(), ElementsAre("begin", "commit"));
    // The test and the write share the transaction, the test runs under the name's lock.
    EXPECT_EQ(db().Only("from [DictYear] with").tx_depth, 1);
    // Comparing first positions in the statement log proves the order: the lock has to come before
    // the count. If it came later, two adds of the same name could both count before either holds
    // the lock.
    const auto sql = db().Sql();
    const auto lock = db().Only("sp_getapplock");
    // The lock is taken on the table's key prefix together with the name as text.
    EXPECT_THAT(lock.args, ElementsAre("vantoq:key:DictYear:", "2024"));
    EXPECT_EQ(lock.tx_depth, 1);
    EXPECT_LT(std::find(sql.begin(), sql.end(), lock.sql),
              std::find(sql.begin(), sql.end(), db().Only("from [DictYear] with").sql));
}

// All three writes must stop at the right, each with its own text, before a dictionary statement
// or a transaction.
TEST_F(GoodsBaseDictTest, EveryWriteWithoutItsRightIsRefusedAndWritesNothing) {
    struct Case {
        ReplyFunc handler;
        const char* rule;
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {GoodsBaseCategoryAdd, "add", R"({"fields":[],"data":{"name":"衬衫"}})", "没有新增权限"},
        {GoodsBaseCategorySet, "set", R"({"id":"衬衫","fields":[],"data":{"name":"T恤"}})", "没有修改权限"},
        {GoodsBaseCategoryDel, "del", R"({"id":"衬衫"})", "没有删除权限"},
    };
    auto& user = LogIn("U1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        user.Deny("goods_base_category", c.rule);
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.text);
    }
    // Checked after the loop, over the records of all three posts together.
    EXPECT_THAT(db().All("DictCategory"), IsEmpty());
    EXPECT_THAT(db().Events(), IsEmpty());
}

TEST_F(GoodsBaseDictTest, SetRenamesOnlyAKnownEntryToAFreeName) {
    struct Case {
        const char* what;
        const char* body;
        int64_t others;   // entries that already hold the new name
        int64_t renamed;  // rows the update finds
        const char* reply;
        bool committed;
    };
    // Renaming an entry to its own name passes because the count leaves out the entry itself. An
    // unknown id isn't looked up first: the count gives 0, the update finds 0 rows, and the reply
    // is not found with a rollback. An empty id takes the same path.
    const Case cases[] = {
        {"own name", R"({"id":"衬衫","fields":[],"data":{"name":"衬衫"}})", 0, 1,
         R"({"data":{"id":"衬衫"},"errcode":0})", true},
        {"another name", R"({"id":"衬衫","fields":["name"],"data":{"name":"T恤"}})", 0, 1,
         R"({"data":{"id":"T恤"},"errcode":0})", true},
        {"onto another entry", R"({"id":"衬衫","fields":[],"data":{"name":"T恤"}})", 1, 0, "分类名称已经存在",
         false},
        {"unknown id", R"({"id":"无","fields":[],"data":{"name":"T恤"}})", 0, 0, "货品分类信息不存在", false},
        {"empty id", R"({"id":"","fields":[],"data":{"name":"T恤"}})", 0, 0, "货品分类信息不存在", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogIn(std::string("U") + c.what).Grant("goods_base_category", "set");
        db().OnSql(
                "select count(*) from [DictCategory] with (updlock, holdlock) where Category=? and "
                "Category<>?")
            .Times(1)
            .Return(CountRows(c.others));
        // A name held by another entry must stop the set before its update; in the other cases the
        // update runs once and its row count decides between commit and rollback.
        db().OnSql(Rename(Category())).Times(c.others > 0 ? 0 : 1).Affected(c.renamed);
        db().ClearRecords();
        const auto reply = Post(GoodsBaseCategorySet, c.body);
        if (c.reply[0] == '{') {
            EXPECT_EQ(reply.body, c.reply);
        } else {
            EXPECT_EQ(reply.errmsg(), c.reply);
        }
        EXPECT_EQ(db().Events(), (std::vector<std::string>{"begin", c.committed ? "commit" : "rollback"}));
    }
    // The records were cleared for each case, so this is the update of the last one, the empty id.
    // It shows that the empty text really reaches the statement as the key.
    EXPECT_THAT(db().Only("update [DictCategory]").args, ElementsAre("T恤", ""));
}

// An absent name means there is nothing to change and gives success, whereas an explicit null
// counts as a given but empty name. Both are settled before a dictionary statement runs, and
// without a granted right.
TEST_F(GoodsBaseDictTest, SetWithoutFieldsWritesOnlyANameItWasGiven) {
    LogIn("U1");
    EXPECT_EQ(Post(GoodsBaseCategorySet, R"({"id":"衬衫","fields":[],"data":{}})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseCategorySet, R"({"id":"衬衫","fields":[],"data":{"name":null}})").errmsg(),
              "分类名称不能为空");
    EXPECT_THAT(db().All("DictCategory"), IsEmpty());
}

TEST_F(GoodsBaseDictTest, DelRemovesAKnownEntryOnly) {
    LogIn("U1").Grant("goods_base_category", "del");
    // One stubbed delete finds a row and the other doesn't, but both replies are success and both
    // transactions commit: deleting an unknown entry isn't an error.
    db().OnSql(Remove(Category())).WithArgs({"衬衫"}).Affected(1);
    db().OnSql(Remove(Category())).WithArgs({"无"}).Affected(0);
    EXPECT_EQ(Post(GoodsBaseCategoryDel, R"({"id":"衬衫"})").body, R"({"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseCategoryDel, R"({"id":"无"})").body, R"({"errcode":0})");
    EXPECT_THAT(db().Events(), ElementsAre("begin", "commit", "begin", "commit"));
    // An empty id is refused with 400 before the database is reached, so the number of deletes
    // below stays at 2. A set with an empty id behaves differently and runs its update.
    const auto empty = Post(GoodsBaseCategoryDel, R"({"id":""})");
    EXPECT_EQ(empty.errcode(), 400);
    EXPECT_THAT(db().All("delete from"), testing::SizeIs(2));
}

TEST_F(GoodsBaseDictTest, GetReadsTheCodeElseTheIdWithoutBlanks) {
    LogIn("U1");
    db().OnSql(Get(Category())).WithArgs({"衬衫"}).Return(EntryRows("衬衫"));
    // The leading blank belongs to the test: a code is looked up as sent, while an id loses its
    // outer blanks, so "  衬衫  " finds 衬衫.
    db().OnSql(Get(Category())).WithArgs({" 无"}).Return(NoEntry());
    const std::string found = R"({"data":{"id":"衬衫","name":"衬衫","state":1},"errcode":0})";
    EXPECT_EQ(Post(GoodsBaseCategoryGet, R"({"id":"  衬衫  "})").body, found);
    EXPECT_EQ(Post(GoodsBaseCategoryGet, R"({"id":"无","code":"衬衫"})").body, found);
    // The code wins over the id when both are sent. The id alone would have found an entry, yet
    // the reply is not found.
    EXPECT_EQ(Post(GoodsBaseCategoryGet, R"({"id":"衬衫","code":" 无"})").errmsg(), "货品分类信息不存在");
}

// Logs in U1 without granting a right, since the list handlers are expected to run without one.
// Tests that start a new report call ExpectNewReport; those that send an existing tag stub the
// owner query themselves.
class GoodsBaseDictListTest : public GoodsBaseDictTest {
protected:
    void SetUp() override {
        GoodsBaseDictTest::SetUp();
        LogIn("U1");
    }
    // Stubs the whole course of a new report: end the run of a sent tag, register the new tag, run
    // the procedure, count its rows and store the count. The parameter is the count the report
    // table gives, independent of the single row in Page().
    void ExpectNewReport(int64_t count) {
        db().OnSql(services::RptClearSentRunSql()).Affected(0);
        db().OnSql(
                "delete from dbo.rpttable where id = ?;insert into dbo.rpttable (id,name,cuserid) values "
                "(?,?,?)")
            .Affected(1);
        db().OnSql("exec dbo.p_goods_base_category_list ").Return(Page());
        // The report's rows are counted in a table named r plus the 32 digits of the tag.
        db().On("^select count\\(\\*\\) from kxrpt\\.r[0-9a-f]{32}$").Return(CountRows(count));
        db().OnSql("update dbo.rpttable set rptcount = ?, rptbytes = ?, accessed_at = getdate() where id = ?")
            .Affected(1);
    }
    static Rows Page() {
        return Rows({{"rptid", "int"},
                     {"id", "varchar"},
                     {"ordidx", "int"},
                     {"code", "varchar"},
                     {"name", "varchar"},
                     {"state", "int"}})
            .Add(1, "衬衫", 1, "衬衫", "衬衫", 1);
    }
    // Takes the tag out of a reply, as a new one can't be known beforehand. at() throws when the
    // key is missing, so an error reply fails the test here.
    static std::string Tag(const testsupport::Posted& reply) {
        const auto json = boost::json::parse(reply.body);
        return std::string(json.at("extra").at("rpttag").as_string());
    }
    // Expects a single procedure call in the records, so a test that posts several lists clears
    // them in between.
    testsupport::FakeStatement Exec() { return db().Only("exec dbo.p_goods_base_category_list"); }
};

TEST_F(GoodsBaseDictListTest, ANewReportPassesItsQueryAndRegistersTheTag) {
    // The count of 2 differs from the one row of the page on purpose of the check below: rptcount
    // must come from the count query, not from the rows returned.
    ExpectNewReport(2);
    const auto reply =
        Post(GoodsBaseCategoryList, R"({"limit":0,"filter":{"keywords":"衬","name":"衫","other":1},
        "outfields":["name","a b","code","name"],
        "orderby":[{"field":"name","order":-1},{"field":"code","order":1}]})");
    const std::string tag = Tag(reply);
    EXPECT_TRUE(std::regex_match(tag, std::regex("[0-9a-f]{32}")));
    // The limit of 0 is answered as 20. The columns hold name twice, as requested, and no entry
    // for code, though code does go to the procedure. The row's fields appear in alphabetical
    // order, not in that of the result set.
    EXPECT_EQ(reply.body,
              R"({"data":[{"code":"衬衫","id":"衬衫","name":"衬衫","ordidx":1,"rptid":1,"state":1}],)"
              R"("errcode":0,"extra":{"reset":true,"offset":0,"rpttag":")" +
                  tag +
                  R"(","limit":20,"columns":[{"title":"分类名称","field":"name"},)"
                  R"({"title":"分类名称","field":"name"}],"rptcount":2}})");
    const auto exec = Exec();
    // Each accepted filter key becomes a parameter of its own; the key "other" must not appear.
    EXPECT_EQ(exec.sql,
              "exec dbo.p_goods_base_category_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@keywords = ?,@name = ?");
    // From the outfields "a b" is dropped, while the repeated name stays and the order is kept. Of
    // the two orderings just name remains, with -1 turned into desc.
    EXPECT_THAT(exec.args, ElementsAre(Value(tag), Value(0), Value(20), Value(true), Value("U1"),
                                       Value(R"("name","code","name")"), Value("a.name desc"), Value("衬"),
                                       Value("衫")));
    EXPECT_EQ(exec.timeout_seconds, 30);
    EXPECT_THAT(db().Only("delete from dbo.rpttable").args,
                ElementsAre(Value(tag), Value(tag), Value("goods_base_category.list"), Value("U1")));
    // The count, and the space the run takes as the runner counts it (a page at least).
    EXPECT_THAT(db().Only("update dbo.rpttable").args, ElementsAre(Value(2), Value(8192), Value(tag)));
    EXPECT_THAT(db().All("drop table"), IsEmpty());
}

TEST_F(GoodsBaseDictListTest, LimitsResetsAndTheOffsetEcho) {
    struct Case {
        const char* what;
        const char* body;
        int64_t limit;
        int64_t offset;
        const char* sent_tag;  // the run the new report ends; empty: none
    };
    // A limit of -1 goes through unchanged, unlike 0. An offset sent along with a reset is echoed
    // and passed on, here 40. The tag abc_1 lacks the 32-digit form, so it is replaced by a new
    // one and no run is ended for it.
    const Case cases[] = {
        {"limit -1 passes", R"({"limit":-1})", -1, 0, ""},
        {"a reset of an own tag reads from the top",
         R"({"rpttag":"0123456789abcdef0123456789abcdef","reset":true,
            "offset":40,"limit":10})",
         10, 40, "0123456789abcdef0123456789abcdef"},
        {"a tag of another form starts a new report", R"({"rpttag":"abc_1","offset":20})", 20, 20, ""},
        {"extra and one_filter",
         R"({"one_filter":true,"filter":{"keywords":"衬"},"extra":{"outitems":["name"]}})", 20, 0, ""},
    };
    // Set once for the four cases; clearing the records inside the loop leaves the stubs in place.
    ExpectNewReport(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().ClearRecords();
        const auto reply = Post(GoodsBaseCategoryList, c.body);
        // Stops here on an error reply, with its body as the message, because the lines below
        // would throw on a missing extra.
        ASSERT_EQ(reply.errcode(), 0) << reply.body;
        const auto extra = boost::json::parse(reply.body).at("extra");
        EXPECT_EQ(extra.at("reset"), true);
        EXPECT_EQ(extra.at("offset").to_number<int64_t>(), c.offset);
        EXPECT_EQ(extra.at("limit").to_number<int64_t>(), c.limit);
        EXPECT_NE(Tag(reply), "abc_1");
        const auto exec = Exec();
        // Index 1 is the offset and index 2 the limit, following the tag in the procedure's
        // parameter list.
        EXPECT_EQ(exec.args[1], Value(c.offset));
        EXPECT_EQ(exec.args[2], Value(c.limit));
        EXPECT_EQ(exec.sql.find("@filter"), std::string::npos);
        EXPECT_EQ(exec.sql.find("@extra"), std::string::npos);
        // A new report ends the run of the tag sent, and no other.
        if (*c.sent_tag)
            EXPECT_THAT(db().Only("p_clearrptdata").args,
                        ElementsAre(Value(c.sent_tag), Value("U1"), Value(c.sent_tag)));
        else
            EXPECT_TRUE(db().All("p_clearrptdata").empty());
    }
    // Belongs to the last case, where one_filter is set: the keyword still arrives as a parameter
    // of its own, in the last place.
    EXPECT_THAT(Exec().args.back(), Value("衬"));
}

TEST_F(GoodsBaseDictListTest, ALaterPagePassesThePagingOnly) {
    // The owner is stored with trailing blanks, and the comparison with the user U1 must ignore
    // them.
    db().OnSql("select cuserid from dbo.rpttable where id = ?")
        .WithArgs({kOwnTag})
        .Return(Rows({{"cuserid", "varchar"}}).Add("U1  "));
    db().OnSql("exec dbo.p_goods_base_category_list ").Return(Page());
    db().OnSql("update dbo.rpttable set accessed_at = getdate() where id = ?")
        .WithArgs({kOwnTag})
        .Affected(1);
    // The tag without a reset makes this a later page, even at offset 0. Outfields, filter and
    // extra are sent on purpose: they applied when the report was built and must not reach the
    // procedure again.
    const auto reply = Post(GoodsBaseCategoryList, R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":0,
        "limit":20,"outfields":["name"],"filter":{"keywords":"x"},"extra":{"a":1}})");
    EXPECT_EQ(reply.body,
              R"({"data":[{"code":"衬衫","id":"衬衫","name":"衬衫","ordidx":1,"rptid":1,"state":1}],)"
              R"("errcode":0,"extra":{"reset":false,"offset":0,)"
              R"("rpttag":"0123456789abcdef0123456789abcdef","limit":20,"columns":null}})");
    const auto exec = Exec();
    EXPECT_EQ(
        exec.sql,
        "exec dbo.p_goods_base_category_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?");
    EXPECT_THAT(exec.args, ElementsAre(Value(kOwnTag), Value(0), Value(20), Value(false), Value("U1")));
    // A later page doesn't count the rows again, and its reply has no rptcount.
    EXPECT_THAT(db().All("count(*)"), IsEmpty());

    db().ClearRecords();
    // With nocolumns the key is left out altogether, where the reply above has it as null.
    EXPECT_EQ(Post(GoodsBaseCategoryList, R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20,
        "nocolumns":true})")
                  .body.find("columns"),
              std::string::npos);
}

TEST_F(GoodsBaseDictListTest, RefusalsBeforeTheProcedure) {
    struct Case {
        const char* what;
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {"a page of another user's report", R"({"rpttag":"0123456789abcdef0123456789abcdef","offset":20})",
         "报表数据不存在或已过期，请重新查询"},
    };
    // The report belongs to U2 while U1 is logged in, so the page must be refused after the owner
    // query alone.
    db().OnSql("select cuserid from dbo.rpttable where id = ?")
        .Return(Rows({{"cuserid", "varchar"}}).Add("U2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Post(GoodsBaseCategoryList, c.body).errmsg(), c.text);
    }
    EXPECT_THAT(db().All("insert into"), IsEmpty());
    EXPECT_THAT(db().All("exec "), IsEmpty());
}

TEST_F(GoodsBaseDictTest, ThePickerListsNamesThatHoldTheKeyword) {
    LogIn("U1");
    // This pattern is a regular expression, hence the escaped brackets.
    db().On("from \\[DictSeason\\]")
        .Return(Rows({{"id", "varchar"}, {"name", "varchar"}}).Add("春'%", "春'%"));
    EXPECT_EQ(Post(GoodsBaseSeasonSome, R"({"filter":{"keywords":"春'%"},"query_count":5,
        "orderby":[{"field":"name","order":-1},{"field":"id","order":1}]})")
                  .body,
              R"({"data":[{"id":"春'%","name":"春'%"}],"errcode":0})");
    const auto st = db().Only("from [DictSeason]");
    EXPECT_EQ(st.sql,
              "select TOP (?) Season id,Season name from [DictSeason] where Season like ? escape '!' "
              "order by Season desc,Season");
    // The outer percent signs are wildcards and the one inside the keyword is escaped with "!", so
    // 春'% becomes %春'!%%. The quote needs no escape because the text is passed as an argument. The
    // query_count of 5 fills TOP.
    EXPECT_THAT(st.args, ElementsAre(common::dbutil::Value(int64_t{5}), "%春'!%%"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

// Colours (code, name, serial code) and size groups (ordered size rows) on FakeDb.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "httpsrv/vantoq/httppost/post_goods_base_color.h"
#include "httpsrv/vantoq/httppost/post_goods_base_size_group.h"
#include "services/rpt_runner.h"
#include "support/handler_fixture.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::IsEmpty;

// Builds a one-row result with one unnamed int column, the shape of a bare select count(*). The
// tests also use it with 0 to answer sp_getapplock, where 0 is the return code for a lock granted
// at once.
Rows CountRows(int64_t n) {
    return Rows({{"", "int"}}).Add(n);
}

// Adds nothing to the shared fixture. It gives the colour tests a suite name of their own, apart
// from the size group tests further down.
class ColorTest : public testsupport::HandlerTest {};

// Runs one table of adds against one set of fake answers. The answers read the case in hand
// through a pointer, so the statements are registered once and a new case needs a new row in the
// table, not new set-up.
TEST_F(ColorTest, AddTakesTheCodeOrTheNextSerialUnderTheOptions) {
    struct Case {
        const char* what;
        const char* body;
        const char* rule;
        const char* prefix;
        const char* width;
        std::optional<int64_t> largest;  // the serial query's answer; nullopt: no serial query
        int64_t exists;
        const char* reply;    // a reply body, or the errmsg
        const char* pattern;  // the serial query's LIKE pattern
    };
    // With prefix K and width 2, a largest serial of 4 gives K05, while 99 is refused because 100
    // needs a third digit. An empty width gives the same refusal without asking for the serial.
    // The prefix " A% " loses its outer blanks, and its percent sign becomes [%] in the LIKE
    // pattern so that it matches itself and not any text. A posted code counts only when fields is
    // empty or names it, so K77 is ignored where fields holds just name.
    const Case cases[] = {
        {"explicit code", R"({"fields":[],"data":{"code":"R1","name":"红"}})", "auto_by_sn", "K", "2",
         std::nullopt, 0, R"({"data":{"id":"R1"},"errcode":0})", ""},
        {"no code, no rule", R"({"fields":[],"data":{"name":"红"}})", "pinyin", "", "", std::nullopt, 0,
         "颜色编号不能为空", ""},
        {"serial after K04", R"({"fields":[],"data":{"name":"红"}})", "auto_by_sn", "K", "2", 4, 0,
         R"({"data":{"id":"K05"},"errcode":0})", "K[0-9][0-9]"},
        {"K99 fills the width", R"({"fields":[],"data":{"name":"红"}})", "auto_by_sn", "K", "2", 99, 0,
         "流水号已满", "K[0-9][0-9]"},
        {"width 0", R"({"fields":[],"data":{"name":"红"}})", "auto_by_sn", "K", "", std::nullopt, 0,
         "流水号已满", ""},
        {"a prefix of two Chinese characters", R"({"fields":["code","name"],"data":{"code":"","name":"红"}})",
         "auto_by_sn", "红色", "2", 7, 0, R"({"data":{"id":"红色08"},"errcode":0})", "红色[0-9][0-9]"},
        {"a prefix with blanks and no serial yet", R"({"fields":[],"data":{"name":"红"}})", "auto_by_sn",
         " A% ", "4", 0, 0, R"({"data":{"id":"A%0001"},"errcode":0})", "A[%][0-9][0-9][0-9][0-9]"},
        {"an existing code", R"({"fields":[],"data":{"code":"R1","name":"绿"}})", "auto_by_sn", "K", "2",
         std::nullopt, 1, "颜色编号已经存在", ""},
        {"fields name ignores a posted code", R"({"fields":["name"],"data":{"code":"K77","name":"红"}})",
         "auto_by_sn", "K", "2", 4, 0, R"({"data":{"id":"K05"},"errcode":0})", "K[0-9][0-9]"},
        {"no code and no name", R"({"fields":[],"data":{"code":"R1"}})", "auto_by_sn", "K", "2", std::nullopt,
         0, "颜色名称不能为空", ""},
    };
    // The callbacks below capture this pointer by reference and read it when a statement runs. It
    // has to point at a case before the first Post, because they dereference it without a test for
    // null.
    const Case* current = nullptr;
    db().OnSql("select id, content from dbo.option_setting where id = ?")
        .Answer([&](const testsupport::FakeStatement& st) {
            const std::string id = st.args.at(0).text();
            // Two option ids are recognised by name and any other id gets the width. If the
            // handler starts to read a further option, it will receive the width here until this
            // chain learns the new id.
            const char* content = id == "goods_base_color_code_rule"                 ? current->rule
                                  : id == "goods_base_color_auto_create_code_prefix" ? current->prefix
                                                                                     : current->width;
            common::dbutil::Result r;
            r.sets.push_back(Rows({{"id", "varchar"}, {"content", "nvarchar"}}).Add(id, content));
            return r;
        });
    // A return code of 0 grants the lock, so the adds go on to the statements behind it. This one
    // answer serves both the serial's lock and the code's lock, since both go through
    // sp_getapplock.
    db().On("sp_getapplock").Return(Rows({{"r", "int"}}).Add(0));
    // The pattern keeps codes made of the prefix and exactly width digits, and right() cuts those
    // digits off: K04 with width 2 gives 04, cast to 4. ColorID is trimmed in both places, so
    // trailing blanks neither shift the cut nor spoil the match at the end.
    db().OnSql(
            "select max(cast(right(rtrim(ColorID), ?) as bigint)) from [DictColor] "
            "where rtrim(ColorID) like ?")
        .Answer([&](const testsupport::FakeStatement&) {
            common::dbutil::Result r;
            // In SQL, max over no rows is NULL and not 0, so a largest of 0 is answered with NULL.
            // The case with the prefix A% relies on this: the handler has to take NULL as no
            // serial yet and start at 0001.
            r.sets.push_back(current->largest && *current->largest > 0
                                 ? Rows({{"", "bigint"}}).Add(*current->largest)
                                 : Rows({{"", "bigint"}}).Add(nullptr));
            return r;
        });
    // In SQL Server, updlock with holdlock keeps the tested key range locked until the transaction
    // ends, even when no row is found. Without these hints another session could insert the same
    // code between this count and the insert.
    db().OnSql("select count(*) from [DictColor] with (updlock, holdlock) where ColorID=?")
        .Answer([&](const testsupport::FakeStatement&) {
            common::dbutil::Result r;
            r.sets.push_back(CountRows(current->exists));
            return r;
        });
    db().OnSql("insert into [DictColor](ColorID,Color)values(?,?)").Affected(1);
    auto& user = LogIn("U1");
    user.Grant("goods_base_color", "add");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = &c;
        // Forgets the statements and transaction events of the previous case, while the answers
        // registered above stay in force. Without it the lookups below would also find the inserts
        // and locks of earlier cases.
        db().ClearRecords();
        const auto reply = Post(GoodsBaseColorAdd, c.body);
        // The first character of the expected reply picks the branch: a brace means a whole reply
        // body to compare, anything else is an error message. An expected message must therefore
        // never begin with a brace.
        if (c.reply[0] == '{') {
            EXPECT_EQ(reply.body, c.reply);
            // The id is taken from the reply and then looked for in the insert and in the code's
            // lock. That ties the three together: for a serial code such as K05, the value
            // answered, locked and written has to be the same.
            const std::string id(boost::json::parse(reply.body).at("data").at("id").as_string());
            EXPECT_THAT(db().Only("insert into").args, ElementsAre(Value(id), Value("红")));
            // The locks, the serial, the test and the insert run in one transaction; the test runs
            // under the code's lock.
            EXPECT_THAT(db().Events(), ElementsAre("begin", "commit"));
            EXPECT_EQ(db().Only("select count(*) from [DictColor]").tx_depth, 1);
            // The two locks are told apart by their statement text. The code's lock binds a
            // resource prefix and the code as separate arguments and reads @Resource = @k, while
            // the serial's lock further down binds its whole resource as one argument and reads
            // @Resource = ?.
            const auto key = db().Only("@Resource = @k");
            EXPECT_EQ(key.tx_depth, 1);
            EXPECT_THAT(key.args, ElementsAre(Value("vantoq:key:DictColor:"), Value(id)));
        } else {
            EXPECT_EQ(reply.errmsg(), c.reply);
            // A refusal may come before or after the serial query, but in either case no insert
            // may have been sent.
            EXPECT_THAT(db().All("insert into"), IsEmpty());
        }
        // These checks stand outside the branch above because a refused add can still have asked
        // for the serial: with K99 the query runs first and the refusal follows from its answer.
        const auto serials = db().All("max(cast(right");
        // An empty pattern in the table means that no serial query may run, otherwise exactly one
        // is expected. The assertion ends the test on a mismatch, so the lines below don't index
        // into a list of the wrong size.
        ASSERT_EQ(serials.size(), std::string(c.pattern).empty() ? 0u : 1u);
        if (!serials.empty()) {
            // The width is bound as a number, so it is parsed from the option text. std::stoll
            // throws on empty text, but the cases with an empty width have an empty pattern too
            // and don't get here.
            EXPECT_THAT(serials[0].args,
                        ElementsAre(Value(static_cast<int64_t>(std::stoll(c.width))), Value(c.pattern)));
            // Depth 1 shows that the serial is read inside the transaction that also inserts the
            // code. Read outside it, two adds could see the same largest serial and both arrive at
            // the same next code.
            EXPECT_EQ(serials[0].tx_depth, 1);
            EXPECT_THAT(db().Only("@Resource = ?").args.at(0).text(), testing::StartsWith("color_code_sn:"));
        }
    }
}

// Takes one colour through get, set and del with arguments pinned for each key: R1 exists and is
// used by goods, X doesn't exist, R2 exists and is unused. The order of the posts matters, because
// the transaction events are compared as one sequence at the end.
TEST_F(ColorTest, GetSetAndDelOfOneColour) {
    auto& user = LogIn("U1");
    user.Grant("goods_base_color", "set").Grant("goods_base_color", "del");
    const std::string get =
        "select ColorID id,ColorID code,isnull(Color,'') name,cast(1 as int) state from [DictColor] where "
        "ColorID=?";
    db().OnSql(get).WithArgs({"R1"}).Return(
        Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "varchar"}, {"state", "int"}})
            .Add("R1", "R1", "", 1));
    // A result with columns but no row is how an unknown colour looks. The handler has to turn it
    // into its not-found message and not into an empty record.
    db().OnSql(get).WithArgs({"X"}).Return(
        Rows({{"id", "varchar"}, {"code", "varchar"}, {"name", "varchar"}, {"state", "int"}}));
    // The update writes the name alone, with the code as its key. The post below that sends code
    // R9 along with a new name for R1 must therefore still answer with id R1.
    db().OnSql("update [DictColor] set Color=? where ColorID=?").WithArgs({"深红", "R1"}).Affected(1);
    // Zero affected rows is how the set learns that X doesn't exist. By then its transaction is
    // open, which accounts for the first rollback in the events below.
    db().OnSql("update [DictColor] set Color=? where ColorID=?").WithArgs({"深红", "X"}).Affected(0);
    const std::string used = "select count(*) from dbo.[GoodsColor] where ColorID=?";
    // Two goods use R1, so its delete is refused with the code in the message. R2 has none and
    // passes this test.
    db().OnSql(used).WithArgs({"R1"}).Return(CountRows(2));
    db().OnSql(used).WithArgs({"R2"}).Return(CountRows(0));
    db().OnSql("delete from [DictColor] where ColorID=?").WithArgs({"R2"}).Affected(1);
    // Bill size rows and stock rows name no colour here.
    db().On("sp_getapplock").Return(CountRows(0));
    // The pattern is anchored at the start and stops before the table name, so one answer covers
    // such usage queries whichever table they ask. The 0 reports no use and lets the delete of R2
    // go on.
    db().On(R"(^select case when exists \(select 1 from dbo\.\[)").Return(Rows({{"used", "int"}}).Add(0));

    // The blanks around the id are trimmed before the query, since the answer is registered for R1
    // without blanks. An empty name is passed on as empty text.
    EXPECT_EQ(Post(GoodsBaseColorGet, R"({"id":" R1 "})").body,
              R"({"data":{"code":"R1","id":"R1","name":"","state":1},"errcode":0})");
    // When id and code are both posted, the code wins: the query runs for X, finds no row and the
    // reply is the not-found message although R1 exists.
    EXPECT_EQ(Post(GoodsBaseColorGet, R"({"id":"R1","code":"X"})").errmsg(), "货品颜色信息不存在");
    EXPECT_EQ(Post(GoodsBaseColorSet, R"({"id":"R1","fields":[],"data":{"code":"R9","name":"深红"}})").body,
              R"({"data":{"id":"R1"},"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseColorSet, R"({"id":"X","fields":[],"data":{"name":"深红"}})").errmsg(),
              "货品颜色信息不存在");
    // The fields list names code alone, so the posted name is left out and nothing remains to
    // write. The reply is then a plain success without data, the same as for the empty data object
    // below.
    EXPECT_EQ(Post(GoodsBaseColorSet, R"({"id":"R1","fields":["code"],"data":{"name":"深红"}})").body,
              R"({"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseColorSet, R"({"id":"R1","fields":[],"data":{}})").body, R"({"errcode":0})");
    // A name that is missing leaves the colour as it is, but a name posted as empty text is an
    // error. The two must not be treated alike.
    EXPECT_EQ(Post(GoodsBaseColorSet, R"({"id":"R1","fields":[],"data":{"name":""}})").errmsg(),
              "颜色名称不能为空");
    EXPECT_EQ(Post(GoodsBaseColorDel, R"({"id":"R1"})").errmsg(), "颜色[R1]已被货品使用，不能删除");
    // The colour's pictures of goods go with it.
    db().OnSql("delete from dbo.goods_color_image where color_id = ?").Affected(0);
    EXPECT_EQ(Post(GoodsBaseColorDel, R"({"id":"R2"})").body, R"({"errcode":0})");
    // Shows that the refused delete of R1 stopped before the table was touched: the one delete
    // recorded is that of R2.
    EXPECT_THAT(db().Only("delete from [DictColor]").args, ElementsAre("R2"));
    // The pairs belong, in order, to the set of R1, the set of the unknown X, the refused delete
    // of R1 and the delete of R2. The sets with nothing to write and the one with an empty name
    // open no transaction, so they leave no pair here.
    EXPECT_THAT(db().Events(),
                ElementsAre("begin", "commit", "begin", "rollback", "begin", "rollback", "begin", "commit"));
}

TEST_F(ColorTest, TheListShowsCodeAndNameAndFiltersByEach) {
    LogIn("U1");
    db().On("^delete from dbo\\.rpttable").Affected(1);
    db().OnSql(services::RptClearSentRunSql()).Affected(0);
    // The procedure hands back the first page directly. The report table is touched in the
    // statements around it, such as the row count and the update of rptcount.
    db().OnSql("exec dbo.p_goods_base_color_list ")
        .Return(Rows({{"rptid", "int"},
                      {"id", "varchar"},
                      {"ordidx", "int"},
                      {"code", "varchar"},
                      {"name", "varchar"},
                      {"state", "int"}})
                    .Add(1, "R1", 1, "R1", "红", 1));
    db().On("^select count\\(\\*\\) from kxrpt\\.r").Return(CountRows(1));
    db().On("^update dbo\\.rpttable set rptcount").Affected(1);
    // The filter is posted as name, code, keywords, while the checks below expect keywords, code,
    // name. The order of the parameters comes from the handler and not from the request.
    const auto reply = Post(GoodsBaseColorList, R"({"filter":{"name":"红","code":"R","keywords":"1"}})");
    EXPECT_THAT(reply.body,
                testing::HasSubstr(
                    R"("columns":[{"title":"颜色","field":"code"},{"title":"颜色名称","field":"name"}])"));
    const auto exec = db().Only("exec dbo.p_goods_base_color_list");
    EXPECT_THAT(exec.sql, testing::EndsWith("@keywords = ?,@code = ?,@name = ?"));
    // The last three arguments are compared, so the run's own parameters in front of them can
    // change without breaking this test.
    EXPECT_THAT(std::vector<Value>(exec.args.end() - 3, exec.args.end()), ElementsAre("1", "R", "红"));
    // The single row fits on the first page, yet no drop may be sent: the colour list leaves its
    // report table in place after the last row has been read.
    EXPECT_THAT(db().All("drop table"), IsEmpty());
}

// The bodies are complete and would pass the other checks of their handlers, so the missing right
// is what refuses them. The handlers share one table because they have the same function type.
TEST_F(ColorTest, EveryWriteWithoutItsRightIsRefusedAndWritesNothing) {
    struct Case {
        ReplyFunc handler;
        const char* rule;
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {GoodsBaseColorAdd, "add", R"({"fields":[],"data":{"code":"R1","name":"红"}})", "没有新增权限"},
        {GoodsBaseColorSet, "set", R"({"id":"R1","fields":[],"data":{"name":"红"}})", "没有修改权限"},
        {GoodsBaseColorDel, "del", R"({"id":"R1"})", "没有删除权限"},
    };
    auto& user = LogIn("U1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        user.Deny("goods_base_color", c.rule);
        EXPECT_EQ(Post(c.handler, c.body).errmsg(), c.text);
    }
    // No statement names the colour table and no transaction has begun, which puts the test of the
    // right ahead of any database work on colours.
    EXPECT_THAT(db().All("DictColor"), IsEmpty());
    EXPECT_THAT(db().Events(), IsEmpty());
}

// Holds the statement texts and helpers the size group tests share. A group has no row of its own
// here: it is the set of dictsize rows with the same size_class, so a group without rows doesn't
// exist.
class SizeGroupTest : public testsupport::HandlerTest {
protected:
    // The four bound values are group, size, position and column name, in the order the tests
    // compare them. The flag posted is a literal 1 in the text and so doesn't appear among the
    // arguments.
    static constexpr const char* kInsert =
        "insert into dictsize(size_class,size,displayindex,fieldname,posted)values(?,?,?,?,1)";
    // The order by matters as much as the rows: whether a new list only appends is decided by
    // comparing it with the current one position by position. The hints hold the rows until the
    // transaction ends.
    static constexpr const char* kCurrent =
        "select size from dictsize with (updlock, holdlock) where size_class=? order by displayindex";
    static constexpr const char* kUsed = "select count(*) from dbo.[Goods] where Size_Class=?";

    // The rows the inserts wrote: size, position, column.
    std::vector<std::vector<Value>> Written() {
        // The rows keep the order of the recorded inserts, and the tests compare them by position.
        // Inserts sent in another order fail even when their contents are right.
        std::vector<std::vector<Value>> rows;
        for (const auto& st : db().All(kInsert))
            rows.push_back(st.args);
        return rows;
    }
    // An empty list still gives a result with its column but no row, which is how the tests
    // present an unknown group.
    static Rows Sizes(const std::vector<std::string>& sizes) {
        Rows rows({{"size", "varchar"}});
        for (const auto& s : sizes)
            rows.Add(s);
        return rows;
    }
};

TEST_F(SizeGroupTest, AddWritesTheSizesInPostedOrderOrRefuses) {
    struct Case {
        const char* what;
        const char* body;
        int64_t exists;
        const char* error;  // nullptr: written
    };
    // The text " S\tM \n L" has to give the same three sizes as the array, without empty entries
    // from the doubled blanks. Where both name and sizes are empty, the name's message comes
    // first. Missing sizes and an empty array share one message, while an object is refused as an
    // invalid parameter.
    const Case cases[] = {
        {"an array", R"({"fields":[],"data":{"name":"G1","sizes":["S","M","L"]}})", 0, nullptr},
        {"a text split at white space", R"({"fields":[],"data":{"name":"G1","sizes":" S\tM \n L"}})", 0,
         nullptr},
        {"an empty name first", R"({"fields":[],"data":{"name":"","sizes":[]}})", 0, "尺码组名称不能为空"},
        {"no sizes", R"({"fields":[],"data":{"name":"G1"}})", 0, "尺码明细不能为空"},
        {"an empty array", R"({"fields":[],"data":{"name":"G1","sizes":[]}})", 0, "尺码明细不能为空"},
        {"an object", R"({"fields":[],"data":{"name":"G1","sizes":{"a":"S"}}})", 0, "无效的sizes参数"},
        {"a name in use", R"({"fields":[],"data":{"name":"G1","sizes":["S"]}})", 1, "尺码组名称已经存在"},
    };
    // Captured by reference and set before each post, so a single registered answer can report the
    // name as free or as taken.
    int64_t exists = 0;
    db().OnSql("select count(*) from dictsize with (updlock, holdlock) where size_class=?")
        .Answer([&](const testsupport::FakeStatement&) {
            common::dbutil::Result r;
            r.sets.push_back(CountRows(exists));
            return r;
        });
    db().On("sp_getapplock").Return(CountRows(0));
    db().OnSql(kInsert).Affected(1);
    LogIn("U1").Grant("goods_base_size", "add");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exists = c.exists;
        db().ClearRecords();
        const auto reply = Post(GoodsBaseSizeGroupAdd, c.body);
        if (c.error) {
            EXPECT_EQ(reply.errmsg(), c.error);
            EXPECT_THAT(Written(), IsEmpty());
            continue;
        }
        EXPECT_EQ(reply.body, R"({"data":{"id":"G1"},"errcode":0})");
        // Position and column name both count from 1 and follow the posted order, not the size
        // itself: M is second, so it gets position 2 and column S2.
        EXPECT_THAT(Written(), ElementsAre(ElementsAre("G1", "S", 1, "S1"), ElementsAre("G1", "M", 2, "S2"),
                                           ElementsAre("G1", "L", 3, "S3")));
        EXPECT_THAT(db().Events(), ElementsAre("begin", "commit"));
        // The test that the name is free runs under the name's lock.
        EXPECT_THAT(db().Only("sp_getapplock").args, ElementsAre("vantoq:key:DictSize:", "G1"));
    }
}

TEST_F(SizeGroupTest, SetRewritesAnUnusedGroupAndOnlyGrowsAUsedOne) {
    struct Case {
        const char* what;
        const char* body;
        int64_t goods;   // goods of the group
        int64_t others;  // other groups with the new name
        const char* error;
        std::vector<std::string> written;
    };
    // The current sizes of G1 are S, M, L. Without goods, the group may be reordered or renamed.
    // With goods, the new list has to begin with S, M, L under the same name: adding XL passes,
    // while M, S, L breaks the order, S, L drops a size and G9 changes the name, and all three get
    // the same message.
    const Case cases[] = {
        {"reorder of an unused group",
         R"({"id":"G1","fields":[],"data":{"name":"G1","sizes":["L","S","M"]}})",
         0,
         0,
         nullptr,
         {"L", "S", "M"}},
        {"rename of an unused group",
         R"({"id":"G1","fields":[],"data":{"name":"G2","sizes":"S M L"}})",
         0,
         0,
         nullptr,
         {"S", "M", "L"}},
        {"onto another group",
         R"({"id":"G1","fields":[],"data":{"name":"G2","sizes":["S"]}})",
         0,
         1,
         "尺码组名称已经存在",
         {}},
        {"appending to a used group",
         R"({"id":"G1","fields":[],"data":{"name":"G1","sizes":["S","M","L","XL"]}})",
         3,
         0,
         nullptr,
         {"S", "M", "L", "XL"}},
        {"reorder of a used group",
         R"({"id":"G1","fields":[],"data":{"name":"G1","sizes":["M","S","L"]}})",
         3,
         0,
         "尺码组[G1]已被货品使用，只能在末尾追加尺码，不能改名、删除或调整尺码顺序",
         {}},
        {"removal from a used group",
         R"({"id":"G1","fields":[],"data":{"name":"G1","sizes":["S","L"]}})",
         3,
         0,
         "尺码组[G1]已被货品使用，只能在末尾追加尺码，不能改名、删除或调整尺码顺序",
         {}},
        {"rename of a used group",
         R"({"id":"G1","fields":[],"data":{"name":"G9","sizes":["S","M","L"]}})",
         3,
         0,
         "尺码组[G1]已被货品使用，只能在末尾追加尺码，不能改名、删除或调整尺码顺序",
         {}},
        {"an unknown group",
         R"({"id":"G7","fields":[],"data":{"name":"G7","sizes":["S"]}})",
         0,
         0,
         "货品尺码组信息不存在",
         {}},
    };
    const Case* current = nullptr;
    db().OnSql(kCurrent).WithArgs({"G1"}).Return(Sizes({"S", "M", "L"}));
    db().OnSql(kCurrent).WithArgs({"G7"}).Return(Sizes({}));
    // The second condition leaves out the group being changed. Without it, a rename would have its
    // own rows in the count whenever the names match.
    db().OnSql("select count(*) from dictsize with (updlock, holdlock) where size_class=? and size_class<>?")
        .Answer([&](const testsupport::FakeStatement&) {
            common::dbutil::Result r;
            r.sets.push_back(CountRows(current->others));
            return r;
        });
    db().OnSql(kUsed).Answer([&](const testsupport::FakeStatement&) {
        common::dbutil::Result r;
        r.sets.push_back(CountRows(current->goods));
        return r;
    });
    // A change removes the group's rows and writes the list anew. That is why the append case
    // expects four inserts, S to XL, and not one for XL alone.
    db().OnSql("delete from dictsize where size_class=?").WithArgs({"G1"}).Affected(3);
    db().On("sp_getapplock").Return(CountRows(0));
    db().OnSql(kInsert).Affected(1);
    LogIn("U1").Grant("goods_base_size", "set");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = &c;
        db().ClearRecords();
        const auto reply = Post(GoodsBaseSizeGroupSet, c.body);
        // Refusals have to come before the delete, so neither a delete nor an insert may be
        // recorded for them.
        if (c.error) {
            EXPECT_EQ(reply.errmsg(), c.error);
            EXPECT_THAT(db().All("delete from"), IsEmpty());
            EXPECT_THAT(Written(), IsEmpty());
            continue;
        }
        EXPECT_EQ(reply.body, R"({"data":{"id":"G1"},"errcode":0})");
        const auto rows = Written();
        // Ends the test when the counts differ, because the loop below indexes both lists with the
        // same k.
        ASSERT_EQ(rows.size(), c.written.size());
        const std::string name(boost::json::parse(c.body).at("data").at("name").as_string());
        // k counts from 0 while positions and column names count from 1. For the list L, S, M the
        // first row is therefore L with position 1 and column S1.
        for (size_t k = 0; k < rows.size(); ++k)
            EXPECT_THAT(rows[k],
                        ElementsAre(Value(name), Value(c.written[k]), Value(static_cast<int64_t>(k + 1)),
                                    Value("S" + std::to_string(k + 1))));
        EXPECT_THAT(db().Events(), ElementsAre("begin", "commit"));
        // The goods dimension first (a change of a group is structural), then the group and the
        // name it takes, each once.
        std::vector<std::string> locked;
        // The key is the second argument of the lock statement, after the resource prefix. The
        // list is compared in order, so a swapped pair fails, and so does a second lock of G1 when
        // the name stays the same.
        for (const auto& st : db().All("sp_getapplock"))
            locked.push_back(st.args.at(1).text());
        const std::vector<std::string> expected =
            name == "G1" ? std::vector<std::string>{"*", "G1"} : std::vector<std::string>{"*", "G1", name};
        EXPECT_EQ(locked, expected);
    }
}

TEST_F(SizeGroupTest, GetDecodesTheSizesAndDelSparesAUsedGroup) {
    auto& user = LogIn("U1");
    user.Grant("goods_base_size", "del");
    const std::string get = "select id,id name,sizes from dbo.v_goods_base_size_group where id=?";
    // The view delivers the sizes as JSON text. The second size is a"b\c once decoded, which shows
    // that the text is really parsed and not split at commas or quotes.
    db().OnSql(get).WithArgs({"G1"}).Return(
        Rows({{"id", "varchar"}, {"name", "varchar"}, {"sizes", "varchar"}})
            .Add("G1", "G1", R"(["S","a\"b\\c"])"));
    // This text isn't valid JSON. The get has to answer it with error 500 and not with an empty or
    // partial list of sizes.
    db().OnSql(get).WithArgs({"G2"}).Return(
        Rows({{"id", "varchar"}, {"name", "varchar"}, {"sizes", "varchar"}}).Add("G2", "G2", "[S"));
    db().OnSql(get).WithArgs({"G3"}).Return(
        Rows({{"id", "varchar"}, {"name", "varchar"}, {"sizes", "varchar"}}));
    // The state in the reply isn't among the columns of the query, so the handler supplies it. The
    // sizes appear as a real array, in contrast to the list further down.
    EXPECT_EQ(Post(GoodsBaseSizeGroupGet, R"({"id":" G1 "})").body,
              R"({"data":{"id":"G1","name":"G1","state":1,"sizes":["S","a\"b\\c"]},"errcode":0})");
    EXPECT_EQ(Post(GoodsBaseSizeGroupGet, R"({"id":"G2"})").errcode(), 500);
    EXPECT_EQ(Post(GoodsBaseSizeGroupGet, R"({"id":"G3"})").errmsg(), "货品尺码组信息不存在");

    db().OnSql(kUsed).WithArgs({"G1"}).Return(CountRows(1));
    db().OnSql(kUsed).WithArgs({"G3"}).Return(CountRows(0));
    // No row is deleted for G3, and the reply is still a success: deleting a group that doesn't
    // exist is no error.
    db().OnSql("delete from DictSize where Size_Class=?").WithArgs({"G3"}).Affected(0);
    db().On("sp_getapplock").Return(CountRows(0));
    EXPECT_EQ(Post(GoodsBaseSizeGroupDel, R"({"id":"G1"})").errmsg(), "尺码组[G1]已被货品使用，不能删除");
    EXPECT_EQ(Post(GoodsBaseSizeGroupDel, R"({"id":"G3"})").body, R"({"errcode":0})");
    EXPECT_THAT(db().Only("delete from").args, ElementsAre("G3"));
}

TEST_F(SizeGroupTest, TheListPassesTheSizeFilterAsItsOwnParameter) {
    LogIn("U1");
    db().On("^delete from dbo\\.rpttable").Affected(1);
    db().OnSql(services::RptClearSentRunSql()).Affected(0);
    db().OnSql("exec dbo.p_goods_base_size_group_list ")
        .Return(Rows({{"rptid", "int"},
                      {"id", "varchar"},
                      {"ordidx", "int"},
                      {"code", "varchar"},
                      {"name", "varchar"},
                      {"sizes", "varchar"},
                      {"state", "int"}})
                    .Add(1, "G1", 1, "G1", "G1", R"(["S","M"])", 1));
    db().On("^select count\\(\\*\\) from kxrpt\\.r").Return(CountRows(1));
    db().On("^update dbo\\.rpttable set rptcount").Affected(1);
    const auto reply = Post(GoodsBaseSizeGroupList, R"({"filter":{"keywords":"M","size_name":"S"}})");
    // The list passes the sizes on as the JSON text the procedure returned, with its quotes
    // escaped inside a string. Only the get decodes them into an array.
    EXPECT_THAT(reply.body, testing::HasSubstr(R"("sizes":"[\"S\",\"M\"]")"));
    EXPECT_THAT(reply.body,
                testing::HasSubstr(
                    R"("columns":[{"title":"尺码组","field":"name"},{"title":"尺码明细","field":"sizes"}])"));
    // The size filter has to arrive as the parameter @size_name, apart from the keywords. It is
    // the last one in the statement, so its value is the last argument.
    const auto exec = db().Only("exec dbo.p_goods_base_size_group_list");
    EXPECT_THAT(exec.sql, testing::EndsWith("@keywords = ?,@size_name = ?"));
    EXPECT_THAT(exec.args.back(), Value("S"));
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost

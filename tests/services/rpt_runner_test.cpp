/*
 * Drives the report runner on a FakeDb and checks the statements it makes, their arguments and the
 * result built from the canned answers. A new run registers a fresh tag, calls the list procedure,
 * counts the result table and stores the count; a further page first reads the owner and the count
 * of the tag sent, then calls the procedure with reset off. The fixture holds a call description
 * that tests alter before running it. Later tests cover the warm-up of lists, parameters a
 * procedure lacks, disposal of a run and the paged mode. Config, schema, ERP version and the
 * background hook are process-wide, so they are set before a test and put back after it.
 */
#include "services/rpt_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/config/config.h"
#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using zucommon::model::RptQueryInput;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// The form of a tag the server makes: 32 lower-case hex digits. It has no anchors because it is
// also built into longer patterns; regex_match asks for the whole text.
constexpr const char* kTagRe = "[0-9a-f]{32}";
// Has the server's form, so the runner takes it for the tag of an earlier run rather than ignoring
// it.
constexpr const char* kOldTag = "0123456789abcdef0123456789abcdef";

JsonObject Obj(std::string_view text) {
    return boost::json::parse(text).get_object();
}

// Binds a body as a request would be bound, so defaults and odd values go through the same code.
RptQueryInput Input(std::string_view body) {
    RptQueryInput in;
    zucommon::model::BindBody(body, in);
    return in;
}

// Page rows as a list procedure returns them: rptid, ordidx, id and one output column.
Rows PageRows(int first, int count) {
    // Numbers the rows from first on: PageRows(21, 20) gives 21 to 40. A count of 0 gives the
    // columns without a row, an empty report.
    Rows rows({{"rptid", "int"}, {"ordidx", "int"}, {"id", "varchar"}, {"goods_no", "varchar"}});
    for (int i = first; i < first + count; ++i)
        rows.Add(i, i, "R" + std::to_string(i), "G" + std::to_string(i));
    return rows;
}

// The answer to a select count(*), whose one column has no name.
Rows Count(int64_t n) {
    return Rows({{"", "int"}}).Add(n);
}

// Tests state the answers they need, through ExpectReset for a new run and ExpectPage for a
// further page, and then look at what db_ recorded. Rules are tried in the order they were added,
// so a test can put a narrower one in front of the common ones.
class RptRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        SetConfig(false);
        common::dbutil::SetErpVersionForTest(std::string("zavudodo"));
        common::dbutil::SetAppSchemaForTest(std::string());
        // Background tasks run at once on the calling thread, so their statements are recorded by
        // the time the runner returns.
        common::dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });

        columns_["goods_no"] = Obj(R"({"field":"goods_no","title":"货号"})");
        columns_["goods_name"] = Obj(R"({"field":"goods_name","title":"名称"})");
        call_.user_id = "U1";
        call_.api_name = "goods_base_newold.list";
        call_.procedure = "p_goods_base_newold_list";
        // A pointer to the fixture's own map: a column added to columns_ later is seen by the call
        // as well.
        call_.columns = &columns_;
        // The columns reported when a request names no outfields.
        call_.default_columns = {columns_["goods_no"]};
        // Maps a field a client may sort by to the SQL put into @orderby; a field that is not here
        // is dropped.
        call_.orderby_columns = {{"goods_no", R"(a."goods_no")"}, {"goods_name", R"(a."goods_name")"}};
        // A filter reaches the procedure when it has an entry here. One with a default is sent
        // even when the request leaves it out, so state goes as -1.
        call_.filter_defs = {Obj(R"({"param":"keywords","param_type":"string"})"),
                             Obj(R"({"param":"state","param_type":"int","default":-1})")};
    }
    void TearDown() override {
        common::dbutil::SetDbBackgroundForTest({});
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::dbutil::SetAppSchemaForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    // Replaces the whole config, so a later call in the same test undoes an earlier one.
    static void SetConfig(bool no_drop) {
        common::config::Config c;
        c.custom.rpt_no_drop_when_finished = no_drop;
        common::config::SetConfigForTest(c);
    }

    // The statements of a new run: the clearing of the run of a sent tag, registration, the
    // procedure, the count and the bookkeeping.
    void ExpectReset(testsupport::FakeDb& db, Rows page, int64_t count) {
        db.On(R"(p_clearrptdata)").Affected(0);
        // The delete and the insert are one statement, so the tag is bound twice: once for each.
        db.On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable \(id,name,cuserid\) values \(\?,\?,\?\)$)")
            .Affected(1);
        db.On(R"(^exec dbo\.p_goods_base_newold_list )").Return(std::move(page));
        db.On(std::string(R"(^select count\(\*\) from kxrpt\.r)") + kTagRe + "$").Return(Count(count));
        // The rptbytes part is optional in the pattern because a new run stores its size and a
        // further page does not.
        db.On(R"(^update dbo\.rpttable set rptcount = \?, (rptbytes = \?, )?accessed_at = getdate\(\) where id = \?$)").Affected(1);
    }
    // The statements of a further page of kOldTag owned by `owner`.
    void ExpectPage(testsupport::FakeDb& db, Rows page, int64_t count, const char* owner = "U1") {
        // One statement reads the owner and the count together. A stored count above 0 is used as
        // it is; otherwise the result table is counted.
        db.On(std::string(R"(^select r\.cuserid, case when r\.rptcount > 0 then r\.rptcount else )"
                          R"(\(select count\(\*\) from kxrpt\.r)") +
              kOldTag + R"(\) end as rptcount, r\.rptcount written from dbo\.rpttable r where r\.id = \?$)")
            .Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add(owner, count));
        db.On(R"(^exec dbo\.p_goods_base_newold_list )").Return(std::move(page));
        db.On(R"(^update dbo\.rpttable set rptcount = \?, (rptbytes = \?, )?accessed_at = getdate\(\) where id = \?$)").Affected(1);
    }
    // Finds the one statement that matches, without regard to case. None or several is a test
    // failure that does not stop the test, and with none an empty statement comes back, so code
    // that indexes its arguments needs a check of its own.
    static testsupport::FakeStatement Only(testsupport::FakeDb& db, const std::string& pattern) {
        const std::regex re(pattern, std::regex::icase);
        std::vector<testsupport::FakeStatement> found;
        for (const auto& st : db.Statements())
            if (std::regex_search(st.sql, re)) found.push_back(st);
        EXPECT_EQ(found.size(), 1u) << pattern;
        return found.empty() ? testsupport::FakeStatement{} : found[0];
    }

    testsupport::FakeDb db_;
    RptFieldMap columns_;
    RptQueryCall call_;
};

// Follows one request through a new run: what is dropped, what gets a default, what is quoted and
// what comes back to the client.
TEST_F(RptRunnerTest, ResetBuildsTheCallRegistersTheRunAndCounts) {
    ExpectReset(db_, PageRows(1, 2), 2);
    // The limit of 0 becomes 20 and the filter "other" is dropped for want of a definition. Of the
    // four orders two survive: nope is not mapped and an order of 0 is none, which leaves
    // goods_name desc and then goods_no asc.
    const auto in = Input(R"({"offset":0,"limit":0,"filter":{"keywords":"衬衫","other":1},
        "outfields":["goods_no","we\"ird"],
        "orderby":[{"field":"goods_name","order":-1},{"field":"nope","order":1},
                   {"field":"goods_no","order":0},{"field":"goods_no","order":1}]})");
    // An argument with a value is bound; one with nullopt goes into the SQL as written. The call
    // below therefore names twelve parameters and binds eleven.
    call_.extra_args = {{"@rawoutfields = ?", Value(R"(a."goods_no")")}, {"@for_select=1", std::nullopt}};

    const RptQueryResult res = MssqlCommonRptQueryList(db_, in, call_);

    EXPECT_TRUE(std::regex_match(res.rpttag, std::regex(kTagRe)));
    EXPECT_TRUE(res.reset);
    EXPECT_EQ(res.table, "kxrpt.r" + res.rpttag);
    const auto exec = Only(db_, "^exec ");
    EXPECT_EQ(exec.sql,
              "exec dbo.p_goods_base_newold_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@erp_version = ?,@keywords = ?,@state = ?,@rawoutfields = ?,"
              "@for_select=1");
    EXPECT_THAT(exec.args, ElementsAre(Value(res.rpttag), Value(0), Value(20), Value(true), Value("U1"),
                                       Value(R"("goods_no","we""ird")"),
                                       Value(R"(a."goods_name" desc,a."goods_no" asc)"), Value("zavudodo"),
                                       Value("衬衫"), Value(-1), Value(R"(a."goods_no")")));
    // The procedure of a new run is called inside a transaction; a further page calls it outside
    // one, as the next test shows.
    EXPECT_EQ(exec.tx_depth, 1);
    // The tag for the delete, then tag, name and user for the insert.
    EXPECT_THAT(Only(db_, "^delete from dbo.rpttable").args,
                ElementsAre(Value(res.rpttag), Value(res.rpttag), Value("goods_base_newold.list"), Value("U1")));
    // The count, and the space the new run takes as its page shows it (a page at least).
    EXPECT_THAT(Only(db_, "^update dbo.rpttable").args, ElementsAre(Value(2), Value(8192), Value(res.rpttag)));
    EXPECT_THAT(db_.Events(), ElementsAre("begin", "commit"));

    // Only mapped ids reach extra.columns; the unknown one stays in @columns.
    EXPECT_EQ(zucommon::util::ToJson(res.extra),
              R"({"reset":true,"offset":0,"rpttag":")" + res.rpttag +
                  R"(","limit":20,"columns":[{"field":"goods_no","title":"货号"}],"rptcount":2})");
    EXPECT_EQ(zucommon::util::ToJson(res.rows),
              R"([{"goods_no":"G1","id":"R1","ordidx":1,"rptid":1},{"goods_no":"G2","id":"R2","ordidx":2,"rptid":2}])");
    // Offset 0 and a limit of 20 cover the two rows counted, so there is no further page.
    EXPECT_TRUE(res.finished);
}

// With 45 rows, offset 20 and limit 20 reach 40 and leave a page; offset 40 reaches past 45 and
// ends the run. The count comes from the registry here, not from a new count statement.
TEST_F(RptRunnerTest, FortyFiveRowsPagedByTwenty) {
    struct Case {
        int64_t offset;
        bool finished;
    };
    for (const Case c : {Case{20, false}, Case{40, true}}) {
        // A handle for each case, since Only would find the statements of both in a shared one.
        testsupport::FakeDb db;
        ExpectPage(db, PageRows(static_cast<int>(c.offset) + 1, c.offset == 40 ? 5 : 20), 45);
        const auto in = Input(R"({"rpttag":")" + std::string(kOldTag) + R"(","offset":)" +
                              std::to_string(c.offset) + R"(,"limit":20,"filter":{"keywords":"ignored"}})");
        const RptQueryResult res = MssqlCommonRptQueryList(db, in, call_);
        EXPECT_FALSE(res.reset);
        EXPECT_EQ(res.rpttag, kOldTag);
        EXPECT_EQ(res.finished, c.finished) << c.offset;
        EXPECT_EQ(res.extra.at("rptcount").as_int64(), 45);
        EXPECT_EQ(res.extra.at("offset").as_int64(), c.offset);
        const auto exec = Only(db, "^exec ");
        EXPECT_THAT(exec.sql, HasSubstr("@keywords = ?"));  // the procedure ignores filters on a page
        EXPECT_EQ(exec.tx_depth, 0);
        EXPECT_EQ(exec.args[3], Value(false));
        // Two arguments, count and tag: a further page does not measure the space again.
        EXPECT_THAT(Only(db, "^update dbo.rpttable").args, ElementsAre(Value(45), Value(kOldTag)));
    }

    // The first page of the same report as a new run: 20 of 45 rows, so it is not finished.
    ExpectReset(db_, PageRows(1, 20), 45);
    const RptQueryResult first = MssqlCommonRptQueryList(db_, Input(R"({"offset":0,"limit":20})"), call_);
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(first.extra.at("rptcount").as_int64(), 45);
}

// A reset asked for in the middle of a list. The procedure still gets the offset as sent, but the
// result says 0, and finished is worked out from there: 0 + 20 is below 45, whereas 40 + 20 would
// have ended the run at once.
TEST_F(RptRunnerTest, ResetWithAnOffsetReportsTheFirstPage) {
    ExpectReset(db_, PageRows(1, 20), 45);
    const RptQueryResult res =
        MssqlCommonRptQueryList(db_, Input(R"({"offset":40,"limit":20,"reset":true})"), call_);
    EXPECT_EQ(Only(db_, "^exec ").args[1], Value(40));  // the procedure itself starts again at 0
    EXPECT_EQ(res.extra.at("offset").as_int64(), 0);
    EXPECT_FALSE(res.finished);
}

// The table goes when three things meet: the run is finished, the call asks for the drop and the
// config switch does not forbid it.
TEST_F(RptRunnerTest, DropAfterTheLastPage) {
    struct Case {
        const char* body;
        bool drop_flag;
        bool no_drop_switch;
        bool dropped;
    };
    // The canned page has three rows whatever the limit. With a limit of 1 the run still counts as
    // unfinished, because offset plus limit is held against the count of 3, not the number of rows
    // that came back.
    for (const Case c : {Case{R"({"limit":-1})", true, false, true},  // every row: finished
                         Case{R"({"limit":20})", true, false, true},
                         Case{R"({"limit":20})", false, false, false},
                         Case{R"({"limit":20})", true, true, false},
                         Case{R"({"limit":1})", true, false, false}}) {
        testsupport::FakeDb db;
        SetConfig(c.no_drop_switch);
        call_.drop_when_finished = c.drop_flag;
        ExpectReset(db, PageRows(1, 3), 3);
        db.On(std::string("^drop table kxrpt.r") + kTagRe + "$").Affected(0);
        const RptQueryResult res = MssqlCommonRptQueryList(db, Input(c.body), call_);
        const auto sql = db.Sql();
        // Searched by hand rather than with Only, since in three of the five cases no drop may be
        // found.
        const bool dropped = std::any_of(sql.begin(), sql.end(),
                                         [&](const std::string& s) { return s == "drop table " + res.table; });
        EXPECT_EQ(dropped, c.dropped) << c.body << " flag " << c.drop_flag << " switch " << c.no_drop_switch;
    }
}

// A client that starts anew sends the tag of its last run, and that run is cleared on the way. The
// new run gets a tag of its own.
TEST_F(RptRunnerTest, ANewQueryClearsTheRunOfTheTagSentOnly) {
    // The owner is tested in the same statement that clears, so a tag of another user's run clears
    // nothing. Tag and user are bound for the test, then the tag once more for the procedure.
    db_.On(R"(^if exists \(select 1 from dbo\.rpttable where id = \? and cuserid = \?\) exec dbo\.p_clearrptdata @rptid = \?$)")
        .Affected(0);
    ExpectReset(db_, PageRows(1, 1), 1);
    const RptQueryResult res =
        MssqlCommonRptQueryList(db_, Input(R"({"rpttag":")" + std::string(kOldTag) + R"(","offset":0})"), call_);
    EXPECT_TRUE(res.reset);
    EXPECT_NE(res.rpttag, kOldTag);
    EXPECT_THAT(Only(db_, "p_clearrptdata").args, ElementsAre(Value(kOldTag), Value("U1"), Value(kOldTag)));

    // No tag, or one the server never makes, names no run: nothing is cleared.
    for (const char* body : {R"({})", R"({"rpttag":""})", R"({"rpttag":"nothex"})"}) {
        // Forgets the recorded statements but keeps the rules, so the next call is answered as
        // before and looked at alone.
        db_.ClearRecords();
        MssqlCommonRptQueryList(db_, Input(body), call_);
        EXPECT_TRUE(db_.All("p_clearrptdata").empty()) << body;
    }
}

// Three outcomes for a bad tag: special characters raise an error, a plain tag of the wrong form
// starts a new run, and a well-formed tag of another user's run is refused after the owner was
// read.
TEST_F(RptRunnerTest, RefusalsBeforeThePage) {
    // A special character is refused before any statement.
    for (const char* tag : {"ab cd", "ab;drop", "ab'c", "ab-c"}) {
        const auto in = Input(R"({"rpttag":")" + std::string(tag) + R"(","offset":20})");
        try {
            MssqlCommonRptQueryList(db_, in, call_);
            ADD_FAILURE() << tag;
        } catch (const zucommon::util::Error& e) {
            EXPECT_EQ(std::string(e.what()), "Rpttag不能包含特殊字符");
        }
    }
    EXPECT_TRUE(db_.Statements().empty());
    // A plain tag of another form than the server's names no run, whatever its length: a new run,
    // the tag in no statement.
    ExpectReset(db_, PageRows(1, 1), 1);
    // Hex letters but never 32 of them, so the length alone decides. The offset of 20 does not
    // matter either: without a run to page through, the call is a new one.
    for (const std::string& tag : {std::string(31, 'a'), std::string(33, 'a'), std::string(5000, 'a')}) {
        db_.ClearRecords();
        const auto res =
            MssqlCommonRptQueryList(db_, Input(R"({"rpttag":")" + tag + R"(","offset":20})"), call_);
        EXPECT_TRUE(res.reset) << tag.size();
        EXPECT_NE(res.rpttag, tag);
        // The tag could travel inside the SQL or as a bound argument, so both are searched.
        for (const auto& st : db_.Statements()) {
            EXPECT_EQ(st.sql.find(tag), std::string::npos) << st.sql;
            for (const auto& arg : st.args)
                EXPECT_FALSE(arg == Value(tag)) << st.sql;
        }
    }
    // Empties the record, so that the count at the end of the test covers the refused page alone.
    db_.ClearRecords();

    // Another user's run is neither read nor counted for this one.
    db_.On(R"(^select r\.cuserid)").Return(Rows({{"cuserid", "varchar"}, {"rptcount", "int"}}).Add("U2", 9));
    try {
        MssqlCommonRptQueryList(db_, Input(R"({"rpttag":")" + std::string(kOldTag) + R"(","offset":20})"), call_);
        ADD_FAILURE();
    } catch (const zucommon::util::Error& e) {
        EXPECT_EQ(std::string(e.what()), "报表数据不存在或已过期，请重新查询");
    }
    // The owner lookup and nothing after it. Rules for the procedure are still in place and would
    // have answered, so the count shows that it was not called.
    EXPECT_EQ(db_.Statements().size(), 1u);
}

// The procedure takes 32-bit ints while a request may carry 64-bit numbers. A value beyond the
// range is set to its nearer end, so 9223372036854775807 is sent as 2147483647; one within it,
// such as the limit of -1, stays as it is.
TEST_F(RptRunnerTest, PagingBeyondTheProceduresIntRangeIsHeldAtItsEnds) {
    struct Case {
        const char* body;
        int64_t offset, limit;
    };
    for (const Case c : {Case{R"({"offset":9223372036854775807,"limit":1000000000000})", 2147483647, 2147483647},
                         Case{R"({"offset":-9223372036854775807,"limit":-1000000000000})", -2147483648LL,
                              -2147483648LL},
                         Case{R"({"offset":2147483647,"limit":-1})", 2147483647, -1}}) {
        testsupport::FakeDb db;
        ExpectReset(db, PageRows(1, 1), 1);
        const RptQueryResult res = MssqlCommonRptQueryList(db, Input(c.body), call_);
        const auto exec = Only(db, "^exec ");
        // Stops the case here if the call was not found, since the lines below index its
        // arguments.
        ASSERT_GE(exec.args.size(), 3u) << c.body;
        EXPECT_EQ(exec.args[1], Value(c.offset)) << c.body;
        EXPECT_EQ(exec.args[2], Value(c.limit)) << c.body;
        // The client is told the limit that was used, not the one it sent.
        EXPECT_EQ(res.extra.at("limit").as_int64(), c.limit) << c.body;
    }
}

// The id table has a primary key, so a second equal id would fail the insert. Five values become
// two, and the first spelling is kept: C stands for C, c and "C " with its trailing blank.
TEST_F(RptRunnerTest, ARepeatedIdOfAListFilterFillsItsTableOnce) {
    call_.filter_defs = {Obj(R"({"param":"shops","param_type":"string_slice"})")};
    // A filter definition without an id_field gives the column the name id; the next test names
    // one, and it is quoted.
    db_.On(R"(^CREATE TABLE ##[0-9a-f]{32}\(id varchar\(100\) primary key\)$)").Affected(0);
    db_.On(R"(^INSERT INTO ##[0-9a-f]{32}\(id\)VALUES\(\?\),\(\?\)$)").Affected(2);
    ExpectReset(db_, PageRows(1, 1), 1);
    // The ERP's collation holds "C" and "c", and "C " and "C", to be one key.
    MssqlCommonRptQueryList(db_, Input(R"({"filter":{"shops":["C","D","C","c","C "]}})"), call_);
    EXPECT_THAT(Only(db_, "^INSERT INTO ##").args, ElementsAre(Value("C"), Value("D")));
}

// A list of ids does not go into the call itself. It fills a ## table first, and the procedure
// gets the name of that table as the parameter's value.
TEST_F(RptRunnerTest, ListFiltersGoThroughIdTablesInTheProceduresTransaction) {
    call_.filter_defs = {Obj(R"({"param":"customers","param_type":"string_slice","id_field":"customer_id"})")};
    db_.On(R"(^CREATE TABLE ##[0-9a-f]{32}\("customer_id" varchar\(100\) primary key\)$)").Affected(0);
    db_.On(R"(^INSERT INTO ##[0-9a-f]{32}\("customer_id"\)VALUES\(\?\),\(\?\)$)").Affected(2);
    ExpectReset(db_, PageRows(1, 1), 1);
    MssqlCommonRptQueryList(db_, Input(R"({"filter":{"customers":["C1","C2"]}})"), call_);
    // After the registration (no tag was sent: nothing is cleared).
    const auto sql = db_.Statements();
    // The registration, the create, the insert and the call, in this order; the indexes below rest
    // on it.
    ASSERT_GE(sql.size(), 4u);
    EXPECT_THAT(sql[1].sql, HasSubstr("CREATE TABLE ##"));
    EXPECT_EQ(sql[1].tx_depth, 1);
    // "CREATE TABLE " is 13 characters long, and the name has 34: two signs and 32 hex digits.
    const std::string table = sql[1].sql.substr(13, 34);
    EXPECT_EQ(sql[3].args.back(), Value(table));
    EXPECT_THAT(sql[3].sql, HasSubstr("@customers = ?"));
}

// The warm-up of a restart: a new query's statements for no user, on the caller's transaction;
// the first failure ends it, so nothing runs after a server has ended the transaction.
TEST_F(RptRunnerTest, AWarmRunMakesANewQuerysStatementsForNoUserAndStopsAtAFailure) {
    db_.On(R"(^delete from dbo\.rpttable where id = \?;insert into dbo\.rpttable \(id,name,cuserid\) values \(\?,\?,\?\)$)")
        .Affected(1);
    // Seven parameters and no more. No client has called this procedure here, so there is no
    // earlier call whose filters or version could be used.
    db_.On(R"(^exec dbo\.p_brand_list @rpttag = \?,@offset = \?,@limit = \?,@reset = \?,@userid = \?,@columns = \?,@orderby = \?$)")
        .Return(PageRows(1, 0));
    db_.On(std::string(R"(^select count\(\*\) from kxrpt\.r)") + kTagRe + "$").Return(Count(0));
    db_.On(R"(^update dbo\.rpttable set rptcount = \?, (rptbytes = \?, )?accessed_at = getdate\(\) where id = \?$)")
        .Affected(1);
    auto tx = db_.Begin();
    WarmListRun(*tx, "p_brand_list");
    // Registration, call, count and bookkeeping, read below by position.
    ASSERT_EQ(db_.Count(), 4u);
    const auto registry = db_.At(0);
    const auto call = db_.At(1);
    ASSERT_EQ(registry.args.size(), 4u);
    const std::string tag = registry.args[0].text();
    EXPECT_TRUE(std::regex_match(tag, std::regex(kTagRe))) << tag;
    EXPECT_EQ(registry.args[3].text(), "");
    ASSERT_EQ(call.args.size(), 7u);
    EXPECT_EQ(call.args[0].text(), tag);
    // The reset argument, which has to stay a bool and not become a number.
    EXPECT_EQ(call.args[3].kind(), Value::Kind::kBool);
    EXPECT_EQ(call.args[4].text(), "");
    EXPECT_EQ(db_.At(3).args[1].text(), tag);
    // Ends the transaction without a commit. The warm-up neither began nor ended one itself, so
    // the rollback is the caller's and takes the registered run with it.
    tx.reset();
    EXPECT_THAT(db_.Events(), ElementsAre("begin", "rollback"));

    testsupport::FakeDb failing;
    failing.On(R"(^delete from dbo\.rpttable)").Affected(1);
    failing.On(R"(^exec dbo\.p_order_list )")
        .Fail("Procedure or function 'p_order_list' expects parameter '@for'.");
    WarmListRun(failing, "p_order_list");
    // The registration and the failed call. No count or update follows, and the error does not
    // reach the caller.
    EXPECT_EQ(failing.Count(), 2u);

    // A name that is more than an identifier makes no statement at all, so the count stays at 2.
    WarmListRun(failing, "p_order_list; drop table x");
    EXPECT_EQ(failing.Count(), 2u);
}

// A warm-up calls a list as its clients last did: a list of one goods with that goods and the
// filters as sent, the runner's own arguments its own. A new instance of a restart, told the name
// alone, is told only of lists its clients called with nothing more.
TEST_F(RptRunnerTest, AWarmRunCallsAListAsItsClientsLastDid) {
    // A name no other test here uses: what the clients last called is remembered outside the
    // fixture and would otherwise mix with the calls of other tests.
    call_.procedure = "p_warm_goods_detail_list";
    call_.extra_args = {{"@goods_id = ?", Value("G7")}};
    db_.On(R"(p_clearrptdata)").Affected(0);
    db_.On(R"(^delete from dbo\.rpttable)").Affected(1);
    db_.On(R"(^exec dbo\.p_warm_goods_detail_list )").Return(PageRows(1, 1));
    db_.On(R"(^select count\(\*\) from kxrpt\.r)").Return(Count(1));
    db_.On(R"(^update dbo\.rpttable)").Affected(1);
    MssqlCommonRptQueryList(db_, Input(R"({"filter":{"keywords":"衬衫"}})"), call_);
    // The list appears here because its last call can be made again with its arguments. The
    // listing by name alone has to leave it out, since the name would not carry the goods id and
    // the keyword.
    const auto& busiest = common::dbutil::BusiestProcedures(512);
    EXPECT_NE(std::find(busiest.begin(), busiest.end(), "p_warm_goods_detail_list"), busiest.end());
    const auto& by_name = common::dbutil::BusiestProcedures(512, /*by_name_alone=*/true);
    EXPECT_EQ(std::find(by_name.begin(), by_name.end(), "p_warm_goods_detail_list"), by_name.end());

    const std::size_t before = db_.Count();
    WarmListRun(db_, "p_warm_goods_detail_list");
    // At position before stands the registration of the warm run, so the call is the one after it.
    const auto exec = db_.At(before + 1);
    EXPECT_EQ(exec.sql,
              "exec dbo.p_warm_goods_detail_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@erp_version = ?,@keywords = ?,@state = ?,@goods_id = ?");
    ASSERT_EQ(exec.args.size(), 11u);
    // The warm run asks for one row and for no user, whatever the client sent; the arguments from
    // the eighth on are those of the client's call.
    EXPECT_EQ(exec.args[2], Value(int64_t{1}));
    EXPECT_EQ(exec.args[4], Value(""));
    EXPECT_THAT(std::vector<Value>(exec.args.begin() + 7, exec.args.end()),
                ElementsAre(Value("zavudodo"), Value("衬衫"), Value(-1), Value("G7")));

    // A call through an id table of its own transaction cannot be made again: nothing is warmed.
    call_.procedure = "p_warm_ids_list";
    call_.filter_defs = {Obj(R"({"param":"shops","param_type":"string_slice"})")};
    db_.On(R"(^CREATE TABLE ##)").Affected(0);
    db_.On(R"(^INSERT INTO ##)").Affected(1);
    db_.On(R"(^exec dbo\.p_warm_ids_list )").Return(PageRows(1, 1));
    // The shops went through a ## table, whose name is an argument of the call. That table does
    // not outlive the client's run, so the arguments cannot be used again.
    MssqlCommonRptQueryList(db_, Input(R"({"filter":{"shops":["C"]}})"), call_);
    const std::size_t made = db_.Count();
    WarmListRun(db_, "p_warm_ids_list");
    EXPECT_EQ(db_.Count(), made);
}

// The two failures differ in what is lost. When the procedure fails there is no page, and the
// transaction is rolled back; when the count fails the page has been read, and the error carries
// it.
TEST_F(RptRunnerTest, FailuresOfTheProcedureAndOfTheCount) {
    db_.On(R"(p_clearrptdata)").Affected(0);
    db_.On(R"(^delete from dbo\.rpttable)").Affected(1);
    db_.On(R"(^exec )").Fail("Could not find stored procedure 'dbo.p_goods_base_newold_list'.");
    try {
        MssqlCommonRptQueryList(db_, Input("{}"), call_);
        ADD_FAILURE();
    } catch (const RptCountError&) {
        ADD_FAILURE() << "not a count failure";
    } catch (const zucommon::util::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Could not find stored procedure"));
    }
    // One transaction, rolled back because the procedure failed inside it.
    EXPECT_THAT(db_.Events(), ElementsAre("begin", "rollback"));

    testsupport::FakeDb db;
    db.On(R"(p_clearrptdata)").Affected(0);
    db.On(R"(^delete from dbo\.rpttable)").Affected(1);
    db.On(R"(^exec )").Return(PageRows(1, 1));
    // The engine's words stay in the detail; the text that travels is the plain one.
    db.On(R"(^select count)").Fail("Invalid object name 'kxrpt.rx'.", "42S02", 208);
    try {
        MssqlCommonRptQueryList(db, Input(R"({"nocolumns":true})"), call_);
        ADD_FAILURE();
    } catch (const RptCountError& e) {
        EXPECT_STREQ(e.what(), "数据库访问失败");
        EXPECT_THAT(e.detail(), HasSubstr("Invalid object name 'kxrpt.rx'."));
        // The row that was read travels with the error. There is no rptcount to report, and
        // without a count the run cannot be called finished; columns are missing because the
        // request set nocolumns.
        EXPECT_EQ(e.partial().rows.size(), 1u);
        EXPECT_FALSE(e.partial().extra.contains("rptcount"));
        EXPECT_FALSE(e.partial().extra.contains("columns"));
        EXPECT_FALSE(e.partial().finished);
    }
}

// Options that change several rules of the default call at once, checked in one request.
TEST_F(RptRunnerTest, BillListOptions) {
    // A tag with offset 0 reads the first page again; extra travels as JSON. A request asking for
    // the whole filter as one text has it read member by member: no procedure takes @filter.
    call_.reset_on_offset_zero = false;
    // Under this rule an order of 0 keeps the field without a direction, and -1 adds desc. By
    // default an order of 0 drops the field.
    call_.orderby_rule = RptOrderbyRule::kDescOnly;
    call_.pass_extra_json = true;
    call_.erp_version = false;
    // Expects the statements of a further page although the offset is 0; with reset_on_offset_zero
    // left on, the same request would start a new run.
    ExpectPage(db_, PageRows(1, 2), 2);
    const RptQueryResult res = MssqlCommonRptQueryList(
        db_,
        Input(R"({"rpttag":")" + std::string(kOldTag) + R"(","offset":0,"one_filter":true,
                 "filter":{"keywords":"x"},"extra":{"k":1},
                 "orderby":[{"field":"goods_no","order":0},{"field":"goods_name","order":-1}]})"),
        call_);
    EXPECT_FALSE(res.reset);
    const auto exec = Only(db_, "^exec ");
    // @erp_version is gone from its place between @orderby and the filters, and the extra JSON
    // comes last.
    EXPECT_THAT(exec.sql, HasSubstr("@orderby = ?,@keywords = ?,@state = ?,@extra = ?"));
    EXPECT_THAT(exec.args, ElementsAre(Value(kOldTag), Value(0), Value(20), Value(false), Value("U1"),
                                       Value(""), Value(R"(a."goods_no",a."goods_name" desc)"), Value("x"),
                                       Value(-1), Value(R"({"k":1})")));
}

// The first call names every argument and fails because the procedure lacks one. The runner then
// reads the parameters the procedure has and calls it once more with those alone.
TEST_F(RptRunnerTest, ArgumentsTheProcedureLacksAreLeftOut) {
    call_.extra_args = {{"@rawoutfields = ?", Value("x")}, {"@for_select=1", std::nullopt}};
    db_.On(R"(p_clearrptdata)").Affected(0);
    db_.On(R"(^delete from dbo\.rpttable)").Affected(1);
    db_.On(R"(^exec dbo\.p_goods_base_newold_list )")
        .Times(1)
        .Fail("@for_select is not a parameter for procedure p_goods_base_newold_list.", "42000", 8145);
    db_.On(R"(^select name from sys\.all_parameters where object_id = object_id\(\?\)$)")
        .WithArgs({Value("dbo.p_goods_base_newold_list")})
        .Return(Rows({{"name", "nvarchar"}})
                    .Add("@userid").Add("@rpttag").Add("@offset").Add("@limit").Add("@reset").Add("@columns")
                    .Add("@orderby").Add("@erp_version").Add("@state").Add("@RawOutFields"));
    db_.On(R"(^exec dbo\.p_goods_base_newold_list )").Return(PageRows(1, 1));
    db_.On(R"(^select count)").Return(Count(1));
    db_.On(R"(^update dbo\.rpttable)").Affected(1);
    MssqlCommonRptQueryList(db_, Input(R"({"filter":{"keywords":"k"}})"), call_);
    const auto execs = db_.Statements();
    EXPECT_EQ(execs.back().sql.substr(0, 5), "updat");
    // Counted from the end: the update, the count before it, and before that the second call.
    EXPECT_EQ(execs[execs.size() - 3].sql,
              "exec dbo.p_goods_base_newold_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@erp_version = ?,@state = ?,@rawoutfields = ?");
    EXPECT_EQ(execs[execs.size() - 3].args.size(), 10u);
    // One begin and one commit, so the failed call and its repeat share a transaction.
    EXPECT_THAT(db_.Events(), ElementsAre("begin", "commit"));
}

// On a database the handle names, the procedure's parameters are read once, before its first
// call: every call then names only those, one call each, however often the list is run anew.
TEST_F(RptRunnerTest, OnANamedDatabaseTheParametersAreReadOnceAndEachRunCallsOnce) {
    db_.NameDatabase();
    call_.extra_args = {{"@rawoutfields = ?", Value("x")}, {"@for_select=1", std::nullopt}};
    db_.On(R"(p_clearrptdata)").Affected(0);
    db_.On(R"(^delete from dbo\.rpttable)").Affected(1);
    db_.On(R"(^select name from sys\.all_parameters where object_id = object_id\(\?\)$)")
        .Times(1)
        .WithArgs({Value("dbo.p_goods_base_newold_list")})
        .Return(Rows({{"name", "nvarchar"}})
                    .Add("@userid")
                    .Add("@rpttag")
                    .Add("@offset")
                    .Add("@limit")
                    .Add("@reset")
                    .Add("@columns")
                    .Add("@orderby")
                    .Add("@erp_version")
                    .Add("@keywords")
                    .Add("@state"));
    db_.On(R"(^exec dbo\.p_goods_base_newold_list )").Return(PageRows(1, 1));
    db_.On(R"(^select count)").Return(Count(1));
    db_.On(R"(^update dbo\.rpttable)").Affected(1);
    for (int run = 0; run < 2; ++run)
        MssqlCommonRptQueryList(db_, Input(R"({"filter":{"keywords":"k"}})"), call_);
    const auto execs = db_.All("p_goods_base_newold_list @rpttag");
    // Two runs make two calls. The first already leaves out @rawoutfields and @for_select, with no
    // failed attempt before it.
    ASSERT_EQ(execs.size(), 2u);
    for (const auto& exec : execs)
        EXPECT_EQ(
            exec.sql,
            "exec dbo.p_goods_base_newold_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
            "@columns = ?,@orderby = ?,@erp_version = ?,@keywords = ?,@state = ?");
}

// A bound the server worked out (a date range's day) and the filter's own member of it name one
// parameter: the call names it once, with the server's value (twice fails on SQL Server).
TEST_F(RptRunnerTest, AParameterNamedByAFilterAndAnExtraArgumentIsPassedOnce) {
    ExpectReset(db_, PageRows(1, 1), 1);
    call_.extra_args = {{"@keywords = ?", Value("2024-04-01")}};
    MssqlCommonRptQueryList(db_, Input(R"({"filter":{"keywords":"2024/04/01"}})"), call_);
    const auto exec = Only(db_, "^exec ");
    // @keywords has left its place among the filters and stands at the end, where the extra
    // arguments go.
    EXPECT_EQ(exec.sql,
              "exec dbo.p_goods_base_newold_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@erp_version = ?,@state = ?,@keywords = ?");
    ASSERT_EQ(exec.args.size(), 10u);
    EXPECT_EQ(exec.args.back(), Value("2024-04-01"));
}

// Has no fixture, so it sets the schema itself and clears it at its end.
TEST(RptTableDisposeBase, DropsOnlyTheCallersOwnRun) {
    common::dbutil::SetAppSchemaForTest(std::string());
    struct Case {
        std::optional<std::string> owner;
        bool dropped;
    };
    // The owner matches even with trailing blanks, as a fixed-width column would return them. No
    // registry row means no owner, and then nothing is dropped.
    for (const Case& c : {Case{"U1", true}, Case{"U1  ", true}, Case{"U2", false}, Case{std::nullopt, false}}) {
        testsupport::FakeDb db;
        Rows owner({{"cuserid", "varchar"}});
        if (c.owner) owner.Add(*c.owner);
        db.On(R"(^select cuserid from dbo\.rpttable where id = \?$)").WithArgs({Value(kOldTag)}).Return(owner);
        db.On(std::string(R"(^if object_id\('kxrpt\.r)") + kOldTag + R"(','u'\) is not null drop table kxrpt\.r)" +
              kOldTag + "$")
            .Affected(0);
        // With its side tables, when the run kept any.
        db.On(std::string(R"(^if object_id\('kxrpt\.rr?)") + kOldTag +
              R"(_tmp[12]?','u'\) is not null drop table kxrpt\.rr?)" + kOldTag + "_tmp[12]?$")
            .Affected(0);
        RptTableDisposeBase(db, "U1", kOldTag);
        // One statement reads the owner. The seven others drop the result table and six side
        // tables: the prefixes r and rr, each with _tmp, _tmp1 and _tmp2.
        EXPECT_EQ(db.Statements().size(), c.dropped ? 8u : 1u) << c.owner.value_or("(none)");
    }
    testsupport::FakeDb db;
    // A tag with special characters is refused before the owner is looked up, since it would
    // become part of a table name.
    EXPECT_THROW(RptTableDisposeBase(db, "U1", "r1;drop"), zucommon::util::Error);
    EXPECT_TRUE(db.Statements().empty());
    common::dbutil::SetAppSchemaForTest(std::nullopt);
}

// The paged mode as later reports use it: the items on a new run only, the run registered after
// them, another registry name.
TEST_F(RptRunnerTest, PagedReportsWithItemsOnANewRunOnly) {
    call_.paged = true;
    call_.api_name = "rpt_other_name.list";
    call_.pass_extra_json = true;
    call_.paged_call.reset_only = true;
    call_.paged_call.register_after_items = true;
    std::vector<size_t> period_at;  // statements made when the period ran
    // Runs on a new run and may change the filter before the call is built. billdate_begin has no
    // filter definition, so it does not turn up among the parameters checked below.
    call_.paged_call.period = [&](JsonObject& filter) {
        period_at.push_back(db_.Count());
        filter["billdate_begin"] = "2024-01-01";
    };
    // An SQL expression, the alias it is selected under and the key it gets in the result:
    // sum(quantity) is read as int1 and reported as quantity.
    call_.paged_call.totals = {{"sum(quantity)", "int1", "quantity"}};
    // The paged mode checks the owner with a statement of its own, which does not read the count.
    db_.On(R"(^select cuserid from dbo\.rpttable where id = \?$)")
        .Return(Rows({{"cuserid", "varchar"}}).Add("U1"));
    db_.On(R"(^delete from dbo\.rpttable)").Affected(1);
    db_.On(R"(^exec dbo\.p_goods_base_newold_list )").Return(PageRows(1, 1));
    db_.On(R"(^select count\(\*\) from kxrpt\.r)").Return(Count(1));
    db_.On(R"(^select sum\(quantity\) int1 from kxrpt\.r)").Return(Rows({{"int1", "int"}}).Add(5));
    db_.On(R"(^update dbo\.rpttable set)").Affected(1);

    const auto first = MssqlCommonRptQueryList(db_, Input(R"({"filter":{"keywords":"k"}})"), call_);
    ASSERT_EQ(period_at.size(), 1u);
    // No statement had been made when the period ran, so the registration came after it.
    EXPECT_EQ(period_at[0], 0u);  // before the registration
    EXPECT_THAT(Only(db_, "^delete from dbo.rpttable").args.at(2), Value("rpt_other_name.list"));
    EXPECT_EQ(Only(db_, "^exec ").sql,
              "exec dbo.p_goods_base_newold_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = ?,"
              "@columns = ?,@orderby = ?,@erp_version = ?,@keywords = ?,@state = ?");
    EXPECT_EQ(zucommon::util::ToJson(Json(first.extra.at("total"))), R"({"quantity":5})");
    EXPECT_EQ(zucommon::util::ToJson(first.extra.at("columns")), R"([{"field":"goods_no","title":"货号"}])");

    db_.ClearRecords();
    const auto later =
        MssqlCommonRptQueryList(db_,
                                Input(std::string(R"({"rpttag":")") + kOldTag +
                                      R"(","offset":20,"filter":{"keywords":"k"},"extra":{"x":1}})"),
                                call_);
    // Still the one entry of the first run: a further page does not work out the period again.
    EXPECT_EQ(period_at.size(), 1u);
    EXPECT_FALSE(later.reset);
    // A further page names neither columns, order nor filters, although the request sends a
    // keyword; the extra JSON is passed because this request has one.
    EXPECT_EQ(Only(db_, "^exec ").sql,
              "exec dbo.p_goods_base_newold_list @rpttag = ?,@offset = ?,@limit = ?,@reset = ?,@userid = "
              "?,@extra = ?");
    // The key stays with a null value, while rptcount below is left out altogether.
    EXPECT_EQ(zucommon::util::ToJson(later.extra.at("columns")), "null");
    EXPECT_FALSE(later.extra.contains("rptcount"));
    // The run was registered with its first page and is not registered again.
    EXPECT_TRUE(db_.All("delete from").empty());
}

}  // namespace
}  // namespace services

/*
 * Checks the helpers that build SQL text: schema-qualified names, quoting, name checks, existence
 * tests, drops, schema creation and templates. FakeDb stands in for the server: a test registers
 * patterns with On, calls the helper, then compares the recorded statements and bound arguments
 * with fixed texts. Names reach SQL either as bound parameters or, after a check, inside the text,
 * so many tests look at both. The application schema is state shared by the whole process, which
 * the fixture sets before a test and resets after it. DatabaseFacts is tested here too, with
 * counted reads and with the column probe that relies on it.
 */
#include "common/dbutil/names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/dbutil/database_facts.h"
#include "support/fake_db.h"

namespace common::dbutil {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testsupport::FakeDb;

class NamesTest : public ::testing::Test {
protected:
    void SetUp() override { SetAppSchemaForTest(std::string()); }
    // The schema setting outlives a test, so it is reset here even when an assertion failed, and
    // tests may change it without restoring it.
    void TearDown() override { SetAppSchemaForTest(std::nullopt); }
};

TEST_F(NamesTest, QualifiesWithTheApplicationSchemaOrDbo) {
    EXPECT_EQ(FullTableName("rpttable"), "dbo.rpttable");
    EXPECT_EQ(FullFuncName("p_clearrptdata"), "dbo.p_clearrptdata");
    EXPECT_EQ(SplitTableName("goods"), std::make_pair(std::string("dbo"), std::string("goods")));
    // Report data tables have their own schema and an "r" before the id: "abc" becomes
    // "kxrpt.rabc".
    EXPECT_EQ(RptDataTableName("abc"), "kxrpt.rabc");

    SetAppSchemaForTest("shop1");
    EXPECT_EQ(FullTableName("rpttable"), "shop1.rpttable");
    EXPECT_EQ(SplitTableName("goods"), std::make_pair(std::string("shop1"), std::string("goods")));
    // The Base variant ignores the application schema: with "shop1" set, "goods" still splits into
    // "dbo" and "goods".
    EXPECT_EQ(SplitTableNameBase("goods"), std::make_pair(std::string("dbo"), std::string("goods")));
    // Only the first dot splits, so the rest stays whole as "b.c", and a name that carries a
    // schema keeps it.
    EXPECT_EQ(SplitTableName("a.b.c"), std::make_pair(std::string("a"), std::string("b.c")));
    EXPECT_EQ(SplitTableNameBase("a.b.c"), std::make_pair(std::string("a"), std::string("b.c")));
}

TEST_F(NamesTest, QuotesNamesAndLiterals) {
    // Doubling the inner quote keeps it from ending the literal early; identifiers do the same
    // with double quotes.
    EXPECT_EQ(QuoteLiteral("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuoteIdent(R"(a"b)"), R"("a""b")");
    EXPECT_EQ(QuoteQualified("dbo.goods"), R"("dbo"."goods")");
    EXPECT_EQ(SQLInStr({"a", "b'c"}), "('a','b''c')");
    EXPECT_EQ(SQLInStr({}), "");
}

TEST_F(NamesTest, ObjectNamesThatCouldChangeTheSqlAreRefused) {
    // The expected value is computed per name: true for the first four, false for "[x]".
    for (const char* ok : {"dbo.goods", "kxrpt.r0a1b2c3", "##0123abcd", "dbo.f_current_database", "[x]"}) {
        // Brackets are not part of the plain names the helpers write.
        EXPECT_EQ(IsSafeObjectName(ok), std::string_view(ok) != "[x]") << ok;
    }
    // Among the refused shapes are an empty part ("a..b", "dbo."), a leading digit, and characters
    // such as a space, quote or semicolon. A digit right after "##" is fine, as "##0123abcd" above
    // shows.
    for (const char* bad : {"", "a..b", "x') drop table t--", "a b", "1abc", "dbo.", "a;b"}) {
        EXPECT_FALSE(IsSafeObjectName(bad)) << bad;
    }
    FakeDb db;
    EXPECT_THROW(DropTable(db, "x','u') is null drop table y --"), zucommon::util::Error);
    EXPECT_THROW(CreateSchema(db, "app; drop table x"), zucommon::util::Error);
    // The quiet drop swallows database errors only: a bad name still stops the caller, and a
    // guard refuses it when made, not in its destructor.
    EXPECT_THROW(DropWorkTableQuietly(db, "##a; drop table y"), zucommon::util::Error);
    EXPECT_THROW(WorkTableGuard(db, "##a b"), zucommon::util::Error);
    // Nothing was recorded, so each refusal came before any SQL was sent.
    EXPECT_THAT(db.Statements(), IsEmpty());
}

TEST_F(NamesTest, QuietWorkTableDropsSwallowTheDatabaseError) {
    FakeDb db;
    // The name is bound for the lookup, with the "tempdb.." prefix because temporary tables live
    // there, but stands in the text of the drop, where SQL takes no parameter.
    db.On(R"(^if object_id\(\?\) is not null drop table ##t1$)").WithArgs({"tempdb..##t1"}).Fail("gone");
    db.On(R"(^if object_id\(\?\) is not null drop table ##t2$)").WithArgs({"tempdb..##t2"});
    EXPECT_NO_THROW(DropWorkTableQuietly(db, "##t1"));
    {
        const WorkTableGuard guard(db, "##t2");
        // Still only the ##t1 drop: making a guard sends nothing, and its drop goes out at the end
        // of the scope.
        EXPECT_EQ(db.Statements().size(), 1u);
    }
    EXPECT_EQ(db.Statements().size(), 2u);
    // A guard outliving its committed transaction ends quietly instead of ending the process.
    {
        auto tx = db.Begin();
        // Declared after tx, so destroyed before it: the guard's destructor meets a transaction
        // that still exists but is already committed. The count stays 2 afterwards.
        const WorkTableGuard guard(*tx, "##t2");
        tx->Commit();
    }
    EXPECT_EQ(db.Statements().size(), 2u);
}

TEST_F(NamesTest, ExistenceTestsBindTheirNames) {
    FakeDb db;
    db.On(R"('U'\) is null and)").Return(Rows({{"", "int"}}).Add(1));
    // A null object id means there is no such table, which ExistTable turns into false.
    db.On(R"(object_id\(\?,'u'\))").Return(Rows({{"int1", "int"}}).Add(nullptr));
    db.On(R"(^select case when object_id\(quotename\(\?\) \+ '\.' \+ quotename\(\?\), 'V'\))").Return(Rows({{"", "int"}}).Add(0));
    db.On("col_length").Return(Rows({{"", "int"}}).Add(1));
    db.On("sys.sysindexes").Return(Rows({{"", "int"}}).Add(1));

    EXPECT_TRUE(HasTable(db, "rpttable"));
    EXPECT_FALSE(ExistTable(db, "dbo.nosuch"));
    EXPECT_FALSE(ExistView(db, "", "v_user"));
    EXPECT_FALSE(ExistView(db, "app", "v_user"));
    EXPECT_TRUE(ExistColumn(db, "", "goods", "barcode"));
    EXPECT_TRUE(ExistIndex(db, "idx_goods_barcode", "dbo.goods"));

    // Statements are indexed in call order, so st[0] is HasTable and st[5] is ExistIndex;
    // reordering the calls above shifts these indexes.
    const auto st = db.Statements();
    EXPECT_EQ(st[0].sql,
              "select case when object_id(quotename(?) + '.' + quotename(?), 'U') is null "
              "and object_id(quotename(?) + '.' + quotename(?), 'V') is null then 0 else 1 end");
    // The pair is bound twice, once for the table test and once for the view test, as HasTable
    // accepts either kind.
    EXPECT_THAT(st[0].args, ElementsAre("dbo", "rpttable", "dbo", "rpttable"));
    EXPECT_EQ(st[1].sql, "select object_id(?,'u') int1");
    EXPECT_THAT(st[2].args, ElementsAre("dbo", "v_user"));
    EXPECT_THAT(st[3].args, ElementsAre("app", "v_user"));
    EXPECT_THAT(st[4].sql, HasSubstr("col_length(quotename(?) + '.' + quotename(?), ?)"));
    EXPECT_THAT(st[4].args, ElementsAre("dbo", "goods", "barcode"));
    EXPECT_EQ(st[5].sql, "select count(1) from sys.sysindexes WHERE name = ? AND id = OBJECT_ID(?)");
}

// A fact is read once per database and in any case of its name; a session without a database
// reads each time; a forgotten fact and one whose read failed are read again.
TEST_F(NamesTest, DatabaseFactsAreReadOncePerDatabase) {
    DatabaseFacts<int> facts;
    FakeDb first, second, unnamed;
    first.NameDatabase();
    second.NameDatabase();
    int reads = 0;
    // Returns the number of reads so far, so a repeated number means a kept answer and a new one
    // means a fresh read.
    const auto read = [&] { return ++reads; };
    EXPECT_EQ(facts.Get(first, "dbo.P_List", read), 1);
    EXPECT_EQ(facts.Get(first, "dbo.p_list", read), 1);
    EXPECT_EQ(facts.Get(second, "dbo.p_list", read), 2);
    EXPECT_EQ(facts.Get(unnamed, "dbo.p_list", read), 3);
    EXPECT_EQ(facts.Get(unnamed, "dbo.p_list", read), 4);
    // Forgetting ignores case and touches one database only: first reads again and gets 5, while
    // second still answers 2.
    facts.Forget(first, "DBO.P_LIST");
    EXPECT_EQ(facts.Get(first, "dbo.p_list", read), 5);
    EXPECT_EQ(facts.Get(second, "dbo.p_list", read), 2);
    // This reader throws without touching the counter, and nothing is kept, so the next Get runs
    // its own reader and gets 6.
    EXPECT_THROW(facts.Get(first, "dbo.other", [&]() -> int { throw std::runtime_error("gone"); }),
                 std::runtime_error);
    EXPECT_EQ(facts.Get(first, "dbo.other", read), 6);

    // The column probe keeps ExistColumn's answer.
    first.On("col_length").Return(Rows({{"", "int"}}).Add(1));
    EXPECT_TRUE(HasColumnOnce(first, "dbo", "AccountingList", "AccountingID"));
    // Differs from the call above in case and in leaving the schema out, yet is answered without a
    // second probe.
    EXPECT_TRUE(HasColumnOnce(first, "", "accountinglist", "accountingid"));
    const auto probes = first.Statements();
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_THAT(probes[0].sql, HasSubstr("col_length(quotename(?) + '.' + quotename(?), ?)"));
    EXPECT_THAT(probes[0].args, ElementsAre("dbo", "AccountingList", "AccountingID"));
}

TEST_F(NamesTest, DropsAndCreatesWithTheFixedTexts) {
    FakeDb db;
    db.On("^if object_id");
    // Answers once with 0 (no schema), after which the next rule answers 1, so only the first
    // CreateSchema goes on to create.
    db.On(R"(schema_id\(\?\))").Times(1).Return(Rows({{"", "int"}}).Add(0));
    db.On(R"(schema_id\(\?\))").Return(Rows({{"", "int"}}).Add(1));
    db.On("^create schema app$");
    db.On("newid").Return(Rows({{"text1", "varchar"}}).Add("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

    DropTable(db, "kxrpt.rabc");
    DropProc(db, "dbo.p_x");
    DropView(db, "dbo.v_x");
    DropTrigger(db, "dbo.tr_x");
    DropFunction(db, "dbo.f_current_database");
    CreateSchema(db, "app");
    CreateSchema(db, "app");
    EXPECT_EQ(GetNewID(db), "6F9619FF-8B86-D011-B42D-00C04FC964FF");

    // The type code in each object_id test limits the drop to an object of that kind.
    EXPECT_THAT(db.Sql(),
                ElementsAre("if object_id('kxrpt.rabc','u') is not null drop table kxrpt.rabc",
                            "if object_id('dbo.p_x','p') is not null drop proc dbo.p_x",
                            "if object_id('dbo.v_x','v') is not null drop view dbo.v_x",
                            "if object_id('dbo.tr_x','tr') is not null drop trigger dbo.tr_x",
                            "if object_id('dbo.f_current_database','fn') is not null drop function "
                            "dbo.f_current_database",
                            "select case when schema_id(?) is null then 0 else 1 end",
                            "create schema app",
                            "select case when schema_id(?) is null then 0 else 1 end",
                            "select cast(newid() as varchar(100)) text1"));
}

TEST_F(NamesTest, TemplatedSqlFillsTheSchemasAndTheCallersVariables) {
    EXPECT_EQ(ParseTplSql("exec {{.AppSchemaName}}.p_clearrptdata '{{.RptSchemaName}}.r'"),
              "exec dbo.p_clearrptdata 'kxrpt.r'");
    SetAppSchemaForTest("app");
    // Spaces inside the braces are allowed, and an unknown variable prints "<no value>" instead of
    // failing.
    EXPECT_EQ(ParseTplSql("{{ .AppSchemaName }}.t {{.Tag}} {{.Missing}}", {{"Tag", "x1"}}),
              "app.t x1 <no value>");
    // A caller's variable wins over the built-in one of the same name.
    EXPECT_EQ(ParseTplSql("{{.AppSchemaName}}", {{"AppSchemaName", "mine"}}), "mine");
    // The dashes trim the blanks next to the action, and the template comment yields no text.
    EXPECT_EQ(ParseTplSql("a  {{- .Tag -}}  b{{/* note */}}", {{"Tag", "x"}}), "axb");
}

TEST_F(NamesTest, ABrokenTemplateSendsNothing) {
    FakeDb db;
    // In turn: an unclosed action, a bare word, an empty action, and a field followed by a stray
    // word.
    for (const char* bad : {"select {{.AppSchemaName", "select {{ drop }}", "select {{}}", "{{.a b}}"}) {
        EXPECT_THROW(ExecTplSql(db, bad), zucommon::util::Error) << bad;
    }
    EXPECT_THAT(db.Statements(), IsEmpty());

    db.On("^create proc dbo.p_x as select 1$");
    ExecTplSql(db, "create proc {{.AppSchemaName}}.p_x as select 1");
    // The schema is filled into the text itself, so no argument is bound.
    EXPECT_THAT(db.Statements()[0].args, IsEmpty());
}

}  // namespace
}  // namespace common::dbutil

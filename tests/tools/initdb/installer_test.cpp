/*
 * Runs the whole installer against a fake database and checks the SQL it sends: which statements,
 * in what order, and what a repeated or failed run does. FakeDb records the statements and passes
 * them to ServerModel, which answers existence queries from sets of names and updates those sets
 * on create, alter and drop. That state outlives a run, so a second Run meets an installed server,
 * while the recorded statements are cleared. The tests then search the recorded text by regular
 * expression and compare positions. The last tests drive the column helper and the patch list
 * without the model.
 */
#include "tools/initdb/installer.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/names.h"
#include "common/dbutil/record.h"
#include "support/console_io.h"
#include "support/fake_db.h"
#include "tools/initdb/app/patches.h"
#include "tools/initdb/base/base_step.h"
#include "tools/initdb/initdb.h"
#include "tools/initdb/tables.h"

namespace tools::initdb {
namespace {

using common::dbutil::DbError;
using common::dbutil::Result;
using common::dbutil::Rows;
using testsupport::FakeDb;
using testsupport::FakeStatement;

// Names are stored and looked up in lower case, so dbo.Goods and DBO.goods are one object. The
// lambda takes unsigned char because tolower is undefined for negative values, which the bytes of
// Chinese text can give.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A small SQL Server behind the FakeDb: it keeps the schemas, tables, columns, indexes and
// routines the installer's statements make, answers the existence queries from them, and
// fails a statement that would fail on a real server (an index or column made twice) or
// that a test names.
class ServerModel {
public:
    // Only dbo exists at first, so a first run has to create app1 and kxrpt.
    std::set<std::string> schemas = {"dbo"};
    std::set<std::string> tables;   // schema.table, lower case
    std::set<std::string> columns;  // schema.table.column
    // The table is not part of the key, so one index name used on two tables counts as a duplicate
    // here.
    std::set<std::string> indexes;  // index name
    std::set<std::string> objects;  // schema.name of procedures, functions, views
    std::regex fail_on{"^$"};
    std::string fail_text;

    // The pattern matches any statement with text, so one function answers them all. The handler
    // keeps this pointer, so the model must stay in place and alive while db is in use.
    explicit ServerModel(FakeDb& db) {
        db.On(".").Answer([this](const FakeStatement& st) { return Run(st); });
    }

    // Puts a table on the server before the run, as an older installation would have left it. It
    // sends no statement, so nothing shows up in the recorded SQL.
    void AddTable(const std::string& schema, const std::string& table, const std::vector<std::string>& cols) {
        tables.insert(Lower(schema + "." + table));
        for (const auto& c : cols)
            columns.insert(Lower(schema + "." + table + "." + c));
    }
    // Sets the one failure of the model; a second call replaces the first. To fail several kinds
    // of statement, join them with | in one pattern.
    void Fail(const std::string& pattern, std::string text) {
        fail_on = std::regex(pattern, std::regex::icase);
        fail_text = std::move(text);
    }

private:
    // Builds the reply to an existence query: one row with one unnamed int column, 1 for found and
    // 0 for missing.
    static Result Count(bool found) {
        Result r;
        r.sets.push_back(Rows({{"", "int"}}).Add(found ? 1 : 0));
        return r;
    }
    // at() throws when the statement has too few arguments, so a probe of an unexpected shape does
    // not pass silently.
    static std::string Arg(const FakeStatement& st, size_t i) { return Lower(st.args.at(i).text()); }
    // The matches in m point into sql, so sql must outlive them; a temporary string must not be
    // passed.
    static bool Search(const std::string& sql, const char* pattern, std::smatch& m) {
        return std::regex_search(sql, m, std::regex(pattern, std::regex::icase));
    }

    // The created table gets the columns of the record types that name it, so later column probes
    // find them and no alter follows. Several records may share a table, hence the search goes on
    // after a hit. The table name is compared with its case, unlike the model's own lookups.
    void CreateRecordTable(const std::string& schema, const std::string& table) {
        tables.insert(Lower(schema + "." + table));
        for (const TableList* list : {&BaseTables(), &AppTables()}) {
            for (const auto& record : *list) {
                if (record->Schema().table != table) continue;
                for (const auto& c : record->Schema().columns) {
                    if (c.column) columns.insert(Lower(schema + "." + table + "." + c.name));
                }
            }
        }
    }

    // The first matching branch wins, so the order matters. Patterns without a leading ^ also
    // match inside a longer statement, such as the body of a routine; anchor a new pattern where
    // that could happen. A create, alter or drop changes the sets, and a probe just reads them.
    Result Run(const FakeStatement& st) {
        const std::string& sql = st.sql;
        // This comes before any branch, so a failed statement leaves the model's state as it was.
        if (std::regex_search(sql, fail_on)) throw DbError(fail_text, "42000", 2714, sql);
        std::smatch m;
        if (Search(sql, R"(schema_id\(\?\))", m)) return Count(schemas.contains(Arg(st, 0)));
        if (Search(sql, R"(^create schema (\w+)$)", m)) {
            schemas.insert(Lower(m[1]));
            return {};
        }
        if (Search(sql, "information_schema.tables|'U'\\) is null and", m))
            return Count(tables.contains(Arg(st, 0) + "." + Arg(st, 1)));
        if (Search(sql, R"re(^CREATE TABLE "(\w+)"\."(\w+)")re", m)) {
            CreateRecordTable(m[1], m[2]);
            return {};
        }
        // The quote after INDEX separates these statements from the unquoted create index idx_
        // ones below. They are accepted without being remembered.
        if (Search(sql, R"(^CREATE (UNIQUE )?INDEX ")", m)) return {};
        // An ERP table that a patch makes when the ERP lacks it.
        if (Search(sql, R"(^create table dbo\.(\w+) \()", m)) {
            tables.insert("dbo." + Lower(m[1]));
            return {};
        }
        // The installer's own probe, not a routine's text that reads the catalogue.
        if (Search(sql, "^select .*(information_schema.columns|col_length\\(quotename)", m)) {
            // Three arguments are schema, table and column; with two the schema is dbo. So app1,
            // ztuser, work1b gives the key app1.ztuser.work1b.
            const std::string key = st.args.size() == 3 ? Arg(st, 0) + "." + Arg(st, 1) + "." + Arg(st, 2)
                                                        : "dbo." + Arg(st, 0) + "." + Arg(st, 1);
            return Count(columns.contains(key));
        }
        if (Search(sql, R"(^select case when object_id\(quotename\(\?\) \+ '\.' \+ quotename\(\?\), 'V'\))", m)) {
            return Count(
                objects.contains(st.args.size() == 2 ? Arg(st, 0) + "." + Arg(st, 1) : "dbo." + Arg(st, 0)));
        }
        if (Search(sql, "sys.sysindexes", m)) return Count(indexes.contains(Arg(st, 0)));
        // The second group matches only when a schema other than dbo is written. For app1.ztuser
        // the groups are app1 and ztuser; for Purchase or dbo.Goods the first group is the table
        // and the schema becomes dbo.
        if (Search(sql, R"(^alter table (?:dbo\.)?\[?(\w+)\]?(?:\.(\w+))? add \[?(\w+)\]?)", m)) {
            const std::string table = m[2].matched ? Lower(m[1]) + "." + Lower(m[2]) : "dbo." + Lower(m[1]);
            const std::string column = table + "." + Lower(m[3]);
            // insert reports false for a column already there, which gives error 2705 as on a real
            // server.
            if (!columns.insert(column).second) {
                throw DbError("Column names in each table must be unique.", "42S21", 2705, sql);
            }
            return {};
        }
        if (Search(sql, R"(^if col_length\('(\w+)\.(\w+)','(\w+)'\) is null alter table \w+\.\w+ add (\w+) )",
                   m)) {
            // The guard is part of the statement, so an existing column is no error: inserting it
            // again leaves the set unchanged.
            columns.insert(Lower(std::string(m[1]) + "." + std::string(m[2]) + "." + std::string(m[3])));
            return {};
        }
        if (Search(sql, R"(^create index (\w+) on )", m)) {
            // The second creation of a name raises error 1913. A repeated run depends on this to
            // show that the base patch drops such errors.
            if (!indexes.insert(Lower(m[1])).second) {
                throw DbError("The operation failed because an index or statistics with name '" +
                                  std::string(m[1]) + "' already exists.",
                              "42S11", 1913, sql);
            }
            return {};
        }
        if (Search(sql, R"(^if object_id\('([\w.]+)','\w+'\) is not null drop \w+ )", m)) {
            // Dropping a missing object changes nothing, as the statement's own guard demands.
            objects.erase(Lower(m[1]));
            return {};
        }
        // A text may open with comment lines before its create statement.
        if (Search(sql, R"(^(?:--[\s\S]*?\s)?create (procedure|function|view) ([\w.]+))", m)) {
            const std::string name = Lower(m[2]);
            // A create without a drop before it fails here on the second run, so a forgotten drop
            // shows up as an installer error.
            if (!objects.insert(name).second) {
                throw DbError("There is already an object named '" + name + "' in the database.", "42S01",
                              2714, sql);
            }
            return {};
        }
        if (Search(sql, R"(^create trigger (\w+) on )", m)) {
            objects.insert("dbo." + Lower(m[1]));
            return {};
        }
        // These statements need no reply and change nothing the model keeps, so they are accepted
        // as they are. The seed batches pass through the set nocount on branch.
        if (Search(
                sql,
                R"(^(alter table dbo\.Goods alter column|update dbo\.Goods set|set nocount on|if not exists \(select 1 from sysobjects))",
                m)) {
            return {};
        }
        // An unknown statement fails the test but returns an empty result, so the run goes on and
        // further unknown statements are reported too. A new kind of installer statement needs its
        // own branch above.
        ADD_FAILURE() << "statement the model does not know: " << sql;
        return {};
    }
};

// Holds one fake server per test and the tools to run the installer on it and search what was
// sent. The names in the tests assume the application schema app1.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        common::dbutil::SetAppSchemaForTest("app1");
        settings.app_schema = "app1";
    }
    // The schema name is process-wide, so it has to be cleared for the tests that follow.
    void TearDown() override { common::dbutil::SetAppSchemaForTest(std::nullopt); }

    // Clears the notices and the recorded statements but not the model's sets. Calling it twice in
    // one test therefore stands for installing on a server that is already set up. The result is
    // nullopt on success, otherwise the error text.
    std::optional<std::string> Run() {
        notices.clear();
        db.ClearRecords();
        return RunInstaller(db, InstallerRegistry(), settings,
                            [this](std::string_view line) { notices.emplace_back(line); });
    }
    // Index of the first statement that matches, or -1.
    long Find(const std::string& pattern, long from = 0) const {
        const auto sql = db.Sql();
        // Case is ignored, so a pattern such as ^CREATE TABLE finds the lower-case statements of
        // the patches as well.
        const std::regex re(pattern, std::regex::icase);
        for (size_t i = from; i < sql.size(); ++i) {
            if (std::regex_search(sql[i], re)) return static_cast<long>(i);
        }
        return -1;
    }
    // Counts statements, not matches: a statement that holds the pattern twice counts once.
    size_t CountOf(const std::string& pattern) const {
        const std::regex re(pattern, std::regex::icase);
        const auto sql = db.Sql();
        return std::count_if(sql.begin(), sql.end(),
                             [&](const std::string& s) { return std::regex_search(s, re); });
    }

    FakeDb db;
    // Must stay below db, because its construction registers the handler on db.
    ServerModel server{db};
    InstallSettings settings;
    std::vector<std::string> notices;
};

TEST_F(InstallerTest, TheInitDbDialogueInstallsOnTheProcessDatabase) {
    common::config::Config config;
    config.database.schema = "app1";
    common::config::SetConfigForTest(config);
    testsupport::ScopedProcessDb scope(db);
    common::dbutil::SetAppSchemaForTest("app1");
    testsupport::ConsoleIo io("yes\n");

    InitDB();

    common::config::ResetConfigForTest();
    // Just the end of the output is compared, so text printed before the result does not matter
    // here.
    EXPECT_TRUE(io.Out().ends_with("\x1b[32m更新数据库成功\x1b[0m\n")) << io.Out();
    EXPECT_GE(Find("^create schema app1$"), 0);
    EXPECT_GE(Find("insert into app1.perm_rule|perm_rule"), 0);
}

TEST_F(InstallerTest, FirstRunCreatesSchemasObjectsTablesAndSeedsInOrder) {
    ASSERT_EQ(Run(), std::nullopt);
    // First the check that no table of another owner has an application table's name: one
    // query for each of the 44 distinct names, none found.
    const auto all = db.Sql();
    // The base step opens with the first schema_id question. Finding it at index 44 shows that
    // exactly 44 statements come before it.
    ASSERT_EQ(Find(R"(schema_id\(\?\))"), 44);
    EXPECT_EQ(
        CountOf(R"(information_schema.columns where table_schema = \? and table_name = \? and column_name)"),
        0u);
    // Indexes into sql are therefore 44 lower than those Find returns, which count from the start
    // of the run.
    const std::vector<std::string> sql(all.begin() + 44, all.end());  // from the base step on

    EXPECT_EQ(sql[0], "select case when schema_id(?) is null then 0 else 1 end");
    EXPECT_EQ(sql[1], "create schema app1");
    EXPECT_EQ(sql[3], "create schema kxrpt");
    EXPECT_EQ(sql[4],
              "if object_id('dbo.f_current_database','fn') is not null drop function dbo.f_current_database");
    EXPECT_TRUE(sql[5].starts_with(
        "create function dbo.f_current_database() returns varchar(100) with encryption as"))
        << sql[5];
    EXPECT_EQ(sql[6], "if object_id('app1.p_clearrptdata','p') is not null drop proc app1.p_clearrptdata");
    EXPECT_TRUE(
        sql[7].starts_with("create procedure app1.p_clearrptdata @rptid varchar(100), @timeout int = 10 "
                           "with encryption as begin set nocount on"))
        << sql[7];
    EXPECT_NE(sql[7].find("N'kxrpt'"), std::string::npos);
    EXPECT_TRUE(
        sql[13].starts_with("create function app1.f_url_add_timestamp(@url varchar(500)) returns "
                            "varchar(500) with encryption"));

    // Base tables then the working windows, which a new ztuser already has.
    const long tables = Find("'U'\\) is null and", 44);
    // This 14 is a position, not the number of base tables: the base step sends 14 statements
    // first, at sql[0] to sql[13], four for the two schemas and the rest for its routines.
    EXPECT_EQ(tables, 44 + 14);
    // 14 base tables and 30 application tables, together the 44 names checked at the start.
    EXPECT_EQ(CountOf(R"re(^CREATE TABLE "app1"\.)re"), 14u + 30u);
    EXPECT_EQ(CountOf(R"(^alter table app1\.(ztuser|app_tree) add)"), 0u);

    // The patches, in order: base patch statements, modification columns, the union views, BillAttachment.
    const long goods_alter = Find(R"(^alter table dbo\.Goods alter column \[Unit\] varchar\(50\)$)");
    const long bill_print = Find("^if not exists \\(select 1 from sysobjects where name = N'BillPrint'");
    const long modi = Find("^alter table Purchase add Modi_Operator varchar\\(50\\)$");
    const long vn_check =
        Find(R"(^create view dbo\.vn_Check as select \* from dbo\.\[Check\] with \(nolock\) union all)");
    const long attachment = Find("^if not exists \\(select 1 from sysobjects where name = N'BillAttachment'");
    // The chain starts from a known position and each statement must come later than the one
    // before. A statement that was not found has index -1 and so fails its comparison too.
    EXPECT_GT(goods_alter, tables);
    EXPECT_LT(goods_alter, bill_print);
    EXPECT_LT(bill_print, modi);
    EXPECT_LT(modi, vn_check);
    EXPECT_LT(vn_check, attachment);
    // 58 indexes come from the base patch. The other two are made once and are not repeated by a
    // second run.
    EXPECT_EQ(CountOf("^create index idx_"), 58u + 2u);

    // The creation order: shared functions, then the views, last the seeds.
    const long nonaccess = Find("^create function app1.f_get_customer_nonaccess_days");
    const long payable = Find("^create function app1.f_get_supplier_payable_money");
    const long v_warehouse = Find("^create view app1.v_warehouse as");
    const long v_customer = Find("^create view app1.v_customer as");
    const long v_goods = Find("^create view app1.v_goods as");
    const long seeds = Find("^set nocount on if not exists \\(select 1 from app1.perm_rule");
    EXPECT_GT(nonaccess, attachment);
    EXPECT_LT(nonaccess, payable);
    EXPECT_LT(payable, v_warehouse);
    EXPECT_LT(v_warehouse, v_customer);
    EXPECT_LT(v_customer, v_goods);
    EXPECT_LT(v_goods, seeds);
    // Find gives the first match, so this batch is both the last statement and the only one of its
    // kind.
    EXPECT_EQ(static_cast<size_t>(Find("^set nocount on delete from app1.output_field")), all.size() - 1);
    EXPECT_EQ(CountOf("^set nocount on"), 6u);
    // With the default settings the view reads the mobile column, the avatar address unchanged and
    // an empty supplier goods code. FollowsTheErpGenerationAndConfigurationInTheViews covers the
    // other choices.
    EXPECT_NE(all[v_customer].find("a.mobile as mobile"), std::string::npos);
    EXPECT_NE(all[v_goods].find("b.avatar_url as avatar_url"), std::string::npos);
    EXPECT_NE(all[v_goods].find("cast('' as varchar(50)) as csgoods_code"), std::string::npos);
    EXPECT_EQ(all[v_goods].find("with encryption"), std::string::npos);
}

TEST_F(InstallerTest, DropsEachRoutineAndViewRightBeforeCreatingItAsItsOwnBatch) {
    ASSERT_EQ(Run(), std::nullopt);
    const auto sql = db.Sql();
    // Comment lines may stand before the create statement.
    const std::regex create(R"(^(?:--[\s\S]*?\s)?create (procedure|function|view) ([\w.]+))",
                            std::regex::icase);
    size_t creates = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        std::smatch m;
        if (!std::regex_search(sql[i], m, create)) continue;
        const std::string name = m[2];
        if (name.starts_with("dbo.vn_")) continue;  // made only when missing, never dropped
        ++creates;
        ASSERT_GT(i, 0u);
        // The drop must be the statement directly before, and must name the same object with its
        // schema.
        EXPECT_TRUE(sql[i - 1].starts_with("if object_id('" + name + "',")) << sql[i - 1];
        EXPECT_NE(sql[i - 1].find("drop"), std::string::npos);
    }
    size_t routines = 0;
    for (const auto& [name, o] : InstallerRegistry().Objects()) {
        // Counts the same three kinds that the create pattern above matches, so that both totals
        // can be compared. A registered routine that no creation order names would leave creates
        // too low.
        const bool routine = o.kind == ObjectKind::kProcedure || o.kind == ObjectKind::kFunction ||
                             o.kind == ObjectKind::kView;
        if (routine && !name.starts_with("vn_")) ++routines;
    }
    EXPECT_EQ(creates, routines);
}

TEST_F(InstallerTest, EveryObjectAndStepHasItsTextAndOneWithoutIsReportedAsSkipped) {
    ASSERT_EQ(Run(), std::nullopt);
    for (const auto* order : {&FuncCreationOrder(), &ViewCreationOrder()}) {
        for (const auto& c : *order) {
            for (const auto& o : c.objects)
                EXPECT_NE(InstallerRegistry().Find(o), nullptr) << o;
        }
    }
    for (const auto& step : PatchOrder())
        EXPECT_NE(InstallerRegistry().FindStep(step), nullptr) << step;
    // A skipped name does not make the run fail, so the notices have to be checked as well as the
    // result.
    EXPECT_THAT(notices, ::testing::IsEmpty());

    // A name the order holds but the registry lacks is announced and the run goes on.
    std::vector<std::string> seen;
    // Built by hand to run a list of the test's own through RunCreators, with a separate sink for
    // its notices.
    Installer installer{db, InstallerRegistry(), settings,
                        [&](std::string_view line) { seen.emplace_back(line); }};
    db.ClearRecords();
    // The known procedure stands after the unknown one, so its create statement proves that the
    // run went on.
    RunCreators(installer, {Creator{"CreateTest", {"p_not_written", "p_shop_list"}}});
    EXPECT_THAT(seen, ::testing::ElementsAre(SkipNotice("p_not_written")));
    EXPECT_GE(Find("create\\s+procedure\\s+app1\\.p_shop_list"), 0);
}

TEST_F(InstallerTest, SecondRunOnlyReplacesRoutinesAndViewsAndKeepsTablesAndErpViews) {
    ASSERT_EQ(Run(), std::nullopt);
    server.objects.insert("dbo.vn_checkgoods");  // a view of the site's own making stays untouched
    ASSERT_EQ(Run(), std::nullopt);

    EXPECT_EQ(CountOf("^create schema"), 0u);
    // Includes the ERP tables that a patch makes, since the model remembers those from the first
    // run.
    EXPECT_EQ(CountOf("^CREATE TABLE"), 0u);
    EXPECT_EQ(CountOf("^alter table (app1\\.|Purchase|PuReceipt|Customer)"), 0u);
    EXPECT_EQ(CountOf("^create view dbo\\.vn_"), 0u);
    // The base patch repeats its index statements; their "already exists" errors are dropped.
    EXPECT_EQ(CountOf("^create index idx_"), 58u);
    // These are skipped by asking for the index first, while the base patch sends its statements
    // again and relies on the dropped error.
    EXPECT_EQ(CountOf("^create index idx_goods_"), 0u);
    EXPECT_EQ(CountOf("^create procedure app1.p_cleardata"), 1u);
    EXPECT_EQ(CountOf("^create view app1.v_goods"), 1u);
    EXPECT_EQ(CountOf("^set nocount on"), 6u);
}

TEST_F(InstallerTest, AddsOnlyTheColumnsAnOlderSchemaLacks) {
    server.schemas.insert("app1");
    // The table has the first working window but not the second, so work2b and work2e are the
    // columns to add.
    server.AddTable("app1", "ztuser", {"id", "work1b", "work1e"});
    server.AddTable("app1", "app_tree", {"id", "icon_bk_color", "icon_size", "icon_radius"});
    // The ERP table already has RenoticeID, which the patch must leave alone; Customer is not set
    // up, so its new column is still added.
    server.AddTable("dbo", "PuReceipt", {"PuReceiptID", "RenoticeID"});
    ASSERT_EQ(Run(), std::nullopt);

    EXPECT_EQ(CountOf("^create schema app1"), 0u);
    EXPECT_EQ(CountOf(R"re(^CREATE TABLE "app1"\."(ztuser|app_tree)")re"), 0u);
    // A superset check, because the rest of the installation runs as well and its order is tested
    // elsewhere.
    EXPECT_THAT(db.Sql(), ::testing::IsSupersetOf({
                              "alter table app1.ztuser add work2b varchar(5) null",
                              "alter table app1.ztuser add work2e varchar(5) null",
                              "alter table app1.app_tree add app_sub_type int not null default 0",
                              "alter table app1.app_tree add icon_img_url varchar(300)",
                              "alter table app1.app_tree add add_bill_page_id varchar(300)",
                          }));
    EXPECT_EQ(CountOf("^alter table app1\\.ztuser add work1"), 0u);
    EXPECT_EQ(CountOf("^alter table app1\\.app_tree add (icon_bk_color|icon_size|icon_radius)"), 0u);
    EXPECT_EQ(CountOf("^alter table PuReceipt add RenoticeID"), 0u);
    EXPECT_EQ(CountOf("^alter table Customer add AccountCustomer_ID varchar\\(50\\)$"), 1u);
}

TEST_F(InstallerTest, GivesAnOlderPrintSettingTableTheNewerColumns) {
    server.schemas.insert("app1");
    server.AddTable("app1", "print_setting", {"id", "name", "page_size", "title", "copies", "paper_type"});
    ASSERT_EQ(Run(), std::nullopt);

    // The table exists, so creation is skipped and its columns can come only from the patches.
    EXPECT_EQ(CountOf(R"re(^CREATE TABLE "app1"\."print_setting")re"), 0u);
    // Each guarded statement adds its column only where the server lacks it.
    EXPECT_EQ(
        CountOf(
            R"(^if col_length\('app1\.print_setting','\w+'\) is null alter table app1\.print_setting add )"),
        9u);
    EXPECT_THAT(db.Sql(),
                ::testing::Contains("if col_length('app1.print_setting','printer_cmd') is null alter "
                                    "table app1.print_setting add printer_cmd varchar(20) not null "
                                    "default('esc')"));
    // These three come from the unguarded form, sent after a probe that answered 0. For copies and
    // paper_type the probe answers 1, so no alter may follow.
    EXPECT_THAT(db.Sql(), ::testing::IsSupersetOf({
                              "alter table app1.print_setting add paper_width int",
                              "alter table app1.print_setting add paper_height int",
                              "alter table app1.print_setting add walk_paper int",
                          }));
    EXPECT_EQ(CountOf("^alter table app1\\.print_setting add (copies|paper_type)"), 0u);
    // Looks at the resulting state of the server instead of the statements, for columns added by
    // either form.
    for (const char* column : {"printer_device_id", "qrcode_bottom", "walk_paper"})
        EXPECT_TRUE(server.columns.contains(std::string("app1.print_setting.") + column)) << column;
    EXPECT_THAT(notices, ::testing::Not(::testing::Contains(SkipNotice("CreatePrintSettingPatch"))));
}

TEST_F(InstallerTest, FollowsTheErpGenerationAndConfigurationInTheViews) {
    settings.erp_version = "635";
    settings.avatar_url_add_ts = true;
    // The double quote in the field name tests the quoting: Cs"Code must appear in the view as
    // "Cs""Code", with the inner quote doubled.
    settings.goods_supplier_goods_code_field = "Cs\"Code";
    ASSERT_EQ(Run(), std::nullopt);
    const auto sql = db.Sql();
    // For this ERP version the mobile number is read from tel1 with trailing spaces removed, not
    // from the mobile column.
    EXPECT_NE(sql[Find("^create view app1.v_customer")].find("rtrim(a.tel1) as mobile"), std::string::npos);
    const std::string& goods = sql[Find("^create view app1.v_goods")];
    EXPECT_NE(goods.find("app1.f_url_add_timestamp(b.avatar_url) as avatar_url"), std::string::npos);
    EXPECT_NE(goods.find(R"(a."Cs""Code" as csgoods_code)"), std::string::npos);
}

TEST_F(InstallerTest, StopsAtTheFirstErrorOutsideTheBasePatchAndReturnsItsText) {
    struct Case {
        const char* name;
        const char* fail;
        const char* not_after;  // no statement of this kind may follow the failure
    };
    for (const Case& c : {
             Case{"schema", "^create schema app1", "^create schema kxrpt"},
             Case{"base procedure", "^create procedure app1.p_cleardata", "^CREATE TABLE"},
             Case{"base table", R"re(^CREATE TABLE "app1"\."rpttable")re",
                  R"re(^CREATE TABLE "app1"\."ztuser")re"},
             Case{"modification column", "^alter table Sorting add Modi_Date", "^alter table Delivery add"},
             Case{"union view", "^create view dbo.vn_CheckGoods", "^create view dbo.vn_CheckDetail"},
             Case{"shared view", "^create view app1.v_customer", "^create view app1.v_goods"},
             Case{"seed batch", "^set nocount on if not exists \\(select 1 from app1.print_setting",
                  "from app1.ztuser where id = N'SYSTEM'"},
         }) {
        SCOPED_TRACE(c.name);
        // Each case gets a new database and model, so objects made before one failure do not
        // change the statements of the next case. The fixture's own server is not used.
        FakeDb fresh;
        ServerModel model(fresh);
        model.Fail(c.fail, std::string("failed: ") + c.name);
        const auto error = RunInstaller(fresh, InstallerRegistry(), settings, [](std::string_view) {});
        // The text of the database error must come back unchanged.
        EXPECT_EQ(error, std::string("failed: ") + c.name);
        const auto sql = fresh.Sql();
        ASSERT_FALSE(sql.empty());
        // FakeDb records a statement even when its answer throws, so the failing one must be the
        // last in the list.
        EXPECT_TRUE(std::regex_search(sql.back(), std::regex(c.fail, std::regex::icase))) << sql.back();
        // The forbidden statement normally follows the failing one. For example, a failure at
        // app1.v_customer must leave app1.v_goods unmade.
        for (const auto& s : sql)
            EXPECT_FALSE(std::regex_search(s, std::regex(c.not_after, std::regex::icase))) << s;
    }
}

// The console shows each step by its name as it begins; a failure leaves the failing one last.
TEST_F(InstallerTest, ReportsEachStepByNameAsItBegins) {
    std::vector<std::string> steps;
    const auto step = [&](std::string_view name) { steps.emplace_back(name); };
    // The step callback is the last argument and separate from the notices, which are ignored
    // here.
    ASSERT_EQ(RunInstaller(db, InstallerRegistry(), settings, [](std::string_view) {}, step), std::nullopt);
    EXPECT_EQ(steps, (std::vector<std::string>{"检查应用表", "基础函数", "基础表", "基础表补丁", "应用表",
                                               "ERP表补丁", "函数与存储过程", "视图", "初始数据"}));

    steps.clear();
    FakeDb fresh;
    ServerModel model(fresh);
    model.Fail("^create view app1.v_customer", "failed");
    EXPECT_EQ(RunInstaller(fresh, InstallerRegistry(), settings, [](std::string_view) {}, step), "failed");
    ASSERT_FALSE(steps.empty());
    // v_customer belongs to the views step. Its name being last shows that the seed step was never
    // announced.
    EXPECT_EQ(steps.back(), "视图");
}

TEST_F(InstallerTest, IgnoresFailuresOfTheFirstPartOfTheBasePatch) {
    // Covers three kinds of base patch statement in one pattern: an index, an added column and the
    // goods update. The same errors in a later step would end the run.
    server.Fail(
        "^(create index idx_check_customer_id |alter table dbo.Goods add definition3 |update dbo.Goods)",
        "Invalid object name 'Check'.");
    ASSERT_EQ(Run(), std::nullopt);
    // A later index of the same patch and the final seed batch must both be reached.
    EXPECT_GE(Find("^create index idx_checkl_customer_id "), 0);
    EXPECT_GE(Find("^set nocount on delete from app1.output_field"), 0);
}

TEST(TableAddField, ChecksTheColumnInTheNamedSchemaAndAltersTheNameAsGiven) {
    FakeDb db;
    // The canned 0 means the column is missing, so each call sends two statements: the probe and
    // then the alter.
    db.On("col_length").Return(Rows({{"", "int"}}).Add(0));
    db.On("^alter table").Affected(0);
    base::TableAddField(db, "PuReceipt", "RenoticeID", "varchar(50)");
    base::TableAddField(db, "app1.print_setting", "copies", "int");
    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 4u);
    // A name without a schema is looked up in dbo, while the alter keeps the bare name.
    // app1.print_setting is split at the dot for the probe and altered in full.
    EXPECT_THAT(st[0].args, ::testing::ElementsAre("dbo", "PuReceipt", "RenoticeID"));
    EXPECT_EQ(st[1].sql, "alter table PuReceipt add RenoticeID varchar(50)");
    EXPECT_THAT(st[2].args, ::testing::ElementsAre("app1", "print_setting", "copies"));
    EXPECT_EQ(st[3].sql, "alter table app1.print_setting add copies int");
}

TEST(TableAddField, LeavesAnExistingColumnAlone) {
    FakeDb db;
    // The canned 1 means the column exists, so the probe must be the single statement sent.
    db.On("col_length").Return(Rows({{"", "int"}}).Add(1));
    base::TableAddField(db, "Customer", "AccountCustomer_ID", "varchar(50)");
    EXPECT_EQ(db.Statements().size(), 1u);
}

TEST(MorvayBasePatch, RunsTheGoodsChangesAndTheFiftyEightIndexesOneByOne) {
    const auto statements = app::MorvayBaseStatements();
    // Four statements at indexes 0 to 3, the goods update at 4, thirteen more at 5 to 17, and the
    // indexes from 18 to 75. Adding a statement shifts the positions checked below.
    ASSERT_EQ(statements.size(), 4u + 1u + 13u + 58u);
    EXPECT_EQ(statements[0], "alter table dbo.Goods alter column [Unit] varchar(50)");
    EXPECT_EQ(statements[4].rfind("update dbo.Goods set Goods_No = rtrim(Goods_No)", 0), 0u);
    EXPECT_EQ(statements[17], "alter table dbo.Goods add category2 varchar(50)");
    EXPECT_EQ(statements[18], "create index idx_delivery_customer_id on dbo.[Delivery] (customer_id)");
    EXPECT_EQ(statements[24], "create index idx_check_customer_id on dbo.[Check] (customer_id)");
    EXPECT_EQ(statements.back(),
              "create index idx_customervip_customer_id on dbo.[CustomerVip] (customer_id)");
    std::set<std::string> names;
    // Compares the text before " on ", which holds the index name. The patch drops "already
    // exists" errors, so a repeated name would otherwise go unnoticed and its index would be
    // missing.
    for (size_t i = 18; i < statements.size(); ++i) {
        EXPECT_TRUE(names.insert(statements[i].substr(0, statements[i].find(" on "))).second)
            << statements[i];
    }
}

}  // namespace
}  // namespace tools::initdb

// The ODBC layer on a real T-SQL server through FreeTDS: procedure output parameters, rows
// affected, and session settings that one batch must not leave behind on a pooled connection.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/odbc_db.h"
#include "common/dbutil/record.h"
#include "common/dbutil/rows_body.h"
#include "common/dbutil/rowset.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"
#include "support/tsql_engine.h"

namespace common::dbutil {
namespace {

// Every date-time column kind of a record: a plain one, optional ones (absent and given), one the
// insert fills with the current time, one the database's default fills, and one declared datetime.
struct Stamped : IDBModel {
    int64_t id = 0;
    DateTime at;
    std::optional<DateTime> absent;
    std::optional<DateTime> given;
    DateTime inserted;
    DateTime defaulted;
    DateTime plain;
    std::string TableName() const override { return "dbo.odbc_stamped"; }
    const RecordSchema& Schema() const override {
        static const RecordSchema s{
            "odbc_stamped",
            {Col<&Stamped::id>("id").Key(), Col<&Stamped::at>("at"), Col<&Stamped::absent>("absent"),
             Col<&Stamped::given>("given"), Col<&Stamped::inserted>("inserted").AutoNow(),
             Col<&Stamped::defaulted>("defaulted").DefaultExpr("sysdatetimeoffset()"),
             Col<&Stamped::plain>("plain").Type("datetime")}};
        return s;
    }
};

class OdbcDbTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || made_) return;
        made_ = true;
        Db().Exec(
            "create table dbo.odbc_counted (id int not null primary key, posted bit not null default 0)");
        Db().Exec("insert into dbo.odbc_counted (id) values (1), (2), (3)");
        // Output parameters of every kind the layer binds, given out of their declared order.
        Db().Exec(
            "create procedure dbo.odbc_echo @n int, @text nvarchar(50) = null output,\n"
            "    @big bigint = null output, @flag bit = null output, @amount decimal(18, 4) = null output,\n"
            "    @untouched varchar(10) = 'x' output\n"
            "as\nbegin\n    set nocount on;\n    select @n * 2 as twice;\n"
            "    set @text = @text + N'·' + cast(@n as nvarchar(10));\n    set @big = @n + 3000000000;\n"
            "    set @flag = case when @n > 0 then 1 else 0 end;\n    set @amount = @n / 8.0;\nend");
    }
    void TearDown() override { SetErpVersionForTest(std::nullopt); }
    // A pool of one connection, so that a test's statements all meet the same session.
    DbOptions OneConnection() const {
        DbOptions options;
        options.connection_string = Database().ConnectionString();
        options.session_settings = SqlServerSessionSettings();
        options.max_open_conns = 1;
        options.max_idle_conns = 1;
        return options;
    }
    static inline bool made_ = false;
};

TEST_F(OdbcDbTsql, OutputParametersComeBackWithTheProcedureResults) {
    const Result res = Db().Call("dbo.odbc_echo", {Out("@flag", Value::Kind::kBool),
                                                   {"text", Value("见"), true},
                                                   {"n", Value(5)},
                                                   Out("big", Value::Kind::kInt),
                                                   {"amount", Value(), true, Value::Kind::kDecimal, "decimal(18, 4)"}});
    ASSERT_EQ(res.sets.size(), 1u) << "the procedure's own result set only";
    EXPECT_EQ(res.First()[0].Int("twice"), 10);
    EXPECT_EQ(res.Output("text"), "见·5");
    EXPECT_EQ(res.Output("big"), "3000000005");
    EXPECT_EQ(res.Output("flag"), "1");
    ASSERT_TRUE(res.Output("amount"));
    EXPECT_DOUBLE_EQ(std::stod(*res.Output("amount")), 0.625);
    EXPECT_THROW(res.Output("untouched"), zucommon::util::Error);

    // A NULL initial value stays NULL when the procedure leaves it alone; also inside a transaction.
    // (The engine, unlike SQL Server, hands a value back only to a variable of the declared type.)
    auto tx = Db().Begin();
    const Result null_text = tx->Call("odbc_echo", {{"n", Value(1)},
                                Out("text"),
                                {"untouched", Value(), true, Value::Kind::kText, "varchar(10)"}});
    EXPECT_EQ(null_text.Output("text"), std::nullopt);
    EXPECT_EQ(null_text.Output("untouched"), std::nullopt);
    tx->Commit();
}

TEST_F(OdbcDbTsql, NewBillNumbersOfTheLaterGenerationsComeFromTheErpProcedure) {
    Db().Exec("insert into dbo.Delivery (DeliveryID, Customer_ID) values ('D000000041', 'C1'), "
              "('D00000099', 'C1'), ('X000000500', 'C1')");
    for (const char* version : {"zavudodo", "820"}) {
        SetErpVersionForTest(version);
        auto tx = Db().Begin();
        EXPECT_EQ(GetNewBillID(*tx, "D", "Delivery", "DeliveryID", "C1"), "D000000042") << version;
        EXPECT_EQ(GetNewBillID(*tx, "S", "Sorting", "SortingID"), "S000000001") << version;
        tx->Rollback();
    }
}

// Date-times are bound as typed values: an nvarchar parameter is not taken by a datetimeoffset
// column on every server (the upload's static_file row failed so).
TEST_F(OdbcDbTsql, RecordDateTimesAreWrittenWithTheirTypesAndReadBack) {
    Stamped proto;
    for (const auto& sql : CreateTableSql(proto))
        Db().Exec(sql);
    Stamped row;
    row.id = 1;
    row.at = *DateTime::Parse("2026-03-04 10:20:30.123456 +08:00");  // the engine keeps 6 digits
    row.given = *DateTime::Parse("1999-12-31 23:59:59 -05:30");
    row.plain = *DateTime::Parse("2026-03-04 10:20:30.5");
    Insert(Db(), row);
    EXPECT_FALSE(row.inserted.IsZero());
    EXPECT_FALSE(row.defaulted.IsZero());

    Stamped back;
    back.id = 1;
    ASSERT_TRUE(FindByKey(Db(), back));
    EXPECT_EQ(back.at.Rfc3339(), "2026-03-04T10:20:30.123456+08:00");
    EXPECT_FALSE(back.absent.has_value());
    ASSERT_TRUE(back.given.has_value());
    EXPECT_EQ(back.given->Rfc3339(), "1999-12-31T23:59:59-05:30");
    EXPECT_EQ(back.inserted.Rfc3339().substr(0, 19), row.inserted.Rfc3339().substr(0, 19));
    EXPECT_EQ(back.plain.Rfc3339().substr(0, 22), "2026-03-04T10:20:30.5Z");

    back.absent = *DateTime::Parse("2030-01-01 00:00:00 +00:00");
    EXPECT_EQ(Update(Db(), back), 1);
    Stamped again;
    again.id = 1;
    ASSERT_TRUE(FindByKey(Db(), again));
    ASSERT_TRUE(again.absent.has_value());
    EXPECT_EQ(again.absent->Rfc3339(), "2030-01-01T00:00:00Z");
    // A date-time compares as one in a condition too.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.odbc_stamped where at = ?", Value(row.at)), "1");
}

TEST_F(OdbcDbTsql, ExecReportsRowsAffected) {
    EXPECT_EQ(Db().Exec("update dbo.odbc_counted set posted = 0"), 3);
    EXPECT_EQ(Db().Exec("update dbo.odbc_counted set posted = 1 where id = ? and posted = 0", 2), 1);
    EXPECT_EQ(Db().Exec("update dbo.odbc_counted set posted = 1 where id = ? and posted = 0", 2), 0);
    auto tx = Db().Begin();
    EXPECT_EQ(tx->Exec("update dbo.odbc_counted set posted = 0 where id >= ?", 2), 2);
    tx->Commit();
}

TEST_F(OdbcDbTsql, ABatchThatTurnsRowCountsOffLeavesThemOnForTheNextStatement) {
    // An installer-like batch on the one connection of a small pool, on its own and in a transaction.
    OdbcDb db(OneConnection());
    db.Exec("set nocount on\nif not exists (select 1 from dbo.odbc_counted where id = 9)\n"
            "    insert into dbo.odbc_counted (id) values (9)");
    EXPECT_EQ(db.Exec("update dbo.odbc_counted set posted = 1 where id = ? and posted = 0", 9), 1);
    {
        auto tx = db.Begin();
        tx->Exec("SET NOCOUNT ON; update dbo.odbc_counted set posted = 0 where id = 9");
        tx->Commit();
    }
    EXPECT_EQ(db.Exec("update dbo.odbc_counted set posted = 1 where id = ? and posted = 0", 9), 1);
    EXPECT_EQ(db.Stats().opened, 1) << "the same connection served every statement";
}

// The main log's entries that name `what`.
size_t MainLogEntries(std::string_view what) {
    std::ifstream in("logs/vantoqsrv.log");
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) ++n;
    return n;
}

TEST_F(OdbcDbTsql, ARollbackAfterTheServerEndedTheTransactionIsNoFailure) {
    // The main log is its file, or standard error where the file cannot be opened.
    const size_t before = MainLogEntries("rollback failed");
    testing::internal::CaptureStderr();
    // A conversion error ends the engine's transaction itself; the rollback that follows, by hand
    // or on destruction, finds none and is no failure, and the connection serves on.
    {
        auto tx = Db().Begin();
        tx->Exec("update dbo.odbc_counted set posted = 1 where id = 1");
        EXPECT_THROW(tx->Query("select cast(? as date) as d", "notadate"), DbError);
        EXPECT_NO_THROW(tx->Rollback());
    }
    {
        auto tx = Db().Begin();
        EXPECT_THROW(tx->Query("select cast(? as date) as d", "notadate"), DbError);
    }
    const std::string stderr_text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(MainLogEntries("rollback failed"), before);
    EXPECT_EQ(stderr_text.find("rollback failed"), std::string::npos) << stderr_text;
    EXPECT_EQ(Db().QueryScalar("select posted from dbo.odbc_counted where id = 1"), "0");
}

}  // namespace
}  // namespace common::dbutil

namespace common::dbutil {
namespace {

// The rows of a large result reach a body as the cursor gives them, in pieces, and it writes the
// bytes the row set of the whole result writes; a batch that fails after its rows throws, and the
// connection serves the next statement.
TEST_F(OdbcDbTsql, RowsGoFromTheCursorIntoABodyInPiecesWithTheBytesOfTheWholeRowSet) {
    const std::string digits = "(values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9))";
    const std::string sql =
        "select a.d + 10 * b.d + 100 * c.d + 1000 * e.d as n, cast(N'衬衫' as nvarchar(20)) as name, "
        "cast(12.5 as decimal(18, 4)) as amount, cast('2024-01-31 10:00:00' as datetime) as at from " +
        digits + " a(d) cross join " + digits + " b(d) cross join " + digits +
        " c(d) cross join (values (0), (1), (2)) e(d) order by n";
    struct Counting final : RowSink {
        RowsBody body;
        int pieces = 0;
        void Begin(const std::vector<Column>& columns) override { body.Begin(columns); }
        void Add(const Rows& rows) override {
            ++pieces;
            body.Add(rows);
        }
    } sink;
    const Result res = RunInto(Db(), Statement{sql, {}, {}, 0}, sink);
    sink.body.Finish();
    EXPECT_GT(sink.pieces, 1);
    EXPECT_EQ(sink.body.RowCount(), 3000u);
    ASSERT_EQ(res.sets.size(), 1u);
    EXPECT_TRUE(res.sets[0].empty());
    EXPECT_EQ(res.sets[0].columns().size(), 4u);
    EXPECT_EQ(sink.body.Text(),
              "{\"data\":" + zucommon::util::ToJson(zucommon::util::Json(BaseSQLRows2JsonArray(Db().Query(sql)))));

    RowsBody failed;
    EXPECT_THROW(RunInto(Db(), Statement{"select 1 as n union all select 2; raiserror('late failure', 16, 1)", {}, {}, 0},
                         failed),
                 DbError);
    EXPECT_EQ(Db().QueryScalar("select 7"), "7");
}

// A sink that gives up mid-way (a reply past its budget) leaves the rest of the result unread; the
// one connection of the pool then serves the next statement with that statement's own rows.
TEST_F(OdbcDbTsql, ASinkThatGivesUpMidWayLeavesTheConnectionServing) {
    OdbcDb db(OneConnection());
    struct GivingUp final : RowSink {
        void Begin(const std::vector<Column>&) override {}
        void Add(const Rows&) override { throw zucommon::util::Error("enough"); }
    } sink;
    EXPECT_THROW(RunInto(db,
                         Statement{"select top (5000) a.object_id from sys.all_columns a, sys.all_objects b", {}, {}, 0},
                         sink),
                 zucommon::util::Error);
    EXPECT_EQ(db.QueryScalar("select 7"), "7");
    EXPECT_EQ(db.Query("select 1 as n union all select 2").size(), 2u);
    EXPECT_EQ(db.Stats().opened, 1);
}

}  // namespace
}  // namespace common::dbutil

/*
 * Exercises the scripted database double: each test declares expected statements with On, sends
 * SQL through the fake, then checks the answers, the recorded statements or the transaction
 * events. Where the fake itself is expected to report a failure, it is built inside the
 * EXPECT_NONFATAL_FAILURE block, so that a report made on its destruction is caught too.
 */
#include "support/fake_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/dbutil/orm.h"
#include "sqlserver2008/dialect.h"

namespace testsupport {
namespace {

using common::dbutil::DbError;
using common::dbutil::Decimal;
using common::dbutil::Out;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(FakeDbTest, MatchesPatternsOnWhitespaceNormalisedSqlAndRecordsBoundValues) {
    FakeDb db;
    // The pattern is a regular expression, so the placeholder is escaped. Its lower-case select
    // must also meet the upper-case SELECT sent below.
    db.On(R"(select id, name from goods_base_year where id = \?)")
        .Return(Rows({{"id", "varchar"}, {"name", "nvarchar"}, {"remark", "nvarchar"}})
                    .Add("2024", "2024年", nullptr));

    const Rows rows = db.Query("SELECT id, name\n\t  from goods_base_year   where id = ?", "2024");

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.columns()[1].type, "nvarchar");
    EXPECT_EQ(rows[0].Text("name"), "2024年");
    EXPECT_TRUE(rows[0].IsNull("remark"));
    const auto st = db.Statements();
    ASSERT_EQ(st.size(), 1u);
    // The record folds each run of whitespace to one space but keeps the letter case as sent.
    EXPECT_EQ(st[0].sql, "SELECT id, name from goods_base_year where id = ?");
    EXPECT_THAT(st[0].args, ElementsAre("2024"));
}

TEST(FakeDbTest, TypedCellsBecomeTextAsTheDriverWouldDeliverThem) {
    Rows rows({{"n", "int"}, {"amount", "decimal"}, {"ok", "bit"}, {"price", "money"}});
    rows.Add(int64_t{7}, Decimal{"12.5000"}, true, "12.3400").Add(nullptr, nullptr, false, nullptr);
    // Cells read back as text: true is "1", false is "0", a decimal keeps its trailing zeros, and
    // nullptr is no value rather than an empty text.
    EXPECT_EQ(rows[0].Get("n"), "7");
    EXPECT_EQ(rows[0].Get("amount"), "12.5000");
    EXPECT_EQ(rows[0].Get("ok"), "1");
    EXPECT_EQ(rows[1].Get("ok"), "0");
    EXPECT_EQ(rows[1].Get("n"), std::nullopt);
    EXPECT_THROW(rows.Add("too few"), std::invalid_argument);
}

TEST(FakeDbTest, FirstUnusedDeclarationAnswersSoSequencesReadInOrder) {
    FakeDb db;
    // Times(1) uses this declaration up on the first query. The next one has no count, so it
    // answers both the second and the third with 2.
    db.On("from seq").Times(1).Return(Rows({{"n", "int"}}).Add(1));
    db.On("from seq").Return(Rows({{"n", "int"}}).Add(2));
    // The narrower declaration stands before the general one: "a" does not fit it and falls
    // through to 1, while "b" takes it and gets 5.
    db.On("where id = ").WithArgs({"b"}).Affected(5);
    db.On("where id = ").Affected(1);

    EXPECT_EQ(db.QueryScalar("select n from seq"), "1");
    EXPECT_EQ(db.QueryScalar("select n from seq"), "2");
    EXPECT_EQ(db.QueryScalar("select n from seq"), "2");
    EXPECT_EQ(db.Exec("delete from t where id = ?", "a"), 1);
    EXPECT_EQ(db.Exec("delete from t where id = ?", "b"), 5);
}

TEST(FakeDbTest, AnUnexpectedStatementFailsTheTestAndStopsTheCode) {
    // The macro demands exactly one failure, so the unused "select 1", declared without a count,
    // must not add a second. EXPECT_THROW consumes the DbError.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDb db;
            db.On("select 1");
            EXPECT_THROW(db.Exec("update t set a = ? where id = ?", 5, "x"), DbError);
        },
        "sql:  update t set a = ? where id = ?\n  args: (5, 'x')");
}

TEST(FakeDbTest, AnUnusedCountedDeclarationFailsTheTest) {
    // Two runs are declared and one happens; the shortfall can only be known when the fake is
    // destroyed at the end of the block.
    EXPECT_NONFATAL_FAILURE(
        {
            FakeDb db;
            db.On("insert into log").Times(2);
            db.Exec("insert into log values (1)");
        },
        "declared for 2 statement(s) but 1 ran");
}

TEST(FakeDbTest, InjectedErrorsReachTheCallerAsDbErrors) {
    FakeDb db;
    db.On("insert into custom_dpprice_setting")
        .Fail("Cannot insert duplicate key row in object 'dbo.custom_dpprice_setting'", "23000", 2601);
    try {
        db.Exec("insert into custom_dpprice_setting (dptype) values (?)", "");
        // Without this line an Exec that returned normally would skip the catch block and pass
        // unchecked.
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_THAT(e.what(), HasSubstr("duplicate key"));
        EXPECT_EQ(e.sqlstate(), "23000");
        EXPECT_EQ(e.native_error(), 2601);
    }
}

TEST(FakeDbTest, RecordsTransactionEventsIncludingRollbackOnDestruction) {
    FakeDb db;
    db.On("update");
    {
        auto tx = db.Begin();
        tx->Exec("update a set x = 1");
        // Begin on an open transaction makes a savepoint, so rolling it back leaves the outer
        // transaction able to commit.
        auto sp = tx->Begin();
        sp->Exec("update b set x = 1");
        sp->Rollback();
        tx->Commit();
    }
    { auto tx = db.Begin(); }
    db.FailNextCommit("deadlock");
    {
        auto tx = db.Begin();
        EXPECT_THROW(tx->Commit(), DbError);
    }
    // The first four events come from the nested block, the next two from the transaction dropped
    // without a commit, and the last two from the failed commit, which is recorded as a rollback
    // and not as a commit.
    EXPECT_THAT(db.Events(), ElementsAre("begin", "savepoint", "rollback to savepoint", "commit", "begin",
                                         "rollback", "begin", "rollback"));
    const auto st = db.Statements();
    EXPECT_EQ(st[0].tx_depth, 1);
    EXPECT_EQ(st[1].tx_depth, 2);
}

TEST(FakeDbTest, ProcedureCallsCarryNamedParametersAndOutputs) {
    FakeDb db;
    db.On(R"(^exec pn_GetMaxBillIdByCustomerID @Prefix = \?, .*@MaxBillID = \? output$)")
        .Output("@MaxBillID", "PF24000001");

    const auto res = db.Call("pn_GetMaxBillIdByCustomerID",
                             {{"Prefix", "PF"},
                              {"TableName", "Delivery"},
                              {"FieldName", "DeliveryID"},
                              {"Customer_ID", ""},
                              Out("MaxBillID")},
                             30);
    EXPECT_EQ(res.Output("MaxBillID"), "PF24000001");
    const auto st = db.Statements();
    EXPECT_EQ(
        st[0].sql,
        "exec pn_GetMaxBillIdByCustomerID @Prefix = ?, @TableName = ?, @FieldName = ?, @Customer_ID = ?, "
        "@MaxBillID = ? output");
    // The output parameter still takes its place among the arguments, bound as null.
    EXPECT_THAT(st[0].args, ElementsAre("PF", "Delivery", "DeliveryID", "", nullptr));
    EXPECT_THAT(st[0].outputs, ElementsAre("MaxBillID"));
    EXPECT_EQ(st[0].timeout_seconds, 30);
    // Procedure and parameter names become part of the SQL text and cannot be bound, so malformed
    // ones must be refused.
    EXPECT_THROW(db.Call("p; drop table x", {}), zucommon::util::Error);
    EXPECT_THROW(db.Call("p", {{"a = 1; --", 1}}), zucommon::util::Error);
}

TEST(FakeDbTest, ServesAsTheProcessHandleWithinAScope) {
    FakeDb db;
    db.SetDialect(sqlserver2008::SqlServer2008Dialect());
    {
        // Declared after the fake, the scope ends before it, so the handle is uninstalled while
        // the fake still exists.
        ScopedProcessDb scope(db);
        EXPECT_EQ(&common::dbutil::OpenOrmDBBase(), &db);
        EXPECT_EQ(common::dbutil::OpenOrmDBBase().dialect().Name(), "sqlserver2008");
    }
}

}  // namespace
}  // namespace testsupport

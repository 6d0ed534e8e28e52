#pragma once

// A strict in-memory database for handler and service tests.
//
//   testsupport::FakeDb db;
//   db.On(R"(from goods_base_year where id = \?)")
//       .Return(Rows({{"id", "varchar"}, {"name", "nvarchar"}}).Add("2024", "2024年"));
//   db.OnSql("update Delivery set Posted = 1 where DeliveryID = ?").Affected(1);   // literal text
//   ... run the code under test against `db` (or install it: testsupport::ScopedProcessDb) ...
//   EXPECT_THAT(db.Only("from goods_base_year").args, ElementsAre("2024"));
//   EXPECT_THAT(db.Events(), ElementsAre("begin", "commit"));
//
// A statement that no declared pattern matches fails the test (it prints the SQL, the bound values
// and the patterns) and throws a DbError, so the code under test stops there.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/dbutil/db.h"

namespace testsupport {

using common::dbutil::Result;
using common::dbutil::Rows;
using common::dbutil::Statement;
using common::dbutil::Value;

/// `sql` with each run of white space made one blank and both ends trimmed.
std::string NormalizeSql(std::string_view sql);

/// One statement that reached the fake.
struct FakeStatement {
    std::string sql;                   // whitespace-normalised
    std::vector<Value> args;           // bound values, in order
    std::vector<std::string> outputs;  // OUTPUT parameter names of a procedure call
    int timeout_seconds = 0;
    int tx_depth = 0;  // 0 outside a transaction, 1 in one, 2 in a savepoint …
};

class FakeDb final : public common::dbutil::Db {
public:
    /// What one declared statement answers.
    class Expectation {
    public:
        /// Adds one result set (call again for a second set).
        Expectation& Return(Rows rows);
        /// Rows affected.
        Expectation& Affected(int64_t n);
        /// The value an OUTPUT parameter comes back with (nullopt: NULL).
        Expectation& Output(std::string name, std::optional<std::string> value);
        /// Answers with a DbError carrying `message` (what the server would say).
        Expectation& Fail(std::string message, std::string sqlstate = "42000", int native_error = 50000);
        /// Matches only statements bound with exactly these values.
        Expectation& WithArgs(std::vector<Value> args);
        /// Matches at most `n` statements; fewer fails the test when the FakeDb is destroyed.
        Expectation& Times(int n);
        /// Computes the answer from the statement instead.
        Expectation& Answer(std::function<Result(const FakeStatement&)> fn);

    private:
        friend class FakeDb;
        bool Matches(const std::string& sql) const;

        std::string pattern_;
        std::regex regex_;
        std::optional<std::string> literal_;  // lower-cased, normalised
        std::optional<std::vector<Value>> args_;
        Result result_;
        std::optional<common::dbutil::DbError> error_;
        std::function<Result(const FakeStatement&)> answer_;
        int times_ = -1;
        int used_ = 0;
    };

    FakeDb();
    ~FakeDb() override;

    /// Declares a statement: `pattern` is an ECMAScript regular expression, searched (not fully
    /// matched, case ignored) in the whitespace-normalised SQL. The first declared expectation
    /// that matches and is not used up answers, so two `Times(1)` declarations answer in order.
    Expectation& On(std::string pattern);
    /// Declares a statement by literal text: `text`, whitespace-normalised, is searched (case
    /// ignored) in the whitespace-normalised SQL. No character of it is special.
    Expectation& OnSql(std::string_view text);

    /// The one statement whose SQL holds `text` (literal, whitespace-normalised, case ignored).
    /// Fails the test and throws std::logic_error when none or several did.
    FakeStatement Only(std::string_view text) const;
    /// Every statement whose SQL holds `text`, in order.
    std::vector<FakeStatement> All(std::string_view text) const;
    /// The statement at `index`; fails the test and throws std::logic_error when fewer ran.
    FakeStatement At(size_t index) const;
    /// How many statements ran.
    size_t Count() const;

    /// Everything that ran, in order.
    std::vector<FakeStatement> Statements() const;
    /// The normalised SQL of every statement, in order.
    std::vector<std::string> Sql() const;
    /// Transaction events in order: "begin", "commit", "rollback", "savepoint", "release",
    /// "rollback to savepoint".
    std::vector<std::string> Events() const;
    /// The next commit fails with a DbError carrying `message` (the transaction rolls back).
    void FailNextCommit(std::string message);
    /// The dialect the record mapper sees (standard SQL Server by default).
    void SetDialect(const common::dbutil::Dialect& dialect);
    /// Forgets statements and events (declarations stay).
    void ClearRecords();
    /// Makes the handle and its transactions name a database (Session::DatabaseId), as a real
    /// handle does, so that what the server keeps per database is kept; by default they name none.
    void NameDatabase();

    Result Run(const Statement& statement) override;
    std::unique_ptr<common::dbutil::Tx> Begin() override;
    const common::dbutil::Dialect& dialect() const override;
    uint64_t DatabaseId() const override { return database_id_; }

    // For the transaction objects.
    Result RunAt(const Statement& statement, int depth);
    void Event(std::string event);
    bool TakeCommitFailure(std::string& message);

private:
    mutable std::mutex mu_;
    std::vector<std::unique_ptr<Expectation>> expectations_;
    std::vector<FakeStatement> statements_;
    std::vector<std::string> events_;
    std::optional<std::string> commit_failure_;
    const common::dbutil::Dialect* dialect_;
    uint64_t database_id_ = 0;
};

/// Installs a FakeDb as the process handle (OpenOrmDBBase) and the application schema "dbo" for
/// the life of the scope; the report runner's background tasks run at once meanwhile.
class ScopedProcessDb {
public:
    explicit ScopedProcessDb(FakeDb& db);
    ~ScopedProcessDb();
    ScopedProcessDb(const ScopedProcessDb&) = delete;
    ScopedProcessDb& operator=(const ScopedProcessDb&) = delete;
};

}  // namespace testsupport

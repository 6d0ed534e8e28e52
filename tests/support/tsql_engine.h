#pragma once

// The T-SQL test engine (a SQL Server compatible server speaking TDS on loopback) as the
// integration database of the tests: a fresh database per suite with the stand-in ERP of
// tools/erpdb and the real installer (RunInstaller) applied, reached through OdbcDb and FreeTDS.
//
//   #include "support/tsql_engine.h"
//
//   class SaleBillTsql : public testsupport::TsqlTest {};   // one database for the whole suite
//
//   TEST_F(SaleBillTsql, SavesAndReadsBack) {
//       auto& db = Db();                                   // common::dbutil::OdbcDb&
//       db.Exec("insert into dbo.Customer (Customer_ID, Customer_Na) values (?, ?)", "C1", "一店");
//       EXPECT_EQ(db.QueryScalar("select name from vantoq.v_customer where id = ?", "C1"), "一店");
//   }
//
//   // Other settings for a suite: hide SetUpTestSuite and pass them.
//   class OldErpTsql : public testsupport::TsqlTest {
//   protected:
//       static void SetUpTestSuite() { SetUpDatabase({.schema = "", .erp_version = "635"}); }
//   };
//
// Name the test file `<something>_tsql_test.cpp`: those files are built into a program of their
// own (`<layer program>_tsql`), labelled `tsql` in CTest (ctest -L tsql), which runs once per
// ctest run with one engine started for the whole run. Run alone (the program by hand), the
// program starts a private engine on first use and stops it when the program ends; a crashed
// program's engine is stopped by a watchdog.
//
// Without the engine folder ($VANTOQ_TSQL_ENGINE, else <repository>/../shared/tsql-engine)
// every such test skips, saying why. With the folder present, an engine that does not start,
// or an installer that fails, fails the tests.
//
// The suite's application schema is also made the process's (SetAppSchemaForTest) and its
// handle the process handle (SetDbForTest), so handlers and services under test use it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/odbc_db.h"

namespace testsupport {

/// What a suite's database holds.
struct TsqlOptions {
    std::string schema = "vantoq";  // database.schema of the installation; empty: dbo
    bool stand_in_erp = true;       // apply tools/erpdb first
    bool install = true;            // then run the installer
    std::string erp_version;        // custom.erp_version the installer sees ("635", "820", …)
};

/// The engine this process uses: the one of the ctest run (its settings in the file named by
/// VANTOQ_TSQL_ENV), else one of its own started on first use.
class TsqlEngine {
public:
    /// nullptr when the engine folder is absent (`why` says so); throws std::runtime_error when
    /// the folder is there but the engine cannot be started or reached.
    static TsqlEngine* Get(std::string* why);

    /// The engine's folder as configured (it may not exist).
    static std::string Folder();

    /// The ODBC connection string of `database` (FreeTDS, UTF-8).
    std::string ConnectionString(std::string_view database) const;
    /// The same as a `database.source` text for vantoqsrv.toml.
    std::string Source(std::string_view database) const;
    int port() const { return port_; }
    /// How long the engine took to start, in milliseconds (the ctest run's when it is shared).
    long startup_ms() const { return startup_ms_; }

    /// Runs one statement on master (create or drop a database).
    void ExecOnMaster(const std::string& sql);

    ~TsqlEngine();

private:
    TsqlEngine() = default;
    int port_ = 0;
    std::string user_, password_;
    std::string dir_;  // set when this process owns the engine
    long startup_ms_ = 0;
    std::unique_ptr<common::dbutil::OdbcDb> master_;
};

/// One fresh database on the engine, dropped with the object.
class TsqlDatabase {
public:
    /// Creates it and applies what `options` asks for. Throws std::runtime_error (the engine or
    /// the stand-in ERP failed) or zucommon::util::Error (the installer's error).
    TsqlDatabase(TsqlEngine& engine, const TsqlOptions& options);
    ~TsqlDatabase();
    TsqlDatabase(const TsqlDatabase&) = delete;
    TsqlDatabase& operator=(const TsqlDatabase&) = delete;

    common::dbutil::OdbcDb& db() { return *db_; }
    const std::string& name() const { return name_; }
    const TsqlOptions& options() const { return options_; }
    /// The application schema as the installer uses it ("dbo" for an empty setting).
    std::string AppSchema() const { return options_.schema.empty() ? "dbo" : options_.schema; }
    std::string ConnectionString() const { return engine_.ConnectionString(name_); }
    std::string Source() const { return engine_.Source(name_); }

    /// Runs the real installer once more with the suite's settings; nullopt on success, else its
    /// error. `notices` receives the lines it reports (skipped objects). From the second run on it
    /// first drops the application schema's views, which the engine, unlike SQL Server, will not
    /// drop while another view reads them (the installer makes them all again).
    std::optional<std::string> Install(std::vector<std::string>* notices = nullptr);
    /// The lines the first installer run reported.
    const std::vector<std::string>& install_notices() const { return notices_; }

private:
    TsqlEngine& engine_;
    TsqlOptions options_;
    std::string name_;
    std::unique_ptr<common::dbutil::OdbcDb> db_;
    std::vector<std::string> notices_;
    bool installed_ = false;
};

/// Applies every file of tools/erpdb (tables, views, procedures; each folder in name order).
void ApplyStandInErp(common::dbutil::Session& db);

/// The base of suites that need the engine: one TsqlDatabase per suite.
class TsqlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpDatabase({}); }
    static void TearDownTestSuite();
    /// Makes the suite's database; a failure is kept and reported by every test of the suite.
    static void SetUpDatabase(const TsqlOptions& options);
    /// Skips (engine absent) or fails (engine or installer broken) the test.
    void SetUp() override;

    static common::dbutil::OdbcDb& Db() { return database_->db(); }
    static TsqlDatabase& Database() { return *database_; }
    static TsqlEngine& Engine() { return *engine_; }

private:
    static inline TsqlEngine* engine_ = nullptr;
    static inline std::unique_ptr<TsqlDatabase> database_;
    static inline std::string skip_, failure_;
};

}  // namespace testsupport

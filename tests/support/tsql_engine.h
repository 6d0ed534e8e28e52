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
//       static void SetUpTestSuite() {
//           testsupport::TsqlOptions options;
//           options.erp_version = "635";
//           SetUpDatabase(options);
//       }
//   };
//
// The application schema is "vantoq" (an empty schema, dbo, meets the ERP's Goods, Customer and
// Warehouse, and the installer refuses it). Run the installer again with Database().Install().
//
// Name the test file `<something>_tsql_test.cpp`: those files are built into a program of their
// own (`<layer program>_tsql`), labelled `tsql` in CTest (ctest -L tsql). A ctest run first makes
// the template of the run (tsql_make_template: one engine, the stand-in ERP and the installer
// applied once, the cluster packed); then every suite with the default settings starts an engine
// of its own from that template (1–3 s, its database already installed), and the programs run
// side by side, as many as ctest runs at once. Suites with other settings make their database on
// an engine of the program's own. Run alone (the program by hand, VANTOQ_TSQL_TEMPLATE unset), a
// program makes every suite's database itself on one engine it starts on first use; an engine
// is stopped when its suite or program ends, a crashed program's by a watchdog.
//
// Without the engine folder ($VANTOQ_TSQL_ENGINE, else <repository>/../shared/tsql-engine)
// every such test skips, saying why. With the folder present, an engine that does not start,
// or an installer that fails, fails the tests.
//
// The suite's application schema is also made the process's (SetAppSchemaForTest) and its
// handle the process handle (SetDbForTest), so handlers and services under test use it.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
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
    bool operator==(const TsqlOptions&) const = default;
};

/// An engine instance: the one this process uses for suites that make their own database (the
/// engine named by the settings file VANTOQ_TSQL_ENV, else one of its own started on first use),
/// or one started from the run's template for one suite.
class TsqlEngine {
public:
    /// nullptr when the engine folder is absent (`why` says so); throws std::runtime_error when
    /// the folder is there but the engine cannot be started or reached.
    static TsqlEngine* Get(std::string* why);
    /// A private instance from the template folder, stopped with the object; throws
    /// std::runtime_error when it does not start.
    static std::unique_ptr<TsqlEngine> StartFrom(const std::string& folder);

    /// The engine's folder as configured (it may not exist).
    static std::string Folder();
    /// The template of this test run (VANTOQ_TSQL_TEMPLATE), empty when none is configured.
    static std::string TemplateFolder();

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
    /// Reads the settings the start printed and opens master; throws when they are incomplete.
    void Connect(const std::map<std::string, std::string>& settings,
                 std::chrono::seconds patience = std::chrono::minutes(2));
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
    /// The template's database on an engine started from the template folder (default options),
    /// with the set-up time and installer notices of the run that made it.
    static std::unique_ptr<TsqlDatabase> FromTemplate(TsqlEngine& engine, const std::string& folder);
    /// Makes the template's database on `engine` (default options) and keeps it; writes its
    /// set-up time and installer notices into `folder`. Throws as the constructor.
    static void MakeTemplate(TsqlEngine& engine, const std::string& folder);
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
    /// error. `notices` receives the lines it reports (skipped objects).
    std::optional<std::string> Install(std::vector<std::string>* notices = nullptr);
    /// The lines the first installer run reported.
    const std::vector<std::string>& install_notices() const { return notices_; }
    /// How long making it took (create, stand-in ERP, installer), in milliseconds.
    long setup_ms() const { return setup_ms_; }

private:
    TsqlDatabase(TsqlEngine& engine, const TsqlOptions& options, std::string name, bool create);

    TsqlEngine& engine_;
    TsqlOptions options_;
    std::string name_;
    bool drop_ = true;  // a template's database stays (its engine is thrown away)
    std::unique_ptr<common::dbutil::OdbcDb> db_;
    std::vector<std::string> notices_;
    long setup_ms_ = 0;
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
    static inline std::unique_ptr<TsqlEngine> suite_engine_;  // started from the template
    static inline std::unique_ptr<TsqlDatabase> database_;
    static inline std::string skip_, failure_;
};

}  // namespace testsupport

#include "support/tsql_engine.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "common/dbutil/background.h"
#include "common/dbutil/column_widths.h"
#include "common/dbutil/conn_string.h"
#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "common/dbutil/sql_script.h"
#include "support/run_program.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"

namespace testsupport {

namespace fs = std::filesystem;
namespace dbutil = common::dbutil;

namespace {

using Settings = std::map<std::string, std::string>;

// KEY=VALUE lines as the engine's start script prints them (values possibly in single quotes).
Settings ParseSettings(const std::string& text) {
    Settings out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.rfind("TSQL_", 0) != 0) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        out[line.substr(0, eq)] = value;
    }
    return out;
}

// "Key=Value;…" of the ODBC string the start script prints.
std::string OdbcValue(const std::string& odbc, std::string_view key) {
    std::istringstream in(odbc);
    for (std::string part; std::getline(in, part, ';');) {
        const size_t eq = part.find('=');
        if (eq != std::string::npos && part.substr(0, eq) == key) return part.substr(eq + 1);
    }
    return {};
}

// The driver by its file when the usual place has it: the name "FreeTDS" depends on
// odbcinst.ini, which the SQLite tests point elsewhere.
std::string FreeTdsDriver() {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so"}) {
        if (fs::exists(path)) return path;
    }
    return "FreeTDS";
}

std::string ControlScript() {
    return std::string(VANTOQ_SOURCE_DIR) + "/tests/support/tsql_engine.sh";
}

// An engine started from `folder` for this process; its watchdog stops it when the process ends.
Settings StartOwned(const std::string& folder) {
    const ProgramResult run =
        RunProgram("/bin/bash", {ControlScript(), "owned", std::to_string(::getpid()), folder}, ".", "",
                   std::chrono::minutes(5));
    if (run.status != 0) throw std::runtime_error("the T-SQL engine did not start: " + run.out + run.err);
    return ParseSettings(run.out);
}

std::unique_ptr<dbutil::OdbcDb> Open(const std::string& connection_string, const std::string& password,
                                     int max_open) {
    dbutil::DbOptions options;
    options.connection_string = connection_string;
    options.password = password;
    options.max_open_conns = max_open;
    options.max_idle_conns = max_open;
    options.conn_max_lifetime = std::chrono::seconds(0);
    options.session_settings = dbutil::SqlServerSessionSettings();
    return std::make_unique<dbutil::OdbcDb>(std::move(options));
}

std::mutex engine_mu;
std::unique_ptr<TsqlEngine> engine;
bool engine_tried = false;
std::string engine_error;
std::atomic<int> database_counter{0};

}  // namespace

std::string TsqlEngine::Folder() {
    if (const char* env = std::getenv("VANTOQ_TSQL_ENGINE"); env != nullptr && *env != '\0') return env;
    return (fs::path(VANTOQ_SOURCE_DIR) / ".." / "shared" / "tsql-engine").lexically_normal().string();
}

TsqlEngine* TsqlEngine::Get(std::string* why) {
    std::lock_guard lock(engine_mu);
    if (engine_tried) {
        if (!engine && engine_error.empty() && why != nullptr)
            *why = Folder() + " not found: engine tests skipped";
        if (!engine_error.empty()) throw std::runtime_error(engine_error);
        return engine.get();
    }
    engine_tried = true;
    try {
        Settings settings;
        auto made = std::unique_ptr<TsqlEngine>(new TsqlEngine());
        if (const char* env_file = std::getenv("VANTOQ_TSQL_ENV"); env_file != nullptr && *env_file != '\0') {
            // The engine that the template step of a ctest run started for its maker.
            std::ifstream in(env_file);
            if (!in) {
                if (!fs::exists(Folder() + "/start")) {
                    if (why != nullptr) *why = Folder() + " not found: engine tests skipped";
                    return nullptr;
                }
                throw std::runtime_error(std::string("the engine of this test run did not start (no ") +
                                         env_file + ")");
            }
            std::stringstream text;
            text << in.rdbuf();
            settings = ParseSettings(text.str());
        } else {
            if (!fs::exists(Folder() + "/start")) {
                if (why != nullptr) *why = Folder() + " not found: engine tests skipped";
                return nullptr;
            }
            // The program's own engine, tried again on other ports when it takes no login.
            engine = StartFrom(Folder());
            return engine.get();
        }
        made->Connect(settings);
        engine = std::move(made);
        return engine.get();
    } catch (const std::exception& e) {
        engine_error = e.what();
        throw;
    }
}

std::string TsqlEngine::TemplateFolder() {
    const char* env = std::getenv("VANTOQ_TSQL_TEMPLATE");
    return env != nullptr ? env : "";
}

std::unique_ptr<TsqlEngine> TsqlEngine::StartFrom(const std::string& folder) {
    // Under a loaded parallel run an engine now and then starts but never takes a login; one
    // started again on other ports does, so a suite tries a few before it fails.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        auto made = std::unique_ptr<TsqlEngine>(new TsqlEngine());
        Settings settings = StartOwned(folder);
        made->dir_ = settings["TSQL_DIR"];
        try {
            made->Connect(settings, attempt < kAttempts ? std::chrono::seconds(45) : std::chrono::minutes(2));
            return made;
        } catch (const std::exception&) {
            if (attempt == kAttempts) throw;
        }
    }
}

void TsqlEngine::Connect(const std::map<std::string, std::string>& settings, std::chrono::seconds patience) {
    const auto value = [&](const char* key) {
        const auto it = settings.find(key);
        return it == settings.end() ? std::string() : it->second;
    };
    const std::string odbc = value("TSQL_ODBC");
    port_ = std::atoi(value("TSQL_PORT").c_str());
    startup_ms_ = std::atol(value("TSQL_START_MS").c_str());
    user_ = OdbcValue(odbc, "UID");
    password_ = OdbcValue(odbc, "PWD");
    if (port_ <= 0 || user_.empty()) throw std::runtime_error("the T-SQL engine printed no settings");
    // The start script waits for the port only so long; on a loaded machine, with several
    // engines starting at once, the server may take its logins some seconds later.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        try {
            master_ = Open(ConnectionString("master"), password_, 1);
            master_->Exec("select 1");
            return;
        } catch (const std::exception&) {
            if (std::chrono::steady_clock::now() > deadline) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
}

TsqlEngine::~TsqlEngine() {
    master_.reset();
    if (!dir_.empty()) {
        // The watchdog would do it a second later; stopping here leaves nothing behind at exit.
        RunProgram(Folder() + "/stop", {dir_}, ".", "", std::chrono::seconds(60));
    }
}

std::string TsqlEngine::ConnectionString(std::string_view database) const {
    return "Driver={" + FreeTdsDriver() + "};Server=127.0.0.1;Port=" + std::to_string(port_) +
           ";Database=" + dbutil::OdbcQuote(database) + ";UID=" + dbutil::OdbcQuote(user_) +
           ";PWD=" + dbutil::OdbcQuote(password_) + ";TDS_Version=7.4;ClientCharset=UTF-8";
}

std::string TsqlEngine::Source(std::string_view database) const {
    return "server=127.0.0.1," + std::to_string(port_) + ";user id=" + user_ + ";password=" + password_ +
           ";database=" + std::string(database) + ";driver=" + FreeTdsDriver() + ";TDS_Version=7.4";
}

void TsqlEngine::ExecOnMaster(const std::string& sql) {
    master_->Exec(sql);
}

void ApplyStandInErp(dbutil::Session& db) {
    const fs::path root = fs::path(VANTOQ_SOURCE_DIR) / "tools" / "erpdb";
    for (const char* folder : {"tables", "views", "procedures"}) {
        if (!fs::is_directory(root / folder)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            if (entry.path().extension() == ".sql") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            dbutil::RunSqlFile(db, file);
    }
}

TsqlDatabase::TsqlDatabase(TsqlEngine& engine, const TsqlOptions& options)
    : TsqlDatabase(engine, options,
                   "vt" + std::to_string(::getpid()) + "_" + std::to_string(++database_counter), true) {}

TsqlDatabase::TsqlDatabase(TsqlEngine& engine, const TsqlOptions& options, std::string name, bool create)
    : engine_(engine), options_(options), name_(std::move(name)), drop_(create) {
    const auto started = std::chrono::steady_clock::now();
    if (create) engine_.ExecOnMaster("create database " + name_);
    db_ = Open(ConnectionString(), "", 8);
    if (!create) return;
    if (options_.stand_in_erp) {
        try {
            ApplyStandInErp(*db_);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("stand-in ERP: ") + e.what());
        }
    }
    if (options_.install) {
        if (const auto error = Install(&notices_)) throw zucommon::util::Error("installer: " + *error);
    }
    setup_ms_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
}

TsqlDatabase::~TsqlDatabase() {
    db_.reset();
    if (!drop_) return;
    try {
        engine_.ExecOnMaster("drop database " + name_);
    } catch (const std::exception&) {
        // the engine is thrown away at the end of the run anyway
    }
}

namespace {

constexpr const char* kTemplateDatabase = "vtemplate";

}  // namespace

void TsqlDatabase::MakeTemplate(TsqlEngine& engine, const std::string& folder) {
    TsqlDatabase made(engine, TsqlOptions{}, kTemplateDatabase, true);
    made.drop_ = false;
    std::ofstream(fs::path(folder) / "setup_ms") << made.setup_ms_ << "\n";
    std::ofstream notices(fs::path(folder) / "notices");
    for (const std::string& line : made.notices_)
        notices << line << "\n";
}

std::unique_ptr<TsqlDatabase> TsqlDatabase::FromTemplate(TsqlEngine& engine, const std::string& folder) {
    auto made =
        std::unique_ptr<TsqlDatabase>(new TsqlDatabase(engine, TsqlOptions{}, kTemplateDatabase, false));
    std::ifstream(fs::path(folder) / "setup_ms") >> made->setup_ms_;
    std::ifstream notices(fs::path(folder) / "notices");
    for (std::string line; std::getline(notices, line);)
        made->notices_.push_back(line);
    return made;
}

std::optional<std::string> TsqlDatabase::Install(std::vector<std::string>* notices) {
    dbutil::SetAppSchemaForTest(options_.schema);
    tools::initdb::InstallSettings settings;
    settings.app_schema = AppSchema();
    settings.erp_version = options_.erp_version;
    const tools::initdb::Registry* registry = nullptr;
    try {
        registry = &tools::initdb::InstallerRegistry();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return tools::initdb::RunInstaller(*db_, *registry, settings, [&](std::string_view line) {
        if (notices != nullptr) notices->emplace_back(line);
    });
}


void TsqlTest::SetUpDatabase(const TsqlOptions& options) {
    skip_.clear();
    failure_.clear();
    try {
        const std::string from = TsqlEngine::TemplateFolder();
        if (!from.empty() && options == TsqlOptions{} && fs::exists(TsqlEngine::Folder() + "/start")) {
            // The run's template holds this suite's database already: an engine of its own
            // started from it costs a second or two and meets no other suite's.
            if (!fs::exists(fs::path(from) / "data.tar.xz"))
                throw std::runtime_error("the engine template of this test run was not made (no " + from +
                                         "/data.tar.xz)");
            suite_engine_ = TsqlEngine::StartFrom(from);
            engine_ = suite_engine_.get();
            database_ = TsqlDatabase::FromTemplate(*engine_, from);
        } else {
            engine_ = TsqlEngine::Get(&skip_);
            if (engine_ == nullptr) return;
            // Two set-ups at the same moment on one engine can meet in its catalog ("tuple
            // concurrently updated"); a new attempt then goes through.
            for (int attempt = 1;; ++attempt) {
                try {
                    database_ = std::make_unique<TsqlDatabase>(*engine_, options);
                    break;
                } catch (const std::exception& e) {
                    const bool race =
                        std::string_view(e.what()).find("concurrently updated") != std::string_view::npos;
                    if (attempt == 3 || !race) throw;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
                }
            }
        }
        dbutil::SetAppSchemaForTest(options.schema);
        dbutil::SetDbForTest(&database_->db());
        // As the server runs: texts longer than their column are refused before they are sent.
        dbutil::EnableColumnWidths(true);
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
}

void TsqlTest::TearDownTestSuite() {
    dbutil::SetDbBackgroundForTest({});
    dbutil::EnableColumnWidths(false);
    if (database_) {
        dbutil::SetDbForTest(nullptr);
        dbutil::SetAppSchemaForTest(std::nullopt);
    }
    database_.reset();
    suite_engine_.reset();
}

void TsqlTest::SetUp() {
    if (!failure_.empty()) FAIL() << "T-SQL engine: " << failure_;
    if (!database_) GTEST_SKIP() << "tsql-engine: " << skip_;
    // The jobs a request leaves behind hold the suite's database, which ends with the suite:
    // run them at once, so none outlives it (and the tests see their effects in order).
    dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
}

}  // namespace testsupport

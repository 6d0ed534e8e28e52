// Fetching 100,000 rows x 10 columns through the ODBC layer (SQLite's ODBC driver) into a row set,
// next to reading the same table with the sqlite3 C API into the same row-set shape. Compare the
// items_per_second of BM_OdbcQueryToRowSet with BM_Sqlite3ToRowSet; the goal
// is at least 0.8. BM_DriverFetchOnly is the driver's own cost, which no layer above it can cut.

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/dbutil/odbc_db.h"
#include "common/dbutil/rowset.h"
#include "support/sqlite_odbc.h"
#include "support/temp_folder.h"
#include "zucommon/util/json.h"

namespace {

constexpr int kRows = 100000;
// Each case runs unmeasured first: the first pass pays for the file cache, the driver's first
// statement and the allocator's first pages, which no later query sees.
constexpr double kWarmUp = 0.5;
constexpr const char* kSelect =
    "select id, code, name, qty, price, amount, created, ok, remark, money_col from t";

// Builds the SQLite file that all the benchmarks read. The order of the members matters: path is
// initialised from dir, so dir must be declared first, and the folder lasts as long as the object.
struct Fixture {
    testsupport::TempFolder dir;
    std::string path = dir.path() + "/bench.db";

    Fixture() {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
        // Turns a failed statement into an exception carrying SQLite's own message, so a
        // half-built table can't be measured.
        auto exec = [&](const char* sql) {
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
                throw std::runtime_error(sqlite3_errmsg(db));
            }
        };
        // SQLite gives decimal and money columns numeric affinity, which stores a real without a
        // fraction as an integer. The prices (12.5 + i % 100) and the 99.5 keep a fraction, so
        // they come back as SQLITE_FLOAT.
        exec(
            "create table t (id integer, code varchar(20), name nvarchar(50), qty integer, price "
            "decimal(18,4), "
            "amount float, created datetime, ok bit, remark varchar(100), money_col money)");
        // One transaction spans all 100,000 inserts; without it each insert would commit on its
        // own and the set-up would take far longer.
        exec("begin");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "insert into t values (?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string code = "G" + std::to_string(100000 + i);
            const std::string name = "货品名称" + std::to_string(i);
            sqlite3_bind_int64(ins, 1, i);
            // SQLITE_TRANSIENT makes SQLite take its own copy, as code and name are destroyed at
            // the end of each pass. The literals bound below live for the whole program, so
            // SQLITE_STATIC is enough for them.
            sqlite3_bind_text(ins, 2, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(ins, 4, i % 97);
            sqlite3_bind_double(ins, 5, 12.5 + i % 100);
            sqlite3_bind_double(ins, 6, (i % 1000) * 0.25);
            sqlite3_bind_text(ins, 7, "2024-01-31 23:59:59.997", -1, SQLITE_STATIC);
            sqlite3_bind_int(ins, 8, i % 2);
            // Rows 0, 3, 6 and so on have no remark: 33,334 nulls among the 100,000 rows.
            if (i % 3 == 0) {
                sqlite3_bind_null(ins, 9);
            } else {
                sqlite3_bind_text(ins, 9, "备注 remark text", -1, SQLITE_STATIC);
            }
            sqlite3_bind_double(ins, 10, 99.5);
            sqlite3_step(ins);
            // A reset keeps the old bindings. No value leaks into the next row because every pass
            // binds all ten parameters again.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("commit");
        sqlite3_close(db);
    }
};

// The database is written on the first call and then shared. Callers reach it before their timed
// loop, so the inserts are not measured.
Fixture& Data() {
    static Fixture f;
    return f;
}

// Returns null when the driver is missing, with the benchmark already marked as skipped; the
// caller must then return without entering its loop. The driver is checked first, so in that case
// the table isn't built here.
std::unique_ptr<common::dbutil::OdbcDb> OpenDb(benchmark::State& state) {
    if (!testsupport::RegisterSqliteOdbcDriver()) {
        state.SkipWithError("SQLite ODBC driver not installed");
        return nullptr;
    }
    common::dbutil::DbOptions o;
    o.connection_string = testsupport::SqliteConnectionString(Data().path);
    return std::make_unique<common::dbutil::OdbcDb>(o);
}

void BM_OdbcQueryToRowSet(benchmark::State& state) {
    auto db_ptr = OpenDb(state);
    if (!db_ptr) return;
    common::dbutil::OdbcDb& db = *db_ptr;
    for (auto _ : state) {
        const common::dbutil::Rows rows = db.Query(kSelect);
        common::dbutil::RowSet set = common::dbutil::SQLRows2JsonArray(rows);
        // A result with missing rows would look fast, so a wrong count turns the run into an error
        // instead of a figure.
        if (set.size() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OdbcQueryToRowSet)->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUp);

// Stops before the conversion, so the gap to BM_OdbcQueryToRowSet shows what the row set adds;
// BM_RowsToRowSet times that step directly.
void BM_OdbcQueryOnly(benchmark::State& state) {
    auto db_ptr = OpenDb(state);
    if (!db_ptr) return;
    common::dbutil::OdbcDb& db = *db_ptr;
    for (auto _ : state) {
        const common::dbutil::Rows rows = db.Query(kSelect);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OdbcQueryOnly)->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUp);

// The same row set straight from sqlite3: keys sorted, integers, doubles, texts and nulls.
void BM_Sqlite3ToRowSet(benchmark::State& state) {
    sqlite3* db = nullptr;
    // Data() runs first as an argument, so the file already exists when it is opened read-only, a
    // mode that never creates one.
    sqlite3_open_v2(Data().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        // Pairs each column name with its index in the select. After sorting, the first entry is
        // {"amount", 5}, so the keys go into each object in name order while the values are still
        // read from the right column.
        std::vector<std::pair<std::string, int>> plan;
        for (int c = 0; c < n; ++c)
            plan.emplace_back(sqlite3_column_name(st, c), c);
        std::sort(plan.begin(), plan.end());
        zucommon::util::JsonArray set;
        while (sqlite3_step(st) == SQLITE_ROW) {
            zucommon::util::JsonObject obj(plan.size());
            for (const auto& [key, c] : plan) {
                // The type is asked per row and not per column, as remark is text in one row and
                // null in another.
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        obj.emplace(key, sqlite3_column_int64(st, c));
                        break;
                    case SQLITE_FLOAT:
                        obj.emplace(key, sqlite3_column_double(st, c));
                        break;
                    case SQLITE_NULL:
                        obj.emplace(key, nullptr);
                        break;
                    default:
                        // SQLite's text pointer is valid only until the next step or finalize, so
                        // the object must take its own copy here. The length comes from
                        // sqlite3_column_bytes, which spares a scan for the terminator.
                        obj.emplace(
                            key, std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                  static_cast<size_t>(sqlite3_column_bytes(st, c))));
                }
            }
            set.emplace_back(std::move(obj));
        }
        sqlite3_finalize(st);
        if (set.size() != kRows) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(set);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Sqlite3ToRowSet)->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUp);

// The conversion alone, from rows already fetched.
void BM_RowsToRowSet(benchmark::State& state) {
    auto db_ptr = OpenDb(state);
    if (!db_ptr) return;
    common::dbutil::OdbcDb& db = *db_ptr;
    // Fetched once, outside the timed loop; each iteration converts the same rows, which are const
    // and so stay unchanged.
    const common::dbutil::Rows rows = db.Query(kSelect);
    for (auto _ : state) {
        common::dbutil::RowSet set = common::dbutil::SQLRows2JsonArray(rows);
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RowsToRowSet)->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUp);

// The floor: the driver's own fetch, every column bound as text, nothing kept.
void BM_DriverFetchOnly(benchmark::State& state) {
    if (!testsupport::RegisterSqliteOdbcDriver()) {
        state.SkipWithError("SQLite ODBC driver not installed");
        return;
    }
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version to be set on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // Not const, because SQLDriverConnect takes a pointer to mutable characters.
    std::string cs = testsupport::SqliteConnectionString(Data().path);
    SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0, nullptr,
                     SQL_DRIVER_NOPROMPT);
    // Rows asked for per SQLFetch. With full blocks, 100,000 rows take 196 fetches: 195 of 512
    // rows and a last one of 160.
    constexpr SQLULEN kBlock = 512;
    // Bytes per value, terminator included. The longest text in the table is far shorter, so
    // nothing is truncated.
    constexpr SQLLEN kWidth = 256;
    // Laid out column by column: the value of column c, row r starts at (c * 512 + r) * 256, so
    // column 1, row 2 is at byte 131,584. The buffers are allocated once and overwritten by each
    // block, which keeps allocation out of the figure.
    std::vector<char> buf(10 * kBlock * kWidth);
    std::vector<SQLLEN> ind(10 * kBlock);
    for (auto _ : state) {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLULEN fetched = 0;
        // ODBC passes this integer attribute inside the pointer argument itself, while the next
        // call passes a real address: fetched must stay alive as long as the statement fetches.
        SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
        SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kSelect)), SQL_NTS);
        for (SQLUSMALLINT c = 0; c < 10; ++c) {
            // ODBC counts columns from 1, the buffers from 0.
            SQLBindCol(st, c + 1, SQL_C_CHAR, buf.data() + c * kBlock * kWidth, kWidth,
                       ind.data() + c * kBlock);
        }
        size_t n = 0;
        // The loop ends on SQL_NO_DATA and equally on an error; the row count check below tells
        // the two apart. Adding fetched instead of kBlock keeps a partly filled last block right.
        while (SQL_SUCCEEDED(SQLFetch(st)))
            n += fetched;
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        if (n != kRows) state.SkipWithError("wrong row count");
    }
    // The order is fixed by ODBC: disconnect, then free the connection, then the environment it
    // belongs to.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DriverFetchOnly)->Unit(benchmark::kMillisecond)->MinWarmUpTime(kWarmUp);

}  // namespace

BENCHMARK_MAIN();

#include "common/dbutil/odbc_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "common/dbutil/conn_share.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/text_util.h"
#include "support/sqlite_odbc.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace common::dbutil {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class OdbcDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::RegisterSqliteOdbcDriver()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    }

    DbOptions Options(int max_open = 4, int max_idle = 4) {
        DbOptions o;
        o.connection_string = testsupport::SqliteConnectionString(dir_.path() + "/test.db");
        o.max_open_conns = max_open;
        o.max_idle_conns = max_idle;
        o.acquire_timeout = std::chrono::seconds(10);
        return o;
    }

    testsupport::TempFolder dir_;
};

TEST_F(OdbcDbTest, BindsEveryValueKindAndReadsItBackAsText) {
    OdbcDb db(Options());
    db.Exec(
        "create table t (n integer, f float, b bit, s nvarchar(50), d decimal(18,4), x blob, z varchar(10))");
    db.Exec("insert into t values (?, ?, ?, ?, ?, ?, ?)", int64_t{-9007199254740993}, 0.1, true,
            "货品 O'Brien", Decimal{"12.5000"}, Binary{std::string("\x01\x00\xff", 3)}, nullptr);

    const Rows rows = db.Query("select n, f, b, s, d, x, z from t");
    ASSERT_EQ(rows.size(), 1u);
    const Row r = rows[0];
    EXPECT_EQ(r.Get("n"), "-9007199254740993");
    EXPECT_EQ(r.Get("f"), "0.1");
    EXPECT_EQ(r.Get("b"), "1");
    EXPECT_EQ(r.Get("s"), "货品 O'Brien");
    EXPECT_EQ(r.Double("d"), 12.5);
    EXPECT_EQ(r.Get("x"), std::string_view("\x01\x00\xff", 3));
    EXPECT_EQ(r.Get("z"), std::nullopt);
    EXPECT_EQ(r.Int("n"), -9007199254740993);
    EXPECT_TRUE(r.Bool("b"));
}

TEST_F(OdbcDbTest, ColumnsCarryNamesAndDatabaseTypeNames) {
    OdbcDb db(Options());
    db.Exec("create table t (Goods_No varchar(20), amount decimal(18,4), price money, at datetime, ok bit)");
    db.Exec("insert into t values ('G1', 12.5, 12.5, '2024-01-31 23:59:59.997', 1)");
    const Rows rows = db.Query("select Goods_No, amount, price, at, ok, Goods_No as goods_no from t");
    std::vector<std::string> types;
    for (const auto& c : rows.columns())
        types.push_back(ToLowerAscii(c.type));
    EXPECT_THAT(types, ElementsAre("varchar", "decimal", "money", "datetime", "bit", "varchar"));
    EXPECT_EQ(rows.columns()[5].name, "goods_no");
    EXPECT_EQ(zucommon::util::ToJson(zucommon::util::Json(SQLRows2JsonArray(rows))),
              R"([{"amount":12.5,"at":"2024-01-31 23:59:59.997","goods_no":"G1","ok":true,"price":"12.5"}])");
}

TEST_F(OdbcDbTest, FetchesLargeResultsInBlocksAndLongTextPieceByPiece) {
    OdbcDb db(Options());
    db.Exec("create table t (id integer, name varchar(20))");
    auto tx = db.Begin();
    for (int i = 0; i < 1500; ++i)
        tx->Exec("insert into t values (?, ?)", i, "n" + std::to_string(i));
    tx->Commit();
    const Rows rows = db.Query("select id, name from t order by id");
    ASSERT_EQ(rows.size(), 1500u);
    EXPECT_EQ(rows[1499].Text("name"), "n1499");
    EXPECT_EQ(rows[700].Int("id"), 700);

    const std::string big(200000, 'x');
    db.Exec("create table big (id integer, body text, tail varchar(5))");
    db.Exec("insert into big values (1, ?, 'end')", big);
    db.Exec("insert into big values (2, NULL, 'e2')");
    const Rows b = db.Query("select id, body, tail from big order by id");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].Text("body"), big);
    EXPECT_EQ(b[0].Text("tail"), "end");
    EXPECT_TRUE(b[1].IsNull("body"));
}

TEST_F(OdbcDbTest, ReportsRowsAffectedAndTheServersMessage) {
    OdbcDb db(Options());
    db.Exec("create table t (id integer)");
    db.Exec("insert into t values (1)");
    db.Exec("insert into t values (2)");
    EXPECT_EQ(db.Exec("update t set id = id + 10"), 2);
    EXPECT_EQ(db.Exec("delete from t where id = ?", 99), 0);
    try {
        db.Query("select nosuch from t");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_THAT(e.what(), HasSubstr("no such column: nosuch"));
        EXPECT_THAT(e.what(), Not(HasSubstr("[SQLite]")));
        EXPECT_THAT(e.detail(), HasSubstr("select nosuch from t"));
    }
}

TEST_F(OdbcDbTest, TransactionsCommitRollBackAndRollBackWhenDropped) {
    OdbcDb db(Options());
    db.Exec("create table t (id integer)");
    {
        auto tx = db.Begin();
        tx->Exec("insert into t values (1)");
        tx->Commit();
    }
    {
        auto tx = db.Begin();
        tx->Exec("insert into t values (2)");
        tx->Rollback();
        EXPECT_THROW(tx->Exec("insert into t values (3)"), zucommon::util::Error);
    }
    try {
        auto tx = db.Begin();
        tx->Exec("insert into t values (4)");
        throw std::runtime_error("a failure half way through a save");
    } catch (const std::runtime_error&) {
    }
    {
        auto tx = db.Begin();
        tx->Exec("insert into t values (5)");
        auto sp = tx->Begin();
        sp->Exec("insert into t values (6)");
        sp->Rollback();
        auto sp2 = tx->Begin();
        sp2->Exec("insert into t values (7)");
        sp2->Commit();
        tx->Commit();
    }
    const Rows rows = db.Query("select id from t order by id");
    std::vector<int64_t> ids;
    for (const Row r : rows)
        ids.push_back(r.Int("id"));
    EXPECT_THAT(ids, ElementsAre(1, 5, 7));
}

// Polls `done` for up to 5 s; the renewer works on its own ticks.
template <class F>
bool Eventually(F done) {
    for (int i = 0; i < 250 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

TEST_F(OdbcDbTest, PoolNeverOpensMoreThanTheLimitAndWaitsForAFreeConnection) {
    DbOptions o = Options(/*max_open=*/2, /*max_idle=*/1);
    o.surplus_idle_grace = std::chrono::milliseconds(200);
    OdbcDb db(o);
    db.Exec("create table t (id integer)");
    auto a = db.Begin();
    auto b = db.Begin();
    EXPECT_EQ(db.Stats().open, 2);

    std::atomic<bool> done{false};
    auto waiting = std::async(std::launch::async, [&] {
        const auto rows = db.Query("select count(*) from t");
        done = true;
        return rows.size();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "a third connection was opened past the limit";
    a->Rollback();
    EXPECT_EQ(waiting.get(), 1u);
    b->Rollback();

    EXPECT_TRUE(Eventually([&] { return db.Stats().open == 1; }))
        << "only max_idle_conns stay open once the others waited in vain";
    EXPECT_EQ(db.Stats().idle, 1);
    EXPECT_LE(db.Stats().opened, 2);
}

// One owner (a user) holds its share of the pool and takes more only while one is left for
// another: another user's request gets the connection left, and of the ones given back the next
// goes to an owner within its share before the one past it.
TEST_F(OdbcDbTest, OneOwnerLeavesAConnectionForAnother) {
    OdbcDb db(Options(/*max_open=*/4, /*max_idle=*/4));  // a share of 2
    db.Exec("create table t (id integer)");
    const auto query_as = [&](const char* owner) {
        return std::async(std::launch::async, [&db, owner] {
            DbOwnerScope scope(owner);
            return db.Query("select count(*) from t").size();
        });
    };
    const auto ready = [](auto& f) {
        return f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    const auto waits = [](auto& f) {
        return f.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    };

    DbOwnerScope a("u:A");
    auto a1 = db.Begin();
    auto a2 = db.Begin();
    auto a3 = db.Begin();  // past its share, leaving one
    auto a4 = query_as("u:A");
    EXPECT_TRUE(waits(a4)) << "the last connection went to the owner past its share";
    auto b_tx = [&db] {
        DbOwnerScope scope("u:B");
        return db.Begin();
    }();
    auto b2 = query_as("u:B");
    EXPECT_TRUE(waits(b2));  // none free
    a1->Rollback();          // A holds its share and B one: the one given back is a newcomer's
    EXPECT_TRUE(waits(b2));
    EXPECT_TRUE(waits(a4));
    auto c1 = query_as("u:C");
    ASSERT_TRUE(ready(c1));
    EXPECT_EQ(c1.get(), 1u);
    b_tx->Rollback();  // two idle: B, holding none now, and A, leaving one, get theirs
    ASSERT_TRUE(ready(b2));
    EXPECT_EQ(b2.get(), 1u);
    ASSERT_TRUE(ready(a4));
    EXPECT_EQ(a4.get(), 1u);
    a2->Rollback();
    a3->Rollback();
    // Work off the requests has no owner and no share.
    {
        DbOwnerScope none("");
        std::vector<std::unique_ptr<Tx>> all;
        for (int i = 0; i < 4; ++i)
            all.push_back(db.Begin());
        EXPECT_EQ(db.Stats().open, 4);
    }
}

// Another owner's long work (whole reports) holds all but the last connection: the short
// request is served there, on the connection it used before (a temporary table stands for what an
// engine compiles on each connection), while the long work opens its own and then waits.
TEST_F(OdbcDbTest, AShortRequestIsServedOnItsOwnConnectionBesideAnotherOwnersLongWork) {
    OdbcDb db(Options(/*max_open=*/4, /*max_idle=*/4));  // a share of 2
    const auto as = [&](const char* owner, auto work) {
        return std::async(std::launch::async, [owner, work] {
            DbOwnerScope scope(owner);
            return work();
        });
    };
    const auto ready = [](auto& f) {
        return f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    const auto waits = [](auto& f) {
        return f.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
    };
    const auto short_request = [&db] {
        const auto rows = db.Query("select x from lane");
        return rows.empty() ? std::string() : std::string(rows.At(0, 0).value_or(""));
    };

    auto made = as("u:B", [&db] {
        db.Exec("create temp table lane (x integer)");
        return db.Exec("insert into lane values (7)");
    });
    ASSERT_TRUE(ready(made));
    EXPECT_EQ(made.get(), 1);
    DbOwnerScope a("u:A");
    auto a1 = db.Begin();  // each opens its own: the idle one is the last, and B's
    auto a2 = db.Begin();
    auto a3 = db.Begin();  // past its share, while one stays free
    EXPECT_EQ(db.Stats().open, 4);
    auto a4 = as("u:A", [&db] { return db.Query("select 1").size(); });
    EXPECT_TRUE(waits(a4)) << "the long work took the last connection";
    for (int i = 0; i < 3; ++i) {
        auto served = as("u:B", short_request);
        ASSERT_TRUE(ready(served));
        EXPECT_EQ(served.get(), "7") << "the short request met another connection than its own";
    }
    EXPECT_TRUE(waits(a4));
    a1->Rollback();
    ASSERT_TRUE(ready(a4));
    EXPECT_EQ(a4.get(), 1u);
    // Of the idle ones, its own, though another owner's was given back after it.
    auto served = as("u:B", short_request);
    ASSERT_TRUE(ready(served));
    EXPECT_EQ(served.get(), "7");
}

TEST(ConnShareTest, AShareIsAPercentOfThePoolAndAtLeastOne) {
    EXPECT_EQ(ConnShareOf(4, 50), 2);
    EXPECT_EQ(ConnShareOf(50, 50), 25);
    EXPECT_EQ(ConnShareOf(1, 50), 1);
    EXPECT_EQ(ConnShareOf(10, 0), 5);  // no setting: half
    using Take = ConnShares::Take;
    ConnShares shares(2);
    // Holding none: an idle one, else a new one; another's last idle one only when none opens.
    EXPECT_EQ(shares.Choose("u:B", 1, 0), Take::kIdle);
    EXPECT_EQ(shares.Choose("u:B", 1, 1, false, /*others_last=*/true), Take::kOpen);
    EXPECT_EQ(shares.Choose("u:B", 1, 0, false, /*others_last=*/true), Take::kIdle);
    EXPECT_EQ(shares.Choose("", 1, 1, false, /*others_last=*/true), Take::kOpen);
    EXPECT_EQ(shares.Choose("u:B", 0, 1), Take::kOpen);
    EXPECT_EQ(shares.Choose("u:B", 0, 0), Take::kWait);
    shares.Took("u:A");
    // Holding one: the last idle one is left to others, unless the thread waits on itself.
    EXPECT_EQ(shares.Choose("u:A", 1, 2), Take::kOpen);
    EXPECT_EQ(shares.Choose("u:A", 1, 0), Take::kWait);
    EXPECT_EQ(shares.Choose("u:A", 1, 0, /*nested=*/true), Take::kIdle);
    EXPECT_EQ(shares.Choose("u:A", 2, 0), Take::kIdle);
    for (int i = 0; i < 2; ++i)
        shares.Took("u:A");
    // Past its share: only while one stays free for another.
    EXPECT_EQ(shares.Choose("u:A", 1, 0), Take::kWait);
    EXPECT_EQ(shares.Choose("u:A", 0, 1), Take::kWait);
    EXPECT_EQ(shares.Choose("u:A", 1, 1), Take::kOpen);
    EXPECT_EQ(shares.Choose("u:A", 0, 2), Take::kOpen);
    EXPECT_EQ(shares.Choose("u:A", 2, 0), Take::kIdle);
    EXPECT_EQ(shares.Choose("", 1, 0), Take::kIdle);
    shares.Gave("u:A");
    shares.Gave("u:A");
    EXPECT_EQ(shares.Held("u:A"), 1);
    EXPECT_EQ(shares.Choose("u:A", 0, 1), Take::kOpen);
}

TEST_F(OdbcDbTest, ConnectionsGivenBackBeyondTheIdleLimitServeTheNextSwingOfTheLoad) {
    DbOptions o = Options(/*max_open=*/3, /*max_idle=*/1);
    o.surplus_idle_grace = std::chrono::milliseconds(1500);
    OdbcDb db(o);
    db.Exec("create table t (id integer)");
    // Three transactions at once, twice in a row: the second round finds the connections of the
    // first still open although two are beyond the idle limit.
    for (int round = 1; round <= 2; ++round) {
        std::vector<std::unique_ptr<Tx>> txs;
        for (int i = 0; i < 3; ++i) {
            txs.push_back(db.Begin());
            txs.back()->Query("select count(*) from t");
        }
        txs.clear();
        EXPECT_EQ(db.Stats().opened, 3) << "round " << round;
        EXPECT_EQ(db.Stats().idle, 3) << "round " << round;
    }
    EXPECT_TRUE(Eventually([&] { return db.Stats().open == 1; })) << "the surplus was never closed";
    EXPECT_EQ(db.Stats().idle, 1);
    EXPECT_EQ(db.QueryScalar("select count(*) from t"), "0");
}

// A write transaction on another handle: a new connection's warm-up that writes to the same
// database waits in the driver's busy handler until it ends.
struct WriteLock {
    WriteLock(OdbcDb& db, const std::string& sql) : tx(db.Begin()) { tx->Exec(sql); }
    std::unique_ptr<Tx> tx;
};

TEST_F(OdbcDbTest, ConnectionsPastTheirLifetimeAreReplacedInTheBackground) {
    DbOptions o = Options(/*max_open=*/2, /*max_idle=*/2);
    o.conn_max_lifetime = std::chrono::seconds(1);
    OdbcDb db(o);
    db.Exec("create table t (id integer)");
    const int64_t before = db.Stats().opened;
    // Idle: replaced without any request asking.
    EXPECT_TRUE(Eventually([&] { return db.Stats().opened >= before + 1 && db.Stats().open == 1; }));

    // In use past its lifetime: it finishes its work, and is replaced once back in the pool.
    {
        auto tx = db.Begin();
        tx->Exec("insert into t values (1)");
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        tx->Exec("insert into t values (2)");
        tx->Commit();
    }
    const int64_t released = db.Stats().opened;
    EXPECT_TRUE(Eventually([&] { return db.Stats().opened >= released + 1 && db.Stats().open == 1; }));
    EXPECT_EQ(db.QueryScalar("select count(*) from t"), "2");
}

// Below the pool's limit and at it (one connection of one): the old connection serves until its
// successor has warmed.
TEST_F(OdbcDbTest, ARenewedConnectionIsWarmedBeforeARequestGetsIt) {
    OdbcDb setup(Options());
    setup.Exec("create table warm_log (n integer)");
    for (const int max_open : {2, 1}) {
        SCOPED_TRACE(max_open);
        setup.Exec("delete from warm_log");
        DbOptions o = Options(max_open, /*max_idle=*/2);
        o.conn_max_lifetime = std::chrono::seconds(1);
        // The temporary table is the connection's own: a request finds it only on a warmed one.
        o.warm_up = {Statement{"insert into warm_log values (?)", {Value(1)}, {}, 0},
                     Statement{"create temp table warmed (n integer)", {}, {}, 0}};
        OdbcDb db(o);
        EXPECT_EQ(db.QueryScalar("select count(*) from temp.warmed"), "0");

        {
            WriteLock lock(setup, "insert into warm_log values (0)");
            // A renewal past its warm-up's write when the lock came may still finish; the next one
            // (due 0.8–1 s after its connection's open) is now held in its warm-up. Requests keep
            // the old connection and do not wait for it.
            const int64_t at_lock = db.Stats().opened;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            auto during = std::async(std::launch::async,
                                     [&] { return db.QueryScalar("select count(*) from temp.warmed"); });
            ASSERT_EQ(during.wait_for(std::chrono::seconds(3)), std::future_status::ready)
                << "a request waited for the renewal";
            EXPECT_EQ(during.get(), "0");
            EXPECT_LE(db.Stats().opened, at_lock + 1)
                << "a renewal replaced a connection without its warm-up";
            lock.tx->Rollback();
        }
        EXPECT_TRUE(Eventually([&] { return db.Stats().opened >= 2 && db.Stats().open == 1; }));
        EXPECT_EQ(db.QueryScalar("select count(*) from temp.warmed"), "0");
        // Every connection the pool opened ran its warm-up once: counted with the renewals ended,
        // so that none is between its warm-up and its place in the pool.
        ASSERT_TRUE(db.StopBackground(std::chrono::seconds(30)));
        EXPECT_EQ(setup.QueryScalar("select count(*) from warm_log"), std::to_string(db.Stats().opened));
    }
}

TEST_F(OdbcDbTest, ARenewedConnectionRunsItsWarmUpInATransactionThatKeepsNothing) {
    OdbcDb setup(Options());
    setup.Exec("create table t (id integer)");
    DbOptions o = Options(/*max_open=*/2, /*max_idle=*/2);
    o.conn_max_lifetime = std::chrono::seconds(1);
    std::atomic<int> warmed{0};
    std::atomic<bool> fail{false};
    o.warm_renewed = [&](Session& tx) {
        const int64_t kept = std::stoll(tx.QueryScalar("select count(*) from t").value_or("-1"));
        tx.Exec("insert into t values (1)");
        EXPECT_EQ(tx.QueryScalar("select count(*) from t"), std::to_string(kept + 1))
            << "the warm-up does not see its own work";
        ++warmed;
        if (fail) tx.Exec("select * from no_such_table");
    };
    OdbcDb db(o);
    // Neither the first connection nor one a request opens warms so: only a renewal does, off the
    // request path.
    {
        auto held = db.Begin();
        EXPECT_EQ(db.QueryScalar("select count(*) from t"), "0");
        held->Rollback();
    }
    EXPECT_EQ(warmed.load(), 0);
    EXPECT_TRUE(Eventually([&] { return warmed.load() >= 2; })) << "the renewals did not warm";
    EXPECT_EQ(setup.QueryScalar("select count(*) from t"), "0") << "a warm-up kept its work";
    // A renewed connection is back in autocommit: what a request writes stays.
    db.Exec("insert into t values (2)");
    EXPECT_EQ(setup.QueryScalar("select count(*) from t"), "1");

    // A warm-up that fails leaves its connection serving, and the next renewals go on.
    fail = true;
    const int failed_from = warmed.load();
    EXPECT_TRUE(Eventually([&] { return warmed.load() >= failed_from + 2; }));
    db.Exec("insert into t values (3)");
    EXPECT_EQ(setup.QueryScalar("select count(*) from t"), "2");
}

TEST_F(OdbcDbTest, ARequestWaitsABitForABusyConnectionBeforeItOpensOne) {
    // Given back within the wait (one far longer than the test): the waiting request takes it,
    // and nothing new opens.
    {
        DbOptions o = Options(/*max_open=*/3, /*max_idle=*/3);
        o.busy_wait = std::chrono::seconds(60);
        OdbcDb db(o);
        db.Exec("create table t (id integer)");
        auto held = db.Begin();
        auto request =
            std::async(std::launch::async, [&] { return db.QueryScalar("select count(*) from t"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(request.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        held->Rollback();
        ASSERT_EQ(request.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(request.get(), "0");
        EXPECT_EQ(db.Stats().opened, 1);
    }
    // Still busy when the wait is over: the request opens its own, without waiting for the
    // pool's time-out.
    DbOptions o = Options(/*max_open=*/3, /*max_idle=*/3);
    o.busy_wait = std::chrono::milliseconds(400);
    OdbcDb db(o);
    auto held = db.Begin();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(db.QueryScalar("select count(*) from t"), "0");
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    EXPECT_LT(waited, o.acquire_timeout);
    EXPECT_EQ(db.Stats().opened, 2);
    held->Rollback();
}

TEST_F(OdbcDbTest, StoppingTheBackgroundEndsTheRenewals) {
    DbOptions o = Options(/*max_open=*/2, /*max_idle=*/2);
    o.conn_max_lifetime = std::chrono::seconds(1);
    std::atomic<int> warmed{0};
    o.warm_renewed = [&](Session&) { ++warmed; };
    OdbcDb db(o);
    EXPECT_TRUE(Eventually([&] { return warmed.load() >= 1; }));
    EXPECT_TRUE(db.StopBackground(std::chrono::seconds(5)));
    const int64_t opened = db.Stats().opened;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(db.Stats().opened, opened) << "a connection was renewed after the stop";
    // The pool still serves, past the lifetime.
    EXPECT_EQ(db.QueryScalar("select 1"), "1");
}

TEST_F(OdbcDbTest, OpensRunSideBySideWithinTheLimit) {
    OdbcDb setup(Options());
    setup.Exec("create table warm_log (n integer)");
    DbOptions o = Options(/*max_open=*/3, /*max_idle=*/3);
    // Longer than the test: an open that waited for another's warm-up would stay unseen.
    o.connection_string = "Driver=SQLite3;Database=" + dir_.path() + "/test.db;Timeout=30000";
    o.session_settings = {"select 'opening'"};
    o.warm_up = {Statement{"insert into warm_log values (1)", {}, {}, 0}};
    o.log_level = SqlLogLevel::kInfo;
    std::atomic<int> opening{0};
    o.sql_log = [&](std::string_view line) {
        if (line.find("'opening'") != std::string_view::npos) ++opening;
    };
    OdbcDb db(o);
    auto held = db.Begin();
    std::vector<std::future<std::optional<std::string>>> requests;
    {
        WriteLock lock(setup, "insert into warm_log values (0)");
        for (int i = 0; i < 3; ++i)
            requests.push_back(std::async(std::launch::async,
                                          [&] { return db.QueryScalar("select count(*) from warm_log"); }));
        // Two open at once and stop in their warm-ups; the third request waits for them, as the
        // two opening and the one held make the limit.
        EXPECT_TRUE(Eventually([&] { return opening.load() == 3; })) << opening.load() - 1 << " opening";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(opening.load(), 3) << "more connections than max_open_conns";
        lock.tx->Rollback();
    }
    for (auto& r : requests) {
        ASSERT_EQ(r.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_NO_THROW(r.get());
    }
    held->Rollback();
    EXPECT_EQ(db.Stats().opened, 3);
    EXPECT_EQ(setup.QueryScalar("select count(*) from warm_log"), "3");
}

TEST_F(OdbcDbTest, AFailedWarmUpLeavesItsConnectionServingCold) {
    OdbcDb setup(Options());
    setup.Exec("create table warm_log (n integer)");
    DbOptions o = Options(/*max_open=*/2, /*max_idle=*/2);
    o.warm_up = {Statement{"insert into warm_log values (1)", {}, {}, 0}};
    o.acquire_timeout = std::chrono::seconds(30);
    OdbcDb db(o);
    auto held = db.Begin();
    std::future<std::optional<std::string>> opener, waiter;
    {
        // The table goes while the second connection's warm-up waits to write to it.
        WriteLock lock(setup, "drop table warm_log");
        opener = std::async(std::launch::async, [&] { return db.QueryScalar("select 1"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // At the limit (one held, one opening): this one waits for either.
        waiter = std::async(std::launch::async, [&] { return db.QueryScalar("select 2"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.tx->Commit();
    }
    for (auto* request : {&opener, &waiter}) {
        ASSERT_EQ(request->wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "a request waited for the pool's time-out";
    }
    EXPECT_EQ(opener.get(), "1") << "the connection whose warm-up failed did not serve";
    EXPECT_EQ(waiter.get(), "2");
    EXPECT_EQ(db.Stats().open, 2);
    EXPECT_EQ(db.Stats().opened, 2);
    held->Rollback();
    EXPECT_EQ(db.QueryScalar("select 3"), "3");
}

TEST_F(OdbcDbTest, ABrokenIdleConnectionIsReplacedAndTheStatementRuns) {
    OdbcDb db(Options());
    db.Exec("create table t (id integer)");
    db.BreakConnectionsForTest();
    EXPECT_EQ(db.Exec("insert into t values (1)"), 1);
    EXPECT_EQ(db.QueryScalar("select count(*) from t"), "1");
    EXPECT_EQ(db.Stats().open, 1);
}

TEST_F(OdbcDbTest, AConnectionDroppedInATransactionFailsClearlyAndLeavesThePoolHealthy) {
    OdbcDb db(Options(/*max_open=*/1, /*max_idle=*/1));
    db.Exec("create table t (id integer)");
    {
        auto tx = db.Begin();
        tx->Exec("insert into t values (1)");
        db.BreakConnectionsForTest();
        try {
            tx->Exec("insert into t values (2)");
            FAIL() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.IsConnectionFailure()) << e.sqlstate();
        }
    }
    // The only connection was replaced: the pool serves again and nothing of the transaction stayed.
    EXPECT_EQ(db.QueryScalar("select count(*) from t"), "0");
    EXPECT_EQ(db.Stats().open, 1);
}

TEST_F(OdbcDbTest, RunsTheSessionSettingsOnEveryNewConnection) {
    OdbcDb setup(Options());
    setup.Exec("create table opened (n integer)");
    DbOptions o = Options(/*max_open=*/3, /*max_idle=*/3);
    o.session_settings = {"insert into opened values (1)"};
    OdbcDb db(o);
    auto a = db.Begin();
    auto b = db.Begin();
    a->Rollback();
    b->Rollback();
    EXPECT_EQ(db.QueryScalar("select count(*) from opened"), "2");
}

TEST_F(OdbcDbTest, AnUnreachableDatabaseIsAClearError) {
    DbOptions o = Options();
    o.connection_string = "Driver=NoSuchDriver;Server=127.0.0.1;PWD=topsecret";
    o.password = "topsecret";
    try {
        OdbcDb db(o);
        FAIL() << "opened";
    } catch (const DbError& e) {
        EXPECT_STRNE(e.what(), "");
        EXPECT_THAT(e.what(), Not(HasSubstr("topsecret")));
        EXPECT_THAT(e.detail(), Not(HasSubstr("topsecret")));
    }
}

TEST_F(OdbcDbTest, SqlLogFollowsItsLevelAndNeverShowsThePassword) {
    struct Case {
        SqlLogLevel level;
        size_t lines_for_ok_statement;
        size_t lines_for_failure;
    };
    for (const Case c : {Case{SqlLogLevel::kSilent, 0, 0}, Case{SqlLogLevel::kError, 0, 1},
                         Case{SqlLogLevel::kWarn, 0, 1}, Case{SqlLogLevel::kInfo, 1, 1}}) {
        std::vector<std::string> lines;
        std::mutex mu;
        DbOptions o = Options();
        o.log_level = c.level;
        o.password = "pw_table_secret";
        o.sql_log = [&](std::string_view line) {
            std::lock_guard lock(mu);
            lines.emplace_back(line);
        };
        OdbcDb db(o);
        lines.clear();
        db.Query("select ? as a", "bound value");
        EXPECT_EQ(lines.size(), c.lines_for_ok_statement);
        for (const auto& l : lines)
            EXPECT_THAT(l, Not(HasSubstr("bound value")));
        lines.clear();
        try {
            db.Query("select * from pw_table_secret");
        } catch (const DbError& e) {
            EXPECT_THAT(e.what(), Not(HasSubstr("pw_table_secret")));
        }
        EXPECT_EQ(lines.size(), c.lines_for_failure);
        for (const auto& l : lines)
            EXPECT_THAT(l, Not(HasSubstr("pw_table_secret")));
    }
}

// A slow statement is logged by its start only: the installer's procedure bodies are slow to
// create, and whole bodies filled the console of -initdb.
TEST_F(OdbcDbTest, ASlowStatementIsLoggedByItsStart) {
    std::vector<std::string> lines;
    DbOptions o = Options();
    o.log_level = SqlLogLevel::kWarn;
    o.slow_threshold = std::chrono::milliseconds(0);
    o.sql_log = [&](std::string_view line) { lines.emplace_back(line); };
    OdbcDb db(o);
    lines.clear();
    db.Query("select 1 as a /* " + std::string(5000, 'x') + " */");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("slow sql"));
    EXPECT_THAT(lines[0], HasSubstr("select 1 as a /* xxx"));
    EXPECT_LT(lines[0].size(), 400u);
}

TEST_F(OdbcDbTest, ManyThreadsShareTheHandle) {
    OdbcDb db(Options(/*max_open=*/3, /*max_idle=*/3));
    db.Exec("create table t (id integer)");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                try {
                    db.Exec("insert into t values (?)", t * 100 + i);
                } catch (const DbError&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(db.QueryScalar("select count(*) from t"), "120");
    EXPECT_LE(db.Stats().open, 3);
}

}  // namespace
}  // namespace common::dbutil

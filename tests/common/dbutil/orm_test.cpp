/*
 * Drives the opening of the shared database handle through hooks that supply the config and take
 * the place of the connect step, so no server is needed. A test fills the config, sets its own
 * open hook where it has one, installs the hooks and only then calls OpenOrmDBBase. The remaining
 * tests check how config values become pool options, which words select a log level, and the
 * ranking of procedure calls, whose counts are shared by the whole process.
 */
#include "common/dbutil/orm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/config/config.h"
#include "support/fake_db.h"

namespace common::dbutil {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class OpenOrmDBBaseTest : public ::testing::Test {
protected:
    // The installed lambdas refer to this fixture and to locals of the test, so they are replaced
    // by empty hooks before those objects go away.
    void TearDown() override { SetDbOpenHooksForTest({}); }

    // Only prepares hooks_. Nothing takes effect until the test hands hooks_ to
    // SetDbOpenHooksForTest, which leaves room to set an open hook in between.
    void UseConfig(std::string source) {
        config_.database.source = std::move(source);
        hooks_.read_config = [this]() -> const config::Config& { return config_; };
    }

    config::Config config_;
    DbOpenHooks hooks_;
};

TEST_F(OpenOrmDBBaseTest, AnEmptySourceIsRefusedOnEveryCall) {
    UseConfig("");
    std::atomic<int> opens{0};
    hooks_.open = [&](const DbOptions&) -> std::unique_ptr<Db> {
        ++opens;
        return std::make_unique<testsupport::FakeDb>();
    };
    SetDbOpenHooksForTest(hooks_);
    // The second round shows that a refusal is not remembered as a success: it must give the same
    // message again, and neither round may reach the open hook.
    for (int i = 0; i < 2; ++i) {
        try {
            OpenOrmDBBase();
            FAIL() << "opened";
        } catch (const zucommon::util::Error& e) {
            EXPECT_STREQ(e.what(), "没有配置数据库连接");
        }
    }
    EXPECT_EQ(opens.load(), 0);
}

TEST_F(OpenOrmDBBaseTest, RacingCallersGetOneHandleAndOnlyOnePoolIsMade) {
    UseConfig("server=erp;user id=sa;password=pw;database=morvay");
    std::atomic<int> opens{0};
    hooks_.open = [&](const DbOptions&) -> std::unique_ptr<Db> {
        ++opens;
        // Keeps the first open unfinished long enough for the other threads to arrive while there
        // is still no handle. With an instant open they could all find it ready, and the race
        // would not be exercised.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::make_unique<testsupport::FakeDb>();
    };
    SetDbOpenHooksForTest(hooks_);
    // Sized before the threads start, so each one writes its own element without a lock; the
    // elements are read only after every join.
    std::vector<Db*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &OpenOrmDBBase(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(opens.load(), 1);
    for (Db* db : seen)
        EXPECT_EQ(db, seen[0]);
}

TEST_F(OpenOrmDBBaseTest, AFailedOpenSaysSoAndTheNextCallTriesAgain) {
    UseConfig("server=erp;user id=sa;password=hunter22;database=morvay");
    int opens = 0;
    hooks_.open = [&](const DbOptions& o) -> std::unique_ptr<Db> {
        ++opens;
        EXPECT_EQ(o.password, "hunter22");
        // Attempt 1 throws and attempt 2 returns a database, so a failure must not be kept as the
        // final outcome. The caller sees only the general text, not the driver's message.
        if (opens == 1) throw DbError("Unable to connect to data source", "08001", 20009, "login failed");
        return std::make_unique<testsupport::FakeDb>();
    };
    SetDbOpenHooksForTest(hooks_);
    try {
        OpenOrmDBBase();
        FAIL() << "opened";
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "数据库访问失败");
    }
    EXPECT_NO_THROW(OpenOrmDBBase());
    EXPECT_EQ(opens, 2);
}

TEST_F(OpenOrmDBBaseTest, AMalformedSourceIsAnOpenFailureThatNeverShowsThePassword) {
    // The server name is empty. The caller must get the same text as for a failed connect, and the
    // detail is searched as well because it could quote the source.
    UseConfig("server=;password=hunter22");
    SetDbOpenHooksForTest(hooks_);
    try {
        OpenOrmDBBase();
        FAIL() << "opened";
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "数据库访问失败");
        EXPECT_THAT(e.detail(), Not(HasSubstr("hunter22")));
    }
}

TEST(DbOptionsFromConfigTest, AppliesPoolDefaultsAndTheDialect) {
    struct Case {
        int64_t idle, open, lifetime;
        int want_idle, want_open, want_lifetime;
    };
    // Zero and negative settings both give the defaults 10, 50 and 60, while 3, 7 and 30 pass
    // through unchanged.
    for (const Case c : {Case{0, 0, 0, 10, 50, 60}, Case{-1, -5, -3, 10, 50, 60}, Case{3, 7, 30, 3, 7, 30}}) {
        config::Database d;
        d.source = "server=erp;database=x";
        d.max_idle_conns = c.idle;
        d.max_open_conns = c.open;
        d.conn_max_lifetime = c.lifetime;
        const DbOptions o = DbOptionsFromConfig(d);
        EXPECT_EQ(o.max_idle_conns, c.want_idle);
        EXPECT_EQ(o.max_open_conns, c.want_open);
        EXPECT_EQ(o.conn_max_lifetime.count(), c.want_lifetime);
        EXPECT_FALSE(o.sqlserver2008);
        EXPECT_EQ(o.session_settings, SqlServerSessionSettings());
    }
    config::Database d;
    // The key sets the dialect flag and is then taken out of the connection string.
    d.source = "server=erp;database=x;sqlserver2008=true";
    const DbOptions o = DbOptionsFromConfig(d);
    EXPECT_TRUE(o.sqlserver2008);
    EXPECT_THAT(o.connection_string, Not(HasSubstr("sqlserver2008")));
}

TEST(ParseSqlLogLevelTest, OnlyTheExactLowerCaseWordsSelectALevel) {
    EXPECT_EQ(ParseSqlLogLevel("info"), SqlLogLevel::kInfo);
    EXPECT_EQ(ParseSqlLogLevel("warn"), SqlLogLevel::kWarn);
    EXPECT_EQ(ParseSqlLogLevel("error"), SqlLogLevel::kError);
    // Matching neither trims nor folds case, so a near miss such as "info " turns logging silent
    // instead of raising an error.
    for (const char* silent : {"", "INFO", " info", "info ", "debug", "Warn"}) {
        EXPECT_EQ(ParseSqlLogLevel(silent), SqlLogLevel::kSilent) << silent;
    }
}

TEST(BusiestProceduresTest, CountsSafeNamesOnlyAndGivesTheBusiestFirst) {
    // Counts accumulate for the process; the names here are this test's own.
    for (int i = 0; i < 3; ++i)
        NoteProcedureCall("busiest_test_c");
    for (int i = 0; i < 5; ++i)
        NoteProcedureCall("busiest_test_a");
    NoteProcedureCall("busiest_test_b");
    // Each of these is noted 10 times, more than the 5 calls of the busiest good name, so any that
    // was counted would push its way to the front of the list.
    for (const char* unsafe : {"", "busiest_test_x; drop table t", "busiest test", "1busiest"})
        for (int i = 0; i < 10; ++i)
            NoteProcedureCall(unsafe);
    // The counts are 5 for a, 3 for c and 1 for b. Neither the order of first calls (c, a, b) nor
    // the alphabet gives the expected order.
    const auto busiest = BusiestProcedures(3);
    ASSERT_EQ(busiest.size(), 3u);
    EXPECT_THAT(busiest, ::testing::ElementsAre("busiest_test_a", "busiest_test_c", "busiest_test_b"));
    EXPECT_EQ(BusiestProcedures(1), std::vector<std::string>{"busiest_test_a"});
}

}  // namespace
}  // namespace common::dbutil

/*
 * Checks the Redis key helpers without a server, then drives RedisPool and RedisConn through real
 * commands against servers the tests start. What the pool did is judged from the server's side:
 * client ids, command counts and connection counts. The RedisPoolTest cases share one server and
 * age idle connections with a hand-moved clock. The password and outage cases start servers of
 * their own, since they restart, pause or lock them.
 */
#include "common/dbutil/redis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/redis_server.h"

namespace common::dbutil {
namespace {

using std::chrono::seconds;
using testsupport::RedisServer;

// The kind is lowered but the id keeps its case, so "abc" and "AbC" stay two keys. The long form
// puts one more part, "vantoqsrv", between appid and kind.
TEST(BaseRedisKey, PutsTheAppidFirstAndLowersTheKind) {
    RedisSettings s;
    s.appid = "shop01";
    EXPECT_EQ(BaseRedisKey(s, "VantoqSession", "abc"), "shop01:vantoqsession:abc");
    EXPECT_EQ(BaseRedisKey(s, "VantoqSession", "AbC"), "shop01:vantoqsession:AbC");
    s.use_long_key = true;
    EXPECT_EQ(BaseRedisKey(s, "VantoqSession", "abc"), "shop01:vantoqsrv:vantoqsession:abc");
}

// The backslash has to be escaped as well as the wildcards, or it would act as an escape for the
// character after it. Text without pattern characters comes back unchanged.
TEST(EscapeRedisPattern, EscapesEveryPatternCharacter) {
    EXPECT_EQ(EscapeRedisPattern(R"(a*b?c[d]e\f)"), R"(a\*b\?c\[d\]e\\f)");
    EXPECT_EQ(EscapeRedisPattern("0123abcdef"), "0123abcdef");
}

TEST(RedisPool, RefusesAnEmptyServer) {
    try {
        // Empty settings fail in the constructor, before a command is sent; a server that is
        // merely unreachable shows up later, at the first command.
        RedisPool pool(RedisSettings{});
        FAIL() << "no error";
    } catch (const zucommon::util::Error& e) {
        EXPECT_STREQ(e.what(), "invalid redis server");
    }
}

// Redis does not hand out a client id twice during one run of the server, so equal ids mean the
// same connection and different ids mean a new one.
long long ClientId(RedisConn& conn) {
    return conn.Command({"CLIENT", "ID"}).integer;
}

// The calls of one command since the server started, from INFO commandstats.
long long Calls(const RedisServer& redis, const std::string& command) {
    const std::string info = redis.Command({"INFO", "commandstats"}).str;
    const std::string tag = "cmdstat_" + command + ":calls=";
    const auto at = info.find(tag);
    // A command that has not run has no line in commandstats, hence 0 when the tag is missing. The
    // number ends at the comma, where stoll stops: "cmdstat_ping:calls=3,usec=..." gives 3.
    return at == std::string::npos ? 0 : std::stoll(info.substr(at + tag.size()));
}

// Connections the server holds, without the one that asks.
long long ConnectedClients(const RedisServer& redis) {
    const std::string info = redis.Command({"INFO", "clients"}).str;
    const std::string tag = "connected_clients:";
    return std::stoll(info.substr(info.find(tag) + tag.size())) - 1;
}

// The server notices closed sockets a little after the client closes them, so the count is polled:
// up to 100 times with 10 ms between, about a second. The last count is returned even when it
// differs from the wanted one, so that the caller's EXPECT_EQ prints it.
long long WaitForClients(const RedisServer& redis, long long want) {
    long long n = ConnectedClients(redis);
    for (int i = 0; i < 100 && n != want; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = ConnectedClients(redis);
    }
    return n;
}

// The pool made here reads its time from now_ through the captured this, so adding seconds to now_
// ages idle connections without sleeping. A pool must therefore not outlive its fixture.
class RedisPoolTest : public ::testing::Test {
protected:
    RedisPool MakePool(RedisSettings s) {
        return RedisPool(std::move(s), [this] { return now_; });
    }

    // One server serves the whole suite, so keys and counters carry over from test to test. Tests
    // use keys of their own and compare counters with a value read beforehand; a new test that
    // leaves "k" set, for instance, would break the MULTI test, which expects it to be absent.
    static inline RedisServer* redis_ = nullptr;
    static void SetUpTestSuite() { redis_ = new RedisServer(); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }

    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

TEST_F(RedisPoolTest, KeepsThreeIdleConnectionsAndClosesTheFourth) {
    auto pool = MakePool(redis_->Settings());
    {
        // All four are held at once, so none can be a reuse of another. When the block ends they
        // all go back, and the pool has room for three.
        RedisConn a = pool.Get(), b = pool.Get(), c = pool.Get(), d = pool.Get();
        for (auto* conn : {&a, &b, &c, &d})
            conn->Command({"PING"});
        EXPECT_EQ(WaitForClients(*redis_, 4), 4);
    }
    EXPECT_EQ(pool.IdleCount(), 3u);
    EXPECT_EQ(WaitForClients(*redis_, 3), 3);
}

// Connections the server has accepted since it started.
long long ConnectionsReceived(const RedisServer& redis) {
    const std::string info = redis.Command({"INFO", "stats"}).str;
    const std::string key = "total_connections_received:";
    return std::stoll(info.substr(info.find(key) + key.size()));
}

// Each thread sends 10000 / 16 = 625 requests, and the temporary from Get() goes back to the pool
// at the end of each statement. With max_idle equal to the thread count a returned connection
// finds room; a smaller limit could close some and force new ones to be opened.
TEST_F(RedisPoolTest, ReusesConnectionsUnderLoadWithOneIdlePerThread) {
    constexpr int kThreads = 16;
    constexpr int kRequests = 10000;
    auto settings = redis_->Settings();
    settings.max_idle = kThreads;
    auto pool = MakePool(settings);
    const long long before = ConnectionsReceived(*redis_);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool] {
            for (int i = 0; i < kRequests / kThreads; ++i)
                pool.Get().Command({"PING"});
        });
    }
    for (auto& t : threads)
        t.join();
    // At most one connection per thread over 10k requests (the helper's own
    // INFO connection counts once).
    EXPECT_LE(ConnectionsReceived(*redis_) - before, kThreads + 1);
    EXPECT_LE(pool.IdleCount(), static_cast<size_t>(kThreads));
}

TEST_F(RedisPoolTest, TestsIdleConnectionsWithPingAfterSixtySecondsAndDropsThemAfter240) {
    auto pool = MakePool(redis_->Settings());
    long long id = 0;
    {
        auto conn = pool.Get();
        id = ClientId(conn);
    }
    // The connection goes back when the lambda returns, so its idle time restarts at the advanced
    // now_. The three steps are thus idle spells of 59, 61 and 241 seconds, not a running total.
    // ClientId sends CLIENT, which leaves the ping count alone.
    const auto reuse_after = [&](seconds idle) {
        now_ += idle;
        auto conn = pool.Get();
        const long long got = ClientId(conn);
        return got;
    };

    long long pings = Calls(*redis_, "ping");
    EXPECT_EQ(reuse_after(seconds(59)), id);
    EXPECT_EQ(Calls(*redis_, "ping"), pings) << "handed out without PING";

    EXPECT_EQ(reuse_after(seconds(61)), id);
    EXPECT_EQ(Calls(*redis_, "ping"), pings + 1) << "tested with PING first";

    EXPECT_NE(reuse_after(seconds(241)), id) << "closed after 240 s idle";
}

TEST_F(RedisPoolTest, ReplacesAnIdleConnectionThatFailsItsPing) {
    auto pool = MakePool(redis_->Settings());
    long long id = 0;
    {
        auto conn = pool.Get();
        id = ClientId(conn);
    }
    redis_->Command({"CLIENT", "KILL", "ID", std::to_string(id)});
    // Past 60 seconds Get() tests the connection with PING first. That PING meets the killed
    // connection, and the caller gets a fresh one instead of an error.
    now_ += seconds(61);
    auto conn = pool.Get();
    EXPECT_NE(ClientId(conn), id);
}

// A connection returned with a transaction open would answer the next user's commands with QUEUED.
// The new id shows it was dropped, and the nil shows that the queued SET did not run.
TEST_F(RedisPoolTest, DoesNotReuseAConnectionLeftInsideMulti) {
    auto pool = MakePool(redis_->Settings());
    long long id = 0;
    {
        auto conn = pool.Get();
        id = ClientId(conn);
        conn.Command({"MULTI"});
        conn.Command({"SET", "k", "v"});
    }
    auto conn = pool.Get();
    EXPECT_NE(ClientId(conn), id);
    EXPECT_TRUE(conn.Command({"GET", "k"}).IsNil());
}

// A refused command is an answer like any other: the stream is still in step, so the same
// connection serves the next GET. HGET on a string key is an easy way to get such a refusal.
TEST_F(RedisPoolTest, ReturnsErrorRepliesAsReplyErrorsAndKeepsTheConnection) {
    auto pool = MakePool(redis_->Settings());
    auto conn = pool.Get();
    conn.Command({"SET", "text", "x"});
    try {
        conn.Command({"HGET", "text", "f"});
        FAIL() << "no error";
    } catch (const RedisError& e) {
        EXPECT_EQ(e.kind(), RedisError::Kind::kReply);
        EXPECT_TRUE(std::string(e.what()).starts_with("WRONGTYPE")) << e.what();
    }
    EXPECT_EQ(conn.Command({"GET", "text"}).str, "x");
}

TEST(RedisPoolAuth, SendsAuthOnlyWithAPassword) {
    RedisServer open_server;
    {
        RedisPool pool(open_server.Settings());
        pool.Get().Command({"PING"});
    }
    EXPECT_EQ(Calls(open_server, "auth"), 0);

    RedisServer locked("s3cret");
    RedisPool good(locked.Settings());
    EXPECT_EQ(good.Get().Command({"SET", "a", "1"}).str, "OK");

    auto wrong_settings = locked.Settings();
    wrong_settings.password = "wrong";
    RedisPool wrong(wrong_settings);
    RedisConn conn = wrong.Get();  // the refusal shows at the first command
    // The second round shows that the refusal sticks: a later command fails the same way and does
    // not run unauthenticated. It counts as a connection error, not a reply error, because AUTH
    // was refused and not the GET.
    for (int i = 0; i < 2; ++i) {
        try {
            conn.Command({"GET", "a"});
            FAIL() << "no error";
        } catch (const RedisError& e) {
            EXPECT_EQ(e.kind(), RedisError::Kind::kConnection);
            EXPECT_TRUE(std::string(e.what()).starts_with("WRONGPASS")) << e.what();
            // The search is case-sensitive, so the WRONGPASS at the start of the text does not
            // match; only the password itself would.
            EXPECT_EQ(std::string(e.what()).find("wrong"), std::string::npos) << "no password in the text";
        }
    }
}

// Returns "no error" when the command succeeds, so a caller comparing texts fails with a readable
// difference.
std::string ConnectionErrorOf(RedisConn& conn) {
    try {
        conn.Command({"GET", "k"});
    } catch (const RedisError& e) {
        EXPECT_EQ(e.kind(), RedisError::Kind::kConnection);
        return e.what();
    }
    return "no error";
}

TEST_F(RedisPoolTest, APipelineAnswersInOrderAndARefusedCommandFailsOnlyAfterAllAreRead) {
    auto pool = MakePool(redis_->Settings());
    auto conn = pool.Get();
    const auto replies = conn.Pipeline({{"SET", "p1", "a"}, {"INCR", "p2"}, {"GET", "p1"}, {"GET", "none"}});
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0].str, "OK");
    EXPECT_EQ(replies[1].integer, 1);
    EXPECT_EQ(replies[2].str, "a");
    EXPECT_TRUE(replies[3].IsNil());
    try {
        // The refused HGET comes first on purpose: p2 was 1 after the first pipeline, and reading
        // "2" below proves that the INCR behind it ran.
        conn.Pipeline({{"HGET", "p1", "f"}, {"INCR", "p2"}});
        FAIL() << "no error";
    } catch (const RedisError& e) {
        EXPECT_EQ(e.kind(), RedisError::Kind::kReply);
        EXPECT_TRUE(std::string(e.what()).starts_with("WRONGTYPE")) << e.what();
    }
    // The command after the refused one ran, and no reply is left over for the next.
    EXPECT_EQ(conn.Command({"GET", "p2"}).str, "2");
}

TEST(RedisPoolOutage, FailsClearlyWhileRedisIsDownAndReconnectsWhenItIsBack) {
    RedisServer redis;
    RedisPool pool(redis.Settings());
    pool.Get().Command({"SET", "k", "before"});
    ASSERT_EQ(pool.IdleCount(), 1u);

    redis.Stop();
    {
        RedisConn conn = pool.Get();  // no error yet: it shows at the first command
        // The pooled connection died with the server, yet the text is that of a failed connect:
        // the client dialled again before giving up.
        EXPECT_EQ(ConnectionErrorOf(conn), "redis: connect: Connection refused");
        EXPECT_EQ(ConnectionErrorOf(conn), "redis: connect: Connection refused") << "every command fails";
    }
    // A connection that failed is not put back among the idle ones.
    EXPECT_EQ(pool.IdleCount(), 0u);

    redis.Start();
    EXPECT_TRUE(pool.Get().Command({"GET", "k"}).IsNil()) << "a fresh server, reached again";

    // An idle connection that the restart cut is replaced without an error.
    pool.Get().Command({"SET", "k", "v"});
    redis.Stop();
    redis.Start();
    EXPECT_TRUE(pool.Get().Command({"GET", "k"}).IsNil());
    pool.Get().Command({"SET", "k", "v"});
    redis.Stop();
    redis.Start();
    // The pipeline also meets a connection cut by the restart. Both commands run on the new one,
    // so the second reply is the value that the first has just set.
    EXPECT_EQ(pool.Get().Pipeline({{"SET", "k", "w"}, {"GET", "k"}})[1].str, "w");

    redis.Stop();
    try {
        pool.Get().Pipeline({{"GET", "k"}});
        FAIL() << "no error";
    } catch (const RedisError& e) {
        EXPECT_EQ(e.kind(), RedisError::Kind::kConnection);
    }
    redis.Start();
}

TEST(RedisPoolOutage, TimesOutOnAStuckServerAndRecovers) {
    RedisServer redis;
    auto settings = redis.Settings();
    // Short enough to keep the test quick: two commands that time out take about 0.6 s, well under
    // the 5 s bound checked below.
    settings.command_timeout = std::chrono::milliseconds(300);
    RedisPool pool(settings);
    pool.Get().Command({"PING"});

    redis.Pause();
    const auto start = std::chrono::steady_clock::now();
    {
        RedisConn conn = pool.Get();
        EXPECT_EQ(ConnectionErrorOf(conn), "redis: i/o timeout");
    }
    {
        RedisConn conn = pool.Get();
        EXPECT_EQ(ConnectionErrorOf(conn), "redis: i/o timeout") << "a new connection times out too";
    }
    // Bounded by the time-outs, far from hanging.
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));

    redis.Resume();
    // PONG, and not a late answer to one of the GETs that timed out, shows that those connections
    // were not reused.
    EXPECT_EQ(pool.Get().Command({"PING"}).str, "PONG");
}

}  // namespace
}  // namespace common::dbutil

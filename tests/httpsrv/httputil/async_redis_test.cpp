#include "httpsrv/httputil/async_redis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "support/redis_server.h"

namespace httpsrv::httputil {
namespace {

using common::dbutil::RedisReply;
using testsupport::RedisServer;

// What one batch came to: its replies as text ("1", "v", "nil", "ERR ...") or its error.
struct Outcome {
    bool called = false;
    std::vector<std::string> replies;
    std::string error;
};

std::string Text(const RedisReply& r) {
    switch (r.type) {
        case RedisReply::Type::kNil:
            return "nil";
        case RedisReply::Type::kInteger:
            return std::to_string(r.integer);
        default:
            return r.str;
    }
}

AsyncRedisDone Into(Outcome& out) {
    return [&out](AsyncRedisResult&& result) {
        EXPECT_FALSE(out.called) << "a batch answered twice";
        out.called = true;
        if (result.error) {
            try {
                std::rethrow_exception(result.error);
            } catch (const std::exception& e) {
                out.error = e.what();
            }
            return;
        }
        for (const auto& r : result.replies)
            out.replies.push_back(Text(r));
    };
}

long long ConnectedClients(const RedisServer& redis) {
    const std::string info = redis.Command({"INFO", "clients"}).str;
    const std::string tag = "connected_clients:";
    return std::stoll(info.substr(info.find(tag) + tag.size())) - 1;  // without the one asking
}

class AsyncRedisTest : public ::testing::Test {
protected:
    // Runs the loop until `done` holds (or 10 s pass), as a network thread would.
    void RunUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            loop_.restart();
            loop_.run_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(done()) << "no answer";
    }
    AsyncRedis& Conn() { return AsyncRedis::Of(loop_, redis_.Settings()); }

    RedisServer redis_;
    boost::asio::io_context loop_{1};
};

// Requests that wait on Redis at the same time park on one connection; each gets its own
// replies in order, none before Send returns, and a refused command is an error reply in
// its place while the batch around it is answered.
TEST_F(AsyncRedisTest, ManyParkedBatchesShareOneConnectionAndGetTheirOwnReplies) {
    constexpr int kBatches = 500;
    std::vector<Outcome> outs(kBatches);
    for (int i = 0; i < kBatches; ++i) {
        const std::string key = "k" + std::to_string(i);
        Conn().Send({{"SET", key, std::to_string(i)}, {"GET", key}, {"INCR", "count"}}, Into(outs[i]));
        ASSERT_FALSE(outs[i].called) << "answered from inside Send";
    }
    EXPECT_EQ(Conn().Waiting(), static_cast<std::size_t>(kBatches));
    RunUntil([&] { return outs.back().called; });
    for (int i = 0; i < kBatches; ++i) {
        ASSERT_EQ(outs[i].replies, (std::vector<std::string>{"OK", std::to_string(i), std::to_string(i + 1)}))
            << i << " " << outs[i].error;
    }
    EXPECT_EQ(ConnectedClients(redis_), 1);
    EXPECT_EQ(Conn().Waiting(), 0u);

    Outcome mixed;
    Conn().Send({{"GET", "k1"}, {"NOSUCHCOMMAND"}, {"GET", "missing"}}, Into(mixed));
    RunUntil([&] { return mixed.called; });
    ASSERT_EQ(mixed.replies.size(), 3u) << mixed.error;
    EXPECT_EQ(mixed.replies[0], "1");
    EXPECT_TRUE(mixed.replies[1].starts_with("ERR")) << mixed.replies[1];
    EXPECT_EQ(mixed.replies[2], "nil");
}

// While Redis is away every batch fails at once with the pooled client's text, and the
// next batch after it is back connects again.
TEST_F(AsyncRedisTest, RedisDownFailsTheWaitingBatchesAndTheNextOneReconnects) {
    Outcome first;
    Conn().Send({{"SET", "a", "1"}}, Into(first));
    RunUntil([&] { return first.called; });
    ASSERT_EQ(first.replies, std::vector<std::string>{"OK"});

    redis_.Stop();
    std::vector<Outcome> down(20);
    for (auto& out : down)
        Conn().Send({{"GET", "a"}}, Into(out));
    RunUntil([&] { return down.back().called; });
    for (const auto& out : down) {
        EXPECT_TRUE(out.error == "redis: connect: Connection refused" ||
                    out.error == "redis: Server closed the connection")
            << out.error;
        EXPECT_TRUE(out.replies.empty());
    }
    Outcome still_down;
    Conn().Send({{"GET", "a"}}, Into(still_down));
    RunUntil([&] { return still_down.called; });
    EXPECT_EQ(still_down.error, "redis: connect: Connection refused");
    EXPECT_FALSE(Conn().Connected());

    redis_.Start();  // empty again
    Outcome back;
    Conn().Send({{"GET", "a"}, {"SET", "a", "2"}}, Into(back));
    RunUntil([&] { return back.called; });
    EXPECT_EQ(back.replies, (std::vector<std::string>{"nil", "OK"})) << back.error;
    EXPECT_TRUE(Conn().Connected());
}

// A server that stops answering: the batches time out together, and the replies it sends
// once it answers again belong to the connection given up: they never reach the batches
// sent after it, which get their own.
TEST_F(AsyncRedisTest, AReplyAfterTheConnectionWasGivenUpReachesNoLaterBatch) {
    Outcome warm;
    Conn().Send({{"SET", "n", "0"}}, Into(warm));
    RunUntil([&] { return warm.called; });

    redis_.Pause();
    std::vector<Outcome> stuck(10);
    const auto sent_at = std::chrono::steady_clock::now();
    for (auto& out : stuck)
        Conn().Send({{"INCR", "n"}}, Into(out));
    RunUntil([&] { return stuck.back().called; });
    const auto waited = std::chrono::steady_clock::now() - sent_at;
    EXPECT_GE(waited, std::chrono::milliseconds(900));  // the settings' command time-out, 1 s
    EXPECT_LT(waited, std::chrono::seconds(5));
    for (const auto& out : stuck)
        EXPECT_EQ(out.error, "redis: i/o timeout");

    redis_.Resume();
    Outcome after;
    Conn().Send({{"GET", "n"}, {"PING"}}, Into(after));
    RunUntil([&] { return after.called; });
    ASSERT_EQ(after.replies.size(), 2u) << after.error;
    EXPECT_EQ(after.replies[1], "PONG");
    EXPECT_TRUE(after.replies[0] == "0" || after.replies[0] == "10") << after.replies[0];
}

// A connection the server closes under a batch: a batch that may run twice is sent again
// on a fresh connection; one that may not fails with the server's closing.
TEST_F(AsyncRedisTest, AConnectionClosedUnderABatchIsRetriedOnceWhenItMayRunTwice) {
    for (const bool may_repeat : {true, false}) {
        Outcome id;
        Conn().Send({{"CLIENT", "ID"}}, Into(id));
        RunUntil([&] { return id.called; });
        ASSERT_EQ(id.replies.size(), 1u) << id.error;
        // The server answers the kill of the connection itself and then closes it, with the
        // second batch written behind it unanswered.
        Outcome kill;
        Outcome behind;
        Conn().Send({{"CLIENT", "KILL", "ID", id.replies[0], "SKIPME", "no"}}, Into(kill), false);
        Conn().Send({{"SET", "after", "1"}, {"GET", "after"}}, Into(behind), may_repeat);
        RunUntil([&] { return behind.called; });
        if (may_repeat) {
            EXPECT_EQ(behind.replies, (std::vector<std::string>{"OK", "1"})) << behind.error;
        } else {
            // The server's close reads as an end of stream, or as a reset when the batch written
            // behind the kill reached it unread: either way the batch fails with the closing.
            EXPECT_TRUE(behind.error == "redis: Server closed the connection" ||
                        behind.error == "redis: Connection reset by peer")
                << behind.error;
        }
        redis_.FlushAll();
    }
}

TEST(AsyncRedisAuth, SendsThePasswordFirstAndAWrongOneFailsWithTheServersText) {
    RedisServer redis("s3cret");
    boost::asio::io_context loop(1);
    auto run_until = [&](const Outcome& out) {
        for (int i = 0; i < 2000 && !out.called; ++i) {
            loop.restart();
            loop.run_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(out.called);
    };
    Outcome ok;
    AsyncRedis::Of(loop, redis.Settings()).Send({{"SET", "a", "1"}}, Into(ok));
    run_until(ok);
    EXPECT_EQ(ok.replies, std::vector<std::string>{"OK"}) << ok.error;

    auto wrong = redis.Settings();
    wrong.password = "nope";
    Outcome refused;
    AsyncRedis::Of(loop, wrong).Send({{"GET", "a"}}, Into(refused));
    run_until(refused);
    EXPECT_TRUE(refused.replies.empty());
    EXPECT_NE(refused.error.find("WRONGPASS"), std::string::npos) << refused.error;
}

// A loop that goes away with batches parked drops them without calling anyone.
TEST(AsyncRedisLoop, GoesAwayWithTheLoopWithoutCallingParkedBatches) {
    RedisServer redis;
    Outcome parked;
    {
        boost::asio::io_context loop(1);
        redis.Pause();
        AsyncRedis::Of(loop, redis.Settings()).Send({{"GET", "a"}}, Into(parked));
        loop.run_for(std::chrono::milliseconds(50));
    }
    redis.Resume();
    EXPECT_FALSE(parked.called);
}

}  // namespace
}  // namespace httpsrv::httputil

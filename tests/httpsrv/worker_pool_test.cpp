#include "httpsrv/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace httpsrv {
namespace {

TEST(WorkerPool, RunsEveryTaskPosted) {
    std::atomic<int> ran{0};
    {
        WorkerPool pool(3);
        for (int i = 0; i < 10000; ++i)
            pool.Post([&ran] { ran.fetch_add(1); });
        while (ran.load() < 10000)
            std::this_thread::yield();
    }
    EXPECT_EQ(ran.load(), 10000);
}

// Tasks that block (as handlers on the database do) must each get a thread: four
// tasks that wait for each other finish only when all four run at once.
TEST(WorkerPool, SpreadsBlockingTasksOverAllThreads) {
    WorkerPool pool(4);
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i) {
        pool.Post([&] {
            std::unique_lock lock(mu);
            ++arrived;
            cv.notify_all();
            cv.wait(lock, [&] { return arrived == 4; });
            done.fetch_add(1);
        });
    }
    while (done.load() < 4)
        std::this_thread::yield();
    EXPECT_EQ(done.load(), 4);
}

// A task posted while the only awake thread is blocked in its task wakes a sleeping one.
TEST(WorkerPool, ATaskBehindABlockedThreadStillRuns) {
    WorkerPool pool(2, 0);
    std::mutex mu;
    std::condition_variable cv;
    bool first_started = false, second_ran = false;
    std::atomic<bool> first_done{false};
    pool.Post([&] {
        std::unique_lock lock(mu);
        first_started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return second_ran; });
        first_done = true;
    });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return first_started; });
    }
    pool.Post([&] {
        std::lock_guard lock(mu);
        second_ran = true;
        cv.notify_all();
    });
    while (!first_done.load())
        std::this_thread::yield();
    EXPECT_TRUE(first_done.load());
}

// Nothing but the posts wakes a sleeping thread: a task posted while the threads awake are
// all blocked must wake one at once, or a round of tasks that wait for each other never
// ends. Rounds of as many such tasks as threads, posted from several threads at once, with
// and without spinning threads, catch a wake-up lost between a post and a thread that is
// falling asleep or coming back from its task.
TEST(WorkerPool, EveryTaskBeyondTheIdleThreadsWakesOneOfItsOwn) {
    struct Case {
        unsigned threads, spinners, posters;
    };
    for (const Case c : {Case{4, 0, 2}, Case{4, 2, 4}, Case{8, 0, 8}, Case{3, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.threads << " threads, " << c.spinners << " spinners");
        WorkerPool pool(c.threads, c.spinners);
        std::mutex mu;
        std::condition_variable cv;
        int arrived = 0, done = 0;
        bool stuck = false;
        for (int round = 0; round < 300 && !stuck; ++round) {
            {
                std::lock_guard lock(mu);
                arrived = done = 0;
            }
            auto meet = [&] {
                std::unique_lock lock(mu);
                ++arrived;
                cv.notify_all();
                cv.wait(lock, [&] { return arrived == static_cast<int>(c.threads); });
                ++done;
                cv.notify_all();
            };
            std::vector<std::thread> posters;
            for (unsigned p = 0; p < c.posters; ++p) {
                posters.emplace_back([&, p] {
                    for (unsigned t = p; t < c.threads; t += c.posters)
                        pool.Post(meet);
                });
            }
            for (auto& t : posters)
                t.join();
            std::unique_lock lock(mu);
            // Only a hang ends here: the round's tasks run within microseconds.
            stuck = !cv.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return done == static_cast<int>(c.threads); });
            if (stuck) {
                // Let the tasks that wait go, so that the pool can end.
                arrived = static_cast<int>(c.threads);
                cv.notify_all();
            }
        }
        EXPECT_FALSE(stuck);
        pool.Stop();
        pool.Join();
    }
}

TEST(WorkerPool, StopDropsQueuedTasksAndIgnoresNewOnes) {
    WorkerPool pool(1);
    std::mutex mu;
    std::condition_variable cv;
    bool release = false, started = false;
    std::atomic<int> later{0};
    pool.Post([&] {
        std::unique_lock lock(mu);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return started; });
    }
    pool.Post([&] { later.fetch_add(1); });
    pool.Stop();
    pool.Post([&] { later.fetch_add(1); });
    {
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    pool.Join();
    EXPECT_EQ(later.load(), 0);
}

}  // namespace
}  // namespace httpsrv

#include "httpsrv/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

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

// A task posted while the only awake thread is blocked in its task wakes no thread at
// once (a running thread usually takes the next task itself); the watcher must see that
// nothing was taken and wake a sleeping one.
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

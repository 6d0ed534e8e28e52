#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace httpsrv {

/// A fixed set of threads that run posted tasks in order of arrival. A task wakes a
/// sleeping thread only when more tasks wait than threads are awake (running a task or
/// spinning): a steady stream of short tasks is taken by the threads that are already
/// running, without a thread wake-up per task. Because a thread that runs a task may be
/// blocked in it (database calls), a watcher wakes one more thread whenever tasks wait
/// and none was taken for a short while, so that blocking tasks still spread over all.
/// The thread woken is the one that fell asleep last (its stack and data are still in
/// the caches), so a light load stays on a few threads. A thread that runs dry may spin
/// a few microseconds before it sleeps.
class WorkerPool {
public:
    class Task {
    public:
        virtual ~Task() = default;
        virtual void Run() = 0;
    };

    /// `spinners`: how many idle threads spin at most at once.
    explicit WorkerPool(unsigned threads, unsigned spinners = 2);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::unique_ptr<Task> task);
    template <class F>
    void Post(F&& f) {
        struct Fn final : Task {
            explicit Fn(F&& f) : f(std::forward<F>(f)) {}
            void Run() override { f(); }
            std::decay_t<F> f;
        };
        Post(std::unique_ptr<Task>(new Fn(std::forward<F>(f))));
    }

    /// Threads finish the task they run and end; tasks still queued are never run and
    /// are destroyed by Join.
    void Stop();
    void Join();
    unsigned Size() const { return static_cast<unsigned>(threads_.size()); }

private:
    // A sleeping thread's own place to be woken at.
    struct Sleeper {
        std::condition_variable cv;
        bool woken = false;
    };

    void Loop(Sleeper& self);
    void Watch();
    // Takes the thread that fell asleep last off the sleepers (under mu_), or null.
    Sleeper* TakeSleeper();

    std::mutex mu_;
    std::vector<Sleeper*> sleepers_;  // the last to fall asleep at the back
    std::condition_variable watch_cv_;
    std::deque<std::unique_ptr<Task>> queue_;
    std::atomic<size_t> queued_{0};
    std::atomic<int> spinning_{0};
    std::atomic<bool> stopping_{false};
    const int max_spinners_;
    uint64_t taken_ = 0;          // tasks taken by the threads so far
    bool watcher_asleep_ = false;  // until a task waits again
    // One per thread, kept as long as the pool: a waker may notify after the lock is free.
    std::vector<std::unique_ptr<Sleeper>> slots_;
    std::vector<std::thread> threads_;
    std::thread watcher_;
};

}  // namespace httpsrv

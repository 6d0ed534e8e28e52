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

/// A fixed set of threads that run posted tasks in order of arrival. Each task that waits
/// beyond the threads already on their way to take one (woken a moment ago, or spinning)
/// wakes one sleeping thread of its own, at once: a thread that runs a task may be blocked
/// in it (database calls), so none is counted on to come back for the next one, and a task
/// never waits while a thread sleeps. No task wakes more than one thread, and a thread
/// that comes back from its task takes the next waiting one itself. The thread woken is
/// the one that fell asleep last (its stack and data are still in the caches), so a light
/// load stays on a few threads. A thread that runs dry may spin a few microseconds before
/// it sleeps.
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
    // Takes the thread that fell asleep last off the sleepers and counts it as idle and
    // awake until it is back under the lock (under mu_); null when none sleeps.
    Sleeper* TakeSleeper();

    std::mutex mu_;
    std::vector<Sleeper*> sleepers_;  // the last to fall asleep at the back
    std::deque<std::unique_ptr<Task>> queue_;
    std::atomic<size_t> queued_{0};  // queue_.size(), read by spinning threads without the lock
    std::atomic<bool> stopping_{false};
    const int max_spinners_;
    int spinning_ = 0;
    // Threads awake without a task that will look at the queue before they sleep: woken and
    // not yet back under the lock, or spinning.
    size_t idle_awake_ = 0;
    // One per thread, kept as long as the pool: a waker may notify after the lock is free.
    std::vector<std::unique_ptr<Sleeper>> slots_;
    std::vector<std::thread> threads_;
};

}  // namespace httpsrv

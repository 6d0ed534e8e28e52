#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace httpsrv {

/// A fixed set of threads that run posted tasks in order of arrival. A thread that
/// runs dry spins a few microseconds before it sleeps, so that a steady stream of short
/// tasks does not pay a thread wake-up per task; tasks beyond the spinning threads wake
/// sleeping ones, so that tasks that block (database calls) still spread over all.
class WorkerPool {
public:
    class Task {
    public:
        virtual ~Task() = default;
        virtual void Run() = 0;
    };

    explicit WorkerPool(unsigned threads);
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
    void Loop();

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<Task>> queue_;
    std::atomic<size_t> queued_{0};
    std::atomic<int> spinning_{0};
    std::atomic<bool> stopping_{false};
    int sleeping_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace httpsrv

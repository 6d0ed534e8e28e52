#include "httpsrv/worker_pool.h"

#include <chrono>

namespace httpsrv {
namespace {

constexpr auto kSpinTime = std::chrono::microseconds(50);
// How long waiting tasks may see no thread take one before the watcher wakes one more:
// short against a database call, long against the wake-ups it saves.
constexpr auto kStall = std::chrono::microseconds(200);
// Ticks with nothing queued after which the watcher sleeps until a task waits.
constexpr int kIdleTicks = 50;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads, unsigned spinners) : max_spinners_(static_cast<int>(spinners)) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Loop(); });
    watcher_ = std::thread([this] { Watch(); });
}

WorkerPool::~WorkerPool() {
    Stop();
    Join();
}

void WorkerPool::Post(std::unique_ptr<Task> task) {
    bool wake = false;
    bool wake_watcher = false;
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
        queued_.fetch_add(1, std::memory_order_release);
        // A thread woken a moment ago counts as awake: a burst of tasks wakes as
        // many threads as it has tasks, not every thread that sleeps.
        const int asleep = sleeping_ - waking_;
        const size_t awake = threads_.size() - static_cast<size_t>(asleep);
        wake = asleep > 0 && queue_.size() > awake;
        if (wake) ++waking_;
        // The threads that are awake may all be blocked: the watcher finds out.
        wake_watcher = !wake && asleep > 0 && watcher_asleep_;
        if (wake_watcher) watcher_asleep_ = false;
    }
    if (wake) cv_.notify_one();
    if (wake_watcher) watch_cv_.notify_one();
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    watch_cv_.notify_all();
}

void WorkerPool::Join() {
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    if (watcher_.joinable()) watcher_.join();
    std::deque<std::unique_ptr<Task>> dropped;
    {
        std::lock_guard lock(mu_);
        dropped.swap(queue_);
    }
}

void WorkerPool::Loop() {
    while (true) {
        std::unique_ptr<Task> task;
        {
            std::unique_lock lock(mu_);
            if (queue_.empty() && !stopping_) {
                lock.unlock();
                if (spinning_.fetch_add(1, std::memory_order_acq_rel) < max_spinners_) {
                    const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
                    for (int i = 0; queued_.load(std::memory_order_acquire) == 0 && !stopping_; ++i) {
                        CpuRelax();
                        if ((i & 63) == 63 && std::chrono::steady_clock::now() > deadline) break;
                    }
                }
                spinning_.fetch_sub(1, std::memory_order_acq_rel);
                lock.lock();
                ++sleeping_;
                // Every return counts off one wake-up, also one that finds the task
                // already taken and sleeps again (else it would count as awake forever).
                while (queue_.empty() && !stopping_) {
                    cv_.wait(lock);
                    if (waking_ > 0) --waking_;
                }
                --sleeping_;
            }
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
            ++taken_;
            queued_.fetch_sub(1, std::memory_order_release);
        }
        task->Run();
    }
}

void WorkerPool::Watch() {
    std::unique_lock lock(mu_);
    uint64_t seen = taken_;
    int idle_ticks = 0;
    while (!stopping_) {
        if (queue_.empty()) {
            if (++idle_ticks > kIdleTicks) {
                watcher_asleep_ = true;
                watch_cv_.wait(lock, [this] { return stopping_ || !watcher_asleep_; });
                idle_ticks = 0;
            } else {
                watch_cv_.wait_for(lock, kStall);
            }
            seen = taken_;
            continue;
        }
        idle_ticks = 0;
        // Tasks waited a whole tick and no thread took one: those awake are blocked.
        if (taken_ == seen && sleeping_ > waking_) {
            ++waking_;
            cv_.notify_one();
        }
        seen = taken_;
        watch_cv_.wait_for(lock, kStall);
    }
}

}  // namespace httpsrv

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
        slots_.push_back(std::make_unique<Sleeper>());
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this, self = slots_[i].get()] { Loop(*self); });
    watcher_ = std::thread([this] { Watch(); });
}

WorkerPool::~WorkerPool() {
    Stop();
    Join();
}

void WorkerPool::Post(std::unique_ptr<Task> task) {
    Sleeper* wake = nullptr;
    bool wake_watcher = false;
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
        queued_.fetch_add(1, std::memory_order_release);
        // A thread woken a moment ago is off the sleepers and counts as awake: a
        // burst of tasks wakes as many threads as it has tasks, not every one asleep.
        const size_t awake = threads_.size() - sleepers_.size();
        if (queue_.size() > awake) wake = TakeSleeper();
        // The threads that are awake may all be blocked: the watcher finds out.
        wake_watcher = wake == nullptr && !sleepers_.empty() && watcher_asleep_;
        if (wake_watcher) watcher_asleep_ = false;
    }
    if (wake != nullptr) wake->cv.notify_one();
    if (wake_watcher) watch_cv_.notify_one();
}

WorkerPool::Sleeper* WorkerPool::TakeSleeper() {
    if (sleepers_.empty()) return nullptr;
    Sleeper* s = sleepers_.back();
    sleepers_.pop_back();
    s->woken = true;
    return s;
}

void WorkerPool::Stop() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    for (Sleeper* s : sleepers_) {
        s->woken = true;
        s->cv.notify_one();
    }
    sleepers_.clear();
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

void WorkerPool::Loop(Sleeper& self) {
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
                // Woken, the thread is off the sleepers; if another took the task
                // meanwhile, it goes back to sleep.
                while (queue_.empty() && !stopping_) {
                    self.woken = false;
                    sleepers_.push_back(&self);
                    self.cv.wait(lock, [&self] { return self.woken; });
                }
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
        if (taken_ == seen) {
            if (Sleeper* s = TakeSleeper()) s->cv.notify_one();
        }
        seen = taken_;
        watch_cv_.wait_for(lock, kStall);
    }
}

}  // namespace httpsrv

#include "httpsrv/worker_pool.h"

#include <chrono>

namespace httpsrv {
namespace {

constexpr auto kSpinTime = std::chrono::microseconds(50);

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
}

WorkerPool::~WorkerPool() {
    Stop();
    Join();
}

void WorkerPool::Post(std::unique_ptr<Task> task) {
    Sleeper* wake = nullptr;
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
        queued_.fetch_add(1, std::memory_order_release);
        // The threads that run tasks may all be blocked in them: only those idle and awake
        // are sure to take one soon, and each task beyond them gets a thread of its own.
        if (queue_.size() > idle_awake_) wake = TakeSleeper();
    }
    if (wake != nullptr) wake->cv.notify_one();
}

WorkerPool::Sleeper* WorkerPool::TakeSleeper() {
    if (sleepers_.empty()) return nullptr;
    Sleeper* s = sleepers_.back();
    sleepers_.pop_back();
    s->woken = true;
    ++idle_awake_;
    return s;
}

void WorkerPool::Stop() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    while (Sleeper* s = TakeSleeper())
        s->cv.notify_one();
}

void WorkerPool::Join() {
    for (auto& t : threads_) {
        if (t.joinable()) t.join();
    }
    std::deque<std::unique_ptr<Task>> dropped;
    {
        std::lock_guard lock(mu_);
        dropped.swap(queue_);
    }
}

void WorkerPool::Loop(Sleeper& self) {
    while (true) {
        std::unique_lock task_lock(mu_);
        bool spun = false;
        while (queue_.empty() && !stopping_) {
            if (!spun && spinning_ < max_spinners_) {
                spun = true;
                ++spinning_;
                ++idle_awake_;
                task_lock.unlock();
                const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
                for (int i = 0; queued_.load(std::memory_order_acquire) == 0 && !stopping_; ++i) {
                    CpuRelax();
                    if ((i & 63) == 63 && std::chrono::steady_clock::now() > deadline) break;
                }
                task_lock.lock();
                --spinning_;
                --idle_awake_;
                continue;
            }
            self.woken = false;
            sleepers_.push_back(&self);
            self.cv.wait(task_lock, [&self] { return self.woken; });
            // Counted as idle and awake by the waker; from here on it decides under the lock:
            // it takes the task it was woken for, or, when a thread back from its own task
            // took that one, sleeps again.
            --idle_awake_;
        }
        if (stopping_) return;
        std::unique_ptr<Task> task = std::move(queue_.front());
        queue_.pop_front();
        queued_.fetch_sub(1, std::memory_order_release);
        task_lock.unlock();
        task->Run();
    }
}

}  // namespace httpsrv

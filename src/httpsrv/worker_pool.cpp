#include "httpsrv/worker_pool.h"

#include <chrono>

namespace httpsrv {
namespace {

constexpr int kMaxSpinners = 2;
constexpr auto kSpinTime = std::chrono::microseconds(50);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    Stop();
    Join();
}

void WorkerPool::Post(std::unique_ptr<Task> task) {
    bool wake = false;
    {
        std::lock_guard lock(mu_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
        queued_.fetch_add(1, std::memory_order_release);
        wake =
            sleeping_ > 0 && queue_.size() > static_cast<size_t>(spinning_.load(std::memory_order_acquire));
    }
    if (wake) cv_.notify_one();
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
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

void WorkerPool::Loop() {
    while (true) {
        std::unique_ptr<Task> task;
        {
            std::unique_lock lock(mu_);
            if (queue_.empty() && !stopping_) {
                lock.unlock();
                if (spinning_.fetch_add(1, std::memory_order_acq_rel) < kMaxSpinners) {
                    const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
                    for (int i = 0; queued_.load(std::memory_order_acquire) == 0 && !stopping_; ++i) {
                        CpuRelax();
                        if ((i & 63) == 63 && std::chrono::steady_clock::now() > deadline) break;
                    }
                }
                spinning_.fetch_sub(1, std::memory_order_acq_rel);
                lock.lock();
                ++sleeping_;
                cv_.wait(lock, [this] { return !queue_.empty() || stopping_; });
                --sleeping_;
            }
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
            queued_.fetch_sub(1, std::memory_order_release);
        }
        task->Run();
    }
}

}  // namespace httpsrv

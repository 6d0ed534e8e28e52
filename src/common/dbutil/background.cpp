/*
 * Runs posted tasks one at a time, in order, on one detached thread that starts with the first
 * post or wait. Posting and finishing a task move a count under one lock, and waiting for idle
 * watches that count. A separate counter tracks database use outside the queue, which the wait
 * ignores.
 */
#include "common/dbutil/background.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace common::dbutil {
namespace {

class Worker {
public:
    Worker() : thread_([this] { Loop(); }) { thread_.detach(); }

    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mu_);
            queue_.push_back(std::move(task));
            ++pending_;
        }
        // Loop and WaitIdle share this condition, so waking just one thread could miss Loop.
        cv_.notify_all();
    }

    bool WaitIdle(std::chrono::milliseconds within) {
        std::unique_lock lock(mu_);
        // While the last task runs, the queue is empty but pending_ is 1, so this still waits.
        return cv_.wait_for(lock, within, [this] { return pending_ == 0; });
    }

private:
    void Loop() {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [this] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs unlocked so that others can post meanwhile; an exception escaping here would
            // end the process.
            task();
            task = nullptr;  // what it holds goes before it counts as done
            {
                std::lock_guard lock(mu_);
                --pending_;
            }
            cv_.notify_all();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::size_t pending_ = 0;  // queued or running
    // Declared last: the lock, condition and queue must be initialised before Loop starts.
    std::thread thread_;
};

std::mutex hook_mu;
std::atomic<int> uses_outside{0};
// Guarded by hook_mu; tasks given to it never enter the worker's count.
std::function<void(std::function<void()>)> hook_for_test;

Worker& TheWorker() {
    // Never destroyed: a task may still be running when the process ends.
    static Worker* worker = new Worker();
    return *worker;
}

}  // namespace

void RunDbBackground(std::function<void()> task) {
    {
        std::lock_guard lock(hook_mu);
        if (hook_for_test) {
            hook_for_test(std::move(task));
            return;
        }
    }
    TheWorker().Post(std::move(task));
}

bool WaitDbBackground(std::chrono::milliseconds within) {
    return TheWorker().WaitIdle(within);
}

DbBackgroundUse::DbBackgroundUse() {
    uses_outside.fetch_add(1);
}

DbBackgroundUse::~DbBackgroundUse() {
    uses_outside.fetch_sub(1);
}

bool DbBackgroundInUse() {
    return uses_outside.load() != 0;
}

void SetDbBackgroundForTest(std::function<void(std::function<void()>)> runner) {
    std::lock_guard lock(hook_mu);
    hook_for_test = std::move(runner);
}

}  // namespace common::dbutil

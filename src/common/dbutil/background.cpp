#include "common/dbutil/background.h"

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
        }
        cv_.notify_one();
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
            task();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::thread thread_;
};

std::mutex hook_mu;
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

void SetDbBackgroundForTest(std::function<void(std::function<void()>)> runner) {
    std::lock_guard lock(hook_mu);
    hook_for_test = std::move(runner);
}

}  // namespace common::dbutil

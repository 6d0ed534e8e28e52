#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/initdb/initdb.h"
#include "tools/initdb/installer.h"

namespace tools::initdb {

namespace {

// The console's progress line: "执行中 <step> <frame>", turning while the step runs; each step
// that ends keeps its own line, so the console shows every step reached and the one that failed.
// Output that is no terminal (a pipe, a log file) gets each step's line once, as the step begins,
// without frames or carriage returns.
class Progress {
public:
    Progress() : terminal_(::isatty(STDOUT_FILENO) == 1) {
        if (terminal_) spinner_ = std::thread([this] { Spin(); });
    }
    ~Progress() { Stop(); }

    void Begin(std::string_view step) {
        std::lock_guard lock(mu_);
        if (!terminal_) {
            step_ = step;
            std::cout << "执行中 " << step_ << "\n" << std::flush;
            return;
        }
        if (!step_.empty()) std::cout << "\r执行中 " << step_ << " \n";
        step_ = step;
        Draw();
    }

    void Stop() {
        {
            std::lock_guard lock(mu_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake_.notify_all();
        if (spinner_.joinable()) spinner_.join();
        std::lock_guard lock(mu_);
        if (terminal_ && !step_.empty()) std::cout << "\r执行中 " << step_ << " \n";
        std::cout << std::flush;
    }

private:
    // The cursor goes back to the line's start, so that a line the database layer writes meanwhile
    // (a slow statement) starts a line of its own instead of trailing the frame.
    void Draw() {
        static constexpr char kFrames[] = {'-', '\\', '|', '/'};
        std::cout << "\r执行中 " << step_ << (step_.empty() ? "" : " ") << kFrames[frame_ % 4] << '\r'
                  << std::flush;
    }

    void Spin() {
        std::unique_lock lock(mu_);
        while (!stopped_) {
            ++frame_;
            Draw();
            wake_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    const bool terminal_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::string step_;
    size_t frame_ = 0;
    bool stopped_ = false;
    std::thread spinner_;
};

}  // namespace

void RunInstallerSteps() {
    // Skip notices are held back until the progress line has stopped, so they never share it.
    std::vector<std::string> notices;
    {
        Progress progress;
        try {
            InstallOnProcessDb([&](std::string_view line) { notices.emplace_back(line); },
                               [&](std::string_view step) { progress.Begin(step); });
        } catch (...) {
            progress.Stop();
            for (const auto& line : notices)
                PrintNotice(line);
            throw;
        }
    }
    for (const auto& line : notices)
        PrintNotice(line);
}

}  // namespace tools::initdb

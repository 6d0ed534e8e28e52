#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/initdb/initdb.h"
#include "tools/initdb/installer.h"
#include "zucommon/console/console.h"

namespace tools::initdb {

void RunInstallerSteps() {
    // Skip notices are held back until the spinner has stopped, so they never
    // share its line.
    std::vector<std::string> notices;
    std::promise<void> done;
    std::thread spinner(zucommon::console::SpinnerEx, std::chrono::milliseconds(50),
                        done.get_future().share(), "执行中");
    auto finish = [&] {
        done.set_value();
        spinner.join();
        std::cout << "\r" << std::flush;
        for (const auto& line : notices)
            PrintNotice(line);
    };
    try {
        InstallOnProcessDb([&](std::string_view line) { notices.emplace_back(line); });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace tools::initdb

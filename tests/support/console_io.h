/*
 * Swaps the stream buffers of std::cin and std::cout for those of two string streams and puts the
 * saved ones back at the end.
 */
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

/// Feeds std::cin from `input` and collects std::cout while it lives.
class ConsoleIo {
public:
    explicit ConsoleIo(const std::string& input) : in_(input) {
        std::cin.clear();
        old_in_ = std::cin.rdbuf(in_.rdbuf());
        old_out_ = std::cout.rdbuf(out_.rdbuf());
    }
    // Runs before the string streams are destroyed, so the global streams are never left on a dead
    // buffer.
    ~ConsoleIo() {
        std::cin.rdbuf(old_in_);
        std::cin.clear();
        std::cout.rdbuf(old_out_);
    }
    ConsoleIo(const ConsoleIo&) = delete;
    ConsoleIo& operator=(const ConsoleIo&) = delete;

    std::string Out() const { return out_.str(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
    std::streambuf* old_in_ = nullptr;
    std::streambuf* old_out_ = nullptr;
};

}  // namespace testsupport

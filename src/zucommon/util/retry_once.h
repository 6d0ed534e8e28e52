#pragma once

// A value of the process that is loaded on first use and then kept, such as a report's columns
// from its UI-configuration file: one caller loads it while the others wait, and a load that
// throws keeps nothing, so the next caller tries again.

#include <memory>
#include <mutex>
#include <utility>

namespace zucommon::util {

template <class T>
class RetryOnce {
public:
    /// The kept value, or the value of `load()` kept from now on; what `load` throws reaches the
    /// caller and nothing is kept.
    template <class Load>
    const T& Get(Load&& load) {
        std::lock_guard lock(mu_);
        if (!value_) value_ = std::make_unique<const T>(std::forward<Load>(load)());
        return *value_;
    }

    /// Forgets the kept value (tests).
    void Reset() {
        std::lock_guard lock(mu_);
        value_.reset();
    }

private:
    std::mutex mu_;
    std::unique_ptr<const T> value_;
};

}  // namespace zucommon::util

#pragma once

#include <cstdint>

namespace common::dbutil {

/// Calls made on this thread so far that wait on another server: a database statement or
/// connect, a Redis command or connect. Code that must not block (a network thread running
/// a handler itself) tells by the count whether a piece of work waited on one.
inline thread_local std::uint64_t t_blocking_calls = 0;

inline void CountBlockingCall() {
    ++t_blocking_calls;
}

inline std::uint64_t BlockingCalls() {
    return t_blocking_calls;
}

}  // namespace common::dbutil

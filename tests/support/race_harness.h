#pragma once

// Two requests released together, the rows of the engine race tables: each round starts both at
// one barrier on two threads (each request takes its own pooled connection), waits for both, and
// leaves the checks of what stands to the caller.
//
//   testsupport::RaceRounds(3, [&](int round) {
//       const std::string id = AddBill();
//       const auto [audit, del] = testsupport::RunTogether([&] { return Post(State, id); },
//                                                           [&] { return Post(Del, id); });
//       EXPECT_FALSE(audit.errcode() == 0 && del.errcode() == 0) << "round " << round;
//   });

#include <atomic>
#include <barrier>
#include <chrono>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

namespace testsupport {

/// What two requests at once do to one bill or one key.
enum class RaceMode {
    kAuditDelete,  // audit ‖ delete of one bill
    kAuditSet,     // audit ‖ set of one bill
    kAuditAudit,   // audit ‖ audit of one bill
    kAddAdd,       // add ‖ add of one code or key
};

inline std::string_view RaceModeName(RaceMode mode) {
    switch (mode) {
        case RaceMode::kAuditDelete:
            return "audit|delete";
        case RaceMode::kAuditSet:
            return "audit|set";
        case RaceMode::kAuditAudit:
            return "audit|audit";
        case RaceMode::kAddAdd:
            break;
    }
    return "add|add";
}

/// Runs `first` and `second` on two threads that start together at one barrier and returns both
/// results once both have ended. An exception of either is rethrown after both ended.
template <class A, class B>
auto RunTogether(A&& first, B&& second) {
    std::barrier start(2);
    using RA = decltype(first());
    using RB = decltype(second());
    RA a{};
    RB b{};
    std::exception_ptr fault_a, fault_b;
    std::thread other([&] {
        start.arrive_and_wait();
        try {
            a = first();
        } catch (...) {
            fault_a = std::current_exception();
        }
    });
    start.arrive_and_wait();
    try {
        b = second();
    } catch (...) {
        fault_b = std::current_exception();
    }
    other.join();
    if (fault_a) std::rethrow_exception(fault_a);
    if (fault_b) std::rethrow_exception(fault_b);
    return std::pair<RA, RB>(std::move(a), std::move(b));
}

/// A forced interleaving: the caller holds a lock that both requests need once past their early
/// checks. `first` starts on its own thread and, once it waits (`waiting()`, the number of
/// requests waiting on a lock, reaches 1) or has ended, `second` starts on another; once both
/// wait or have ended, `release()` lets them on, and the first in line goes first. So both are
/// inside before either writes, in a known order. A request that waits nowhere is taken as
/// ended after 10 s. Returns both results; an exception of either is rethrown after both ended.
template <class W, class R, class A, class B>
auto RunQueued(W&& waiting, R&& release, A&& first, B&& second) {
    using RA = decltype(first());
    using RB = decltype(second());
    RA a{};
    RB b{};
    std::exception_ptr fault_a, fault_b;
    std::atomic<int> ended{0};
    // Seen on three looks in a row: a request that waits a moment elsewhere on its way (a
    // catalogue or extension lock) is not yet in line.
    const auto wait_for = [&](int n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int seen = 0; seen < 3 && std::chrono::steady_clock::now() < until;) {
            seen = waiting() + ended.load() >= n ? seen + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const auto run = [&](auto& request, auto& result, std::exception_ptr& fault) {
        try {
            result = request();
        } catch (...) {
            fault = std::current_exception();
        }
        ++ended;
    };
    std::thread one([&] { run(first, a, fault_a); });
    wait_for(1);
    std::thread two([&] { run(second, b, fault_b); });
    wait_for(2);
    release();
    one.join();
    two.join();
    if (fault_a) std::rethrow_exception(fault_a);
    if (fault_b) std::rethrow_exception(fault_b);
    return std::pair<RA, RB>(std::move(a), std::move(b));
}

/// Two requests in one of three orders: `order` 0 lets `first` in first, 1 `second`, both past
/// their early checks before either writes (RunQueued behind the lock that `hold()` takes and
/// the callable it returns releases); 2 releases both together (RunTogether). Returns the results
/// in the order of the arguments.
template <class H, class W, class A, class B>
auto RunInOrder(int order, H&& hold, W&& waiting, A&& first, B&& second) {
    if (order == 2) return RunTogether(first, second);
    auto release = hold();
    if (order == 0) return RunQueued(waiting, release, first, second);
    auto [b, a] = RunQueued(waiting, release, second, first);
    return std::pair(std::move(a), std::move(b));
}

/// Runs `round(i)` for i = 0 … rounds-1.
template <class F>
void RaceRounds(int rounds, F&& round) {
    for (int i = 0; i < rounds; ++i)
        round(i);
}

}  // namespace testsupport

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

#include <barrier>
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

/// Runs `round(i)` for i = 0 … rounds-1.
template <class F>
void RaceRounds(int rounds, F&& round) {
    for (int i = 0; i < rounds; ++i)
        round(i);
}

}  // namespace testsupport

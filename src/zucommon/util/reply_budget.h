#pragma once

// The memory that reply bodies hold at once in the whole process, counted from the first byte
// a handler writes until the client has taken the last one. The network side and the writers of
// large replies share one count, so a reply that grows row by row takes its share as it grows.
//
// Large replies grow in turn: a reply past a sixteenth of the cap, or one that meets the cap,
// takes a place in line, and only the first in line grows further. The others wait for their turn
// and for room (up to ReplyBudget::Wait()), holding what they had, so that two whole reports
// at once are served one after the other instead of both growing past the cap and both failing.
// A reply that needs more than the whole cap is refused at once.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zucommon::util {

/// The process-wide count of reply bytes held in memory and its cap.
class ReplyBudget {
public:
    /// The first bytes of each reply are not counted: small replies never wait for large ones.
    static constexpr std::size_t kFree = 64 << 10;
    /// How long a reply waits for its turn and for room by default.
    static constexpr std::chrono::milliseconds kDefaultWait{120'000};
    /// Sets the cap (the engine's replies_in_flight_limit).
    static void SetLimit(std::size_t limit);
    static std::size_t Limit();
    /// How long a reply waits for its turn and room before it is refused (tests shorten it).
    static void SetWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds Wait();
    /// Bytes counted now, by every holder.
    static std::atomic<std::size_t>& InFlight();
    /// Whether a new reply may start: the count is below the cap.
    static bool HasRoom();
    /// Gives back `bytes` counted by a holder outside ReplyShare (the engine), waking the replies
    /// that wait for room.
    static void Give(std::size_t bytes);
    /// Replies waiting now for their turn or for room.
    static std::size_t Waiting();
};

/// One reply's share of the budget; what it holds is given back when it goes.
class ReplyShare {
public:
    ReplyShare() = default;
    ReplyShare(const ReplyShare&) = delete;
    ReplyShare& operator=(const ReplyShare&) = delete;
    ReplyShare(ReplyShare&& other) noexcept : held_(other.held_), turn_(other.turn_) {
        other.held_ = 0;
        other.turn_ = 0;
    }
    ReplyShare& operator=(ReplyShare&& other) noexcept;
    ~ReplyShare();

    /// Takes what a body of `size` bytes needs beyond what is held, waiting in line for its turn
    /// and for room when it must; false (nothing more taken) when the body alone is over the cap,
    /// when the wait ends without room, or when the first in line needs the room this one holds.
    bool Grow(std::size_t size);
    /// The body is whole: the next reply in line may grow. What is held stays counted.
    void EndTurn();
    /// Hands what is held to another holder, which gives it back (Adopt, or the engine).
    std::size_t Release();
    /// Takes over bytes another holder counted.
    void Adopt(std::size_t held);
    std::size_t held() const { return held_; }

private:
    std::size_t held_ = 0;
    std::uint64_t turn_ = 0;  // place in line; 0: none
};

}  // namespace zucommon::util

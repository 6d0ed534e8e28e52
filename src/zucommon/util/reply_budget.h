#pragma once

// The memory that reply bodies hold at once in the whole process, counted from the first byte
// a handler writes until the client has taken the last one. The network side and the writers of
// large replies share one count, so a reply that grows row by row takes its share as it grows.

#include <atomic>
#include <cstddef>

namespace zucommon::util {

/// The process-wide count of reply bytes held in memory and its cap.
class ReplyBudget {
public:
    /// The first bytes of each reply are not counted: small replies never wait for large ones.
    static constexpr std::size_t kFree = 64 << 10;
    /// Sets the cap (the engine's replies_in_flight_limit).
    static void SetLimit(std::size_t limit);
    static std::size_t Limit();
    /// Bytes counted now, by every holder.
    static std::atomic<std::size_t>& InFlight();
    /// Whether a new reply may start: the count is below the cap.
    static bool HasRoom();
};

/// One reply's share of the budget; what it holds is given back when it goes.
class ReplyShare {
public:
    ReplyShare() = default;
    ReplyShare(const ReplyShare&) = delete;
    ReplyShare& operator=(const ReplyShare&) = delete;
    ReplyShare(ReplyShare&& other) noexcept : held_(other.held_) { other.held_ = 0; }
    ReplyShare& operator=(ReplyShare&& other) noexcept;
    ~ReplyShare();

    /// Takes what a body of `size` bytes needs beyond what is held; false (nothing more taken)
    /// when that would take the process over the cap.
    bool Grow(std::size_t size);
    /// Hands what is held to another holder, which gives it back (Adopt, or the engine).
    std::size_t Release();
    /// Takes over bytes another holder counted.
    void Adopt(std::size_t held);
    std::size_t held() const { return held_; }

private:
    std::size_t held_ = 0;
};

}  // namespace zucommon::util

#include "zucommon/util/reply_budget.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zucommon::util {
namespace {

std::atomic<std::size_t> g_limit{std::size_t{256} << 20};
std::atomic<std::int64_t> g_wait_ms{ReplyBudget::kDefaultWait.count()};

// The replies past the mark, or that met the cap, in the order they came.
struct Line {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::uint64_t> turns;
    std::uint64_t next = 0;
    bool starved = false;  // the first in line waits for room that others in line hold
    std::size_t waiters_hold = 0;  // what the replies waiting here hold
    std::atomic<std::size_t> waiting{0};
};

Line& TheLine() {
    static Line line;
    return line;
}

// Past this a reply grows only in its turn.
std::size_t Mark(std::size_t limit) {
    return limit / 16;
}

void Leave(Line& line, std::uint64_t& turn) {
    if (turn == 0) return;
    const auto it = std::find(line.turns.begin(), line.turns.end(), turn);
    if (it != line.turns.end()) line.turns.erase(it);
    turn = 0;
    line.cv.notify_all();
}

}  // namespace

void ReplyBudget::SetLimit(std::size_t limit) {
    g_limit.store(limit);
}

std::size_t ReplyBudget::Limit() {
    return g_limit.load();
}

void ReplyBudget::SetWait(std::chrono::milliseconds wait) {
    g_wait_ms.store(wait.count());
}

std::chrono::milliseconds ReplyBudget::Wait() {
    return std::chrono::milliseconds(g_wait_ms.load());
}

std::atomic<std::size_t>& ReplyBudget::InFlight() {
    static std::atomic<std::size_t> in_flight{0};
    return in_flight;
}

bool ReplyBudget::HasRoom() {
    return InFlight().load() < Limit();
}

void ReplyBudget::Give(std::size_t bytes) {
    if (bytes != 0) InFlight().fetch_sub(bytes);
    Line& line = TheLine();
    if (line.waiting.load() == 0) return;
    // Under the lock, so that a waiter between its test and its sleep does not miss it.
    { std::lock_guard lock(line.mu); }
    line.cv.notify_all();
}

std::size_t ReplyBudget::Waiting() {
    return TheLine().waiting.load();
}

ReplyShare& ReplyShare::operator=(ReplyShare&& other) noexcept {
    if (this != &other) {
        EndTurn();
        ReplyBudget::Give(held_);
        held_ = other.held_;
        turn_ = other.turn_;
        other.held_ = 0;
        other.turn_ = 0;
    }
    return *this;
}

ReplyShare::~ReplyShare() {
    EndTurn();
    ReplyBudget::Give(held_);
}

bool ReplyShare::Grow(std::size_t size) {
    const std::size_t want = size > ReplyBudget::kFree ? size - ReplyBudget::kFree : 0;
    if (want <= held_) return true;
    const std::size_t limit = ReplyBudget::Limit();
    // Alone over the cap: no wait can make room for it.
    if (want > limit) return false;
    const std::size_t extra = want - held_;
    auto& in_flight = ReplyBudget::InFlight();
    if (turn_ == 0 && want <= Mark(limit)) {
        if (in_flight.fetch_add(extra) + extra <= limit) {
            held_ = want;
            return true;
        }
        ReplyBudget::Give(extra);
    }

    Line& line = TheLine();
    std::unique_lock lock(line.mu);
    if (turn_ == 0) {
        turn_ = ++line.next;
        line.turns.push_back(turn_);
    }
    line.waiting.fetch_add(1);
    line.waiters_hold += held_;
    struct Waited {
        Line& line;
        const std::size_t holding;
        ~Waited() {
            line.waiting.fetch_sub(1);
            line.waiters_hold -= holding;
        }
    } waited{line, held_};
    const auto deadline = std::chrono::steady_clock::now() + ReplyBudget::Wait();
    while (true) {
        if (line.turns.front() == turn_) {
            if (in_flight.fetch_add(extra) + extra <= limit) {
                line.starved = false;
                held_ = want;
                return true;
            }
            in_flight.fetch_sub(extra);
            // What is held outside the line goes by itself (replies being sent); what the ones
            // behind hold goes only once they are served.
            if (!line.starved && want + line.waiters_hold - held_ > limit) {
                line.starved = true;
                line.cv.notify_all();
            }
        } else if (line.starved && line.turns.back() == turn_) {
            // The first in line needs room that the ones behind it hold: the last to come gives
            // way, and what it held is free at once.
            line.starved = false;
            in_flight.fetch_sub(held_);
            held_ = 0;
            Leave(line, turn_);
            return false;
        }
        if (line.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (line.turns.front() == turn_ && in_flight.fetch_add(extra) + extra <= limit) {
                line.starved = false;
                held_ = want;
                return true;
            }
            if (line.turns.front() == turn_) in_flight.fetch_sub(extra);
            line.starved = false;
            Leave(line, turn_);
            return false;
        }
    }
}

void ReplyShare::EndTurn() {
    if (turn_ == 0) return;
    Line& line = TheLine();
    std::lock_guard lock(line.mu);
    if (!line.turns.empty() && line.turns.front() == turn_) line.starved = false;
    Leave(line, turn_);
}

std::size_t ReplyShare::Release() {
    EndTurn();
    const std::size_t held = held_;
    held_ = 0;
    return held;
}

void ReplyShare::Adopt(std::size_t held) {
    held_ += held;
}

}  // namespace zucommon::util

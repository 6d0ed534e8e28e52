#include "zucommon/util/reply_budget.h"

namespace zucommon::util {
namespace {

std::atomic<std::size_t> g_limit{std::size_t{256} << 20};

}  // namespace

void ReplyBudget::SetLimit(std::size_t limit) {
    g_limit.store(limit);
}

std::size_t ReplyBudget::Limit() {
    return g_limit.load();
}

std::atomic<std::size_t>& ReplyBudget::InFlight() {
    static std::atomic<std::size_t> in_flight{0};
    return in_flight;
}

bool ReplyBudget::HasRoom() {
    return InFlight().load() < Limit();
}

ReplyShare& ReplyShare::operator=(ReplyShare&& other) noexcept {
    if (this != &other) {
        ReplyBudget::InFlight().fetch_sub(held_);
        held_ = other.held_;
        other.held_ = 0;
    }
    return *this;
}

ReplyShare::~ReplyShare() {
    ReplyBudget::InFlight().fetch_sub(held_);
}

bool ReplyShare::Grow(std::size_t size) {
    const std::size_t want = size > ReplyBudget::kFree ? size - ReplyBudget::kFree : 0;
    if (want <= held_) return true;
    const std::size_t extra = want - held_;
    auto& in_flight = ReplyBudget::InFlight();
    if (in_flight.fetch_add(extra) + extra > ReplyBudget::Limit()) {
        in_flight.fetch_sub(extra);
        return false;
    }
    held_ = want;
    return true;
}

std::size_t ReplyShare::Release() {
    const std::size_t held = held_;
    held_ = 0;
    return held;
}

void ReplyShare::Adopt(std::size_t held) {
    held_ += held;
}

}  // namespace zucommon::util

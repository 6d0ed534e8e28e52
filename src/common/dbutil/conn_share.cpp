/*
 * Names the owner of a thread's connections and decides, from what that owner already holds,
 * whether a request takes an idle connection, opens a new one or waits. The owner sits in a
 * thread-local string, which nested scopes save and restore. Choose changes no count, so the pool
 * has to report each connection through Took and, with the same owner, through Gave.
 */
#include "common/dbutil/conn_share.h"

#include <utility>

namespace common::dbutil {
namespace {

thread_local std::string current_owner;

}  // namespace

DbOwnerScope::DbOwnerScope(std::string owner) : previous_(std::exchange(current_owner, std::move(owner))) {}

DbOwnerScope::~DbOwnerScope() {
    current_owner = std::move(previous_);
}

void DbOwnerScope::Set(std::string owner) {
    current_owner = std::move(owner);
}

const std::string& CurrentDbOwner() {
    return current_owner;
}

int ConnShareOf(int max_open, int percent) {
    if (percent <= 0 || percent > 100) percent = 50;
    const int share = max_open * percent / 100;
    return share < 1 ? 1 : share;
}

std::string UserDbOwner(std::string_view user_id) {
    return "u:" + std::string(user_id);
}

ConnShares::Take ConnShares::Choose(const std::string& owner, int idle, int room, bool nested,
                                    bool others_last) const {
    const int held = owner.empty() ? 0 : Held(owner);
    if (held == 0) {
        if (idle == 1 && others_last && room > 0) return Take::kOpen;
        return idle > 0 ? Take::kIdle : room > 0 ? Take::kOpen : Take::kWait;
    }
    if (idle > 1) return Take::kIdle;
    if (idle == 1 && room > 0) return Take::kOpen;
    // Here either nothing is idle, or one is and there is no room. With a share of 5 and 5 held,
    // room 2 opens one and leaves a place free, while room 1 waits.
    if (held >= share_) return room > 1 ? Take::kOpen : Take::kWait;
    if (idle == 1) return nested ? Take::kIdle : Take::kWait;
    return room > 0 ? Take::kOpen : Take::kWait;
}

void ConnShares::Took(const std::string& owner) {
    if (!owner.empty()) ++held_[owner];
}

void ConnShares::Gave(const std::string& owner) {
    if (owner.empty()) return;
    const auto it = held_.find(owner);
    if (it == held_.end()) return;
    // An owner is dropped at zero, so the map does not grow with everyone who ever connected.
    if (--it->second <= 0) held_.erase(it);
}

int ConnShares::Held(const std::string& owner) const {
    const auto it = held_.find(owner);
    return it == held_.end() ? 0 : it->second;
}

}  // namespace common::dbutil

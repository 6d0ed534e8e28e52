#pragma once

// Connections of the pool shared between their owners, as request bodies share their budget: a
// request's owner is its user (for a call with a session) or its client address. An owner holds
// at most its share of the pool while the pool may have to serve another; beyond its share it
// takes a connection only when that leaves one free for someone else, so that one user's long
// reports never hold every connection and another user's short request gets one soon. The last
// idle connection is that short lane: an owner that already holds one opens a connection of its
// own while the pool has room rather than take it, so the lane stays warm for a newcomer (a
// connection opened on a request has run none of the lists yet).
//
//   common::dbutil::DbOwnerScope owner("a:" + address);   // while the request runs on this thread
//   owner.Set(common::dbutil::UserDbOwner(user_id));      // once its session is known
//   // the pool's Acquire asks ConnShares::Choose for CurrentDbOwner()

#include <string>
#include <string_view>
#include <unordered_map>

namespace common::dbutil {

/// Names the owner of the connections this thread takes while it lives (the one before comes
/// back after it). Work outside the requests has no owner and no share.
class DbOwnerScope {
public:
    explicit DbOwnerScope(std::string owner);
    ~DbOwnerScope();
    DbOwnerScope(const DbOwnerScope&) = delete;
    DbOwnerScope& operator=(const DbOwnerScope&) = delete;
    void Set(std::string owner);

private:
    std::string previous_;
};

/// The owner named on this thread; empty outside a DbOwnerScope.
const std::string& CurrentDbOwner();

/// The owner of a signed-on user's connections.
std::string UserDbOwner(std::string_view user_id);

/// The connections of a share: `percent` of `max_open`, at least one.
int ConnShareOf(int max_open, int percent);

/// What each owner holds of one pool's connections. Not locked: the pool calls it under its own
/// lock.
class ConnShares {
public:
    explicit ConnShares(int share) : share_(share < 1 ? 1 : share) {}

    /// What a request of `owner` does, given the `idle` connections and the `room` to open more.
    enum class Take { kIdle, kOpen, kWait };
    /// An owner that holds none takes an idle connection, else opens one; while the pool has
    /// room it opens one rather than take the last idle one when that is another owner's (warm
    /// for its lists): `others_last` says so. One that holds some leaves the last idle
    /// connection to others, and beyond its share takes or opens one only when another stays
    /// free. `nested`: the asking thread holds one already and waits on itself unless it gets
    /// another, so within its share it may take the last. An empty owner (work off the requests)
    /// holds none.
    Take Choose(const std::string& owner, int idle, int room, bool nested = false,
                bool others_last = false) const;
    void Took(const std::string& owner);
    void Gave(const std::string& owner);
    int Held(const std::string& owner) const;
    int share() const { return share_; }

private:
    const int share_;
    std::unordered_map<std::string, int> held_;
};

}  // namespace common::dbutil

#pragma once

// A transaction run to its commit, run once more when the database chose it as a deadlock
// victim. Two writers that lock in different orders are rare once every writer takes a source
// bill's hold before any number lock, but a victim is still possible on any engine; the client
// reads a busy text, never the engine's.
//
//   const std::string id = common::dbutil::RunTransaction(db, [&](common::dbutil::Tx& tx) {
//       ... every read and write of the save ...
//       return number;
//   });

#include <string_view>
#include <type_traits>
#include <utility>

#include "common/dbutil/db.h"

namespace common::dbutil {

inline constexpr std::string_view kBusyText = "系统繁忙，请稍后重试";
inline constexpr std::string_view kNumberBusyText = "编号分配繁忙，请稍后重试";

/// A lock the database refused the transaction because waiting for it would have closed a cycle
/// (sp_getapplock answered -3, or the ERP's numbering procedure refused its lock). Its text is
/// the busy text of the lock.
class LockDeadlock : public zucommon::util::Error {
public:
    using Error::Error;
};

/// Whether `error` ends a transaction that lost a deadlock: SQL Server's error 1205 (SQLSTATE
/// 40001), or a LockDeadlock.
bool IsDeadlockVictim(const zucommon::util::Error& error);

/// What a transaction that lost a deadlock twice answers: a LockDeadlock as it is, any other
/// victim kBusyText (code 500) with the cause in the detail.
[[noreturn]] void ThrowBusy(const zucommon::util::Error& error);

/// Begins a transaction on `db`, runs `body` on it and commits. A deadlock victim (IsDeadlockVictim)
/// is rolled back and `body` runs once more on a new transaction; a second failure throws
/// ThrowBusy. `body` must not keep anything from a run that did not commit. Any other error rolls
/// back and passes. Returns what `body` returns.
template <class F>
auto RunTransaction(Db& db, F&& body) -> decltype(body(std::declval<Tx&>())) {
    using Out = decltype(body(std::declval<Tx&>()));
    for (int attempt = 1;; ++attempt) {
        try {
            auto tx = db.Begin();
            if constexpr (std::is_void_v<Out>) {
                body(*tx);
                tx->Commit();
                return;
            } else {
                Out out = body(*tx);
                tx->Commit();
                return out;
            }
        } catch (const zucommon::util::Error& e) {
            if (!IsDeadlockVictim(e)) throw;
            if (attempt >= 2) ThrowBusy(e);
        }
    }
}

}  // namespace common::dbutil

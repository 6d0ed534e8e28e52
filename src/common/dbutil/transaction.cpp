#include "common/dbutil/transaction.h"

#include <string>

namespace common::dbutil {
namespace {

// SQL Server's number for "chosen as the deadlock victim"; the transaction is rolled back.
constexpr int kDeadlockVictim = 1205;

}  // namespace

bool IsDeadlockVictim(const zucommon::util::Error& error) {
    if (dynamic_cast<const LockDeadlock*>(&error) != nullptr) return true;
    const auto* db_error = dynamic_cast<const DbError*>(&error);
    return db_error != nullptr &&
           (db_error->native_error() == kDeadlockVictim || db_error->sqlstate() == "40001");
}

void ThrowBusy(const zucommon::util::Error& error) {
    if (const auto* lock = dynamic_cast<const LockDeadlock*>(&error)) throw LockDeadlock(*lock);
    std::string detail = error.what();
    if (!error.detail().empty()) detail += ": " + error.detail();
    throw zucommon::util::Error(std::string(kBusyText), 500, std::move(detail));
}

}  // namespace common::dbutil

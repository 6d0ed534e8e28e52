#pragma once

// What the catalogue of a database says about one of its objects (a column, the parameters of a
// procedure), kept per database from the first time it is asked.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/dbutil/db.h"
#include "common/dbutil/text_util.h"

namespace common::dbutil {

/// Facts of type `Value` about named objects, one map for every database of the process, keyed
/// by Session::DatabaseId and the object's name in any case. The objects a server reads this way
/// are installed before it serves; one that is installed anew while it serves is forgotten by the
/// caller that notices it. Safe to use from several threads.
template <class Value>
class DatabaseFacts {
public:
    /// The fact kept for `name` in the session's database, else `read()` (kept from then on). A
    /// session that names no database reads each time. What `read` throws passes through, and
    /// nothing is kept.
    template <class Read>
    Value Get(Session& db, std::string_view name, Read&& read) {
        const uint64_t database = db.DatabaseId();
        if (database == 0) return read();
        std::pair<uint64_t, std::string> key{database, ToLowerAscii(name)};
        {
            std::lock_guard lock(mu_);
            if (const auto it = known_.find(key); it != known_.end()) return it->second;
        }
        Value value = read();
        std::lock_guard lock(mu_);
        known_.insert_or_assign(std::move(key), value);
        return value;
    }

    /// Drops what is kept for `name` in the session's database: the next Get reads it again.
    void Forget(Session& db, std::string_view name) {
        const uint64_t database = db.DatabaseId();
        if (database == 0) return;
        std::lock_guard lock(mu_);
        known_.erase({database, ToLowerAscii(name)});
    }

private:
    std::mutex mu_;
    std::map<std::pair<uint64_t, std::string>, Value> known_;
};

}  // namespace common::dbutil

#pragma once

// The transfer chain between warehouses: a transfer-out's audit can receive its goods at once at
// the receiving warehouse as an audited transfer-in.

#include <optional>
#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// The number of a transfer-in (other than `except_id`) that names transfer-out `moveout_id`;
/// nullopt when none does. Throws DbError.
std::optional<std::string> MoveInOfMoveOut(common::dbutil::Session& db, std::string_view moveout_id,
                                           std::string_view except_id = {});

/// Inside the caller's transaction: creates the audited transfer-in of transfer-out `moveout_id`
/// (dated today, its lines copied under the transfer-out's line numbers, into the staging and the
/// main tables where the generation keeps both), books it into the receiving warehouse's stock and
/// marks the transfer-out taken (`Flag` 1). Returns the new number, or nothing when a transfer-in
/// already names the transfer-out (then nothing is written). Throws DbError or Error.
std::optional<std::string> CreateMoveInFromMoveOut(common::dbutil::Session& tx, std::string_view moveout_id,
                                                   std::string_view user_id, int size_count);

}  // namespace services

#pragma once

// The print settings clients read and change: one print_setting row per bill kind.

#include <string>
#include <string_view>
#include <vector>

#include "services/option_setting.h"
#include "zucommon/util/json.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// The permission module of the print and option setting endpoints.
inline constexpr std::string_view kPermPrintSetting = "print_setting";
inline constexpr std::string_view kPermOptionSetting = "option_setting";

/// Every print_setting row ordered by order_index, as a row set.
zucommon::util::JsonArray PrintSettingRows(common::dbutil::Session& db);

/// The print_setting row `id` with the record's keys; a missing id gives the record's empty values.
zucommon::util::JsonObject PrintSettingObject(common::dbutil::Session& db, std::string_view id);

/// The columns of print_setting a client may change and their readings.
const std::vector<SettableColumn>& PrintSettingSettable();

}  // namespace services

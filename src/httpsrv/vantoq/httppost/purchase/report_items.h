#pragma once

// The filter items and check columns the purchase grid reports share.

#include <string_view>

#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::purchase {

/// A clearable item of a filter form's base group; an empty `type` is the plain input.
zucommon::model::WidgetItem FilterItem(std::string_view id, std::string_view type, std::string_view label);
/// A state menu "全部" (-1) / `no` (0) / `yes` (1), hidden once the client fixes it.
zucommon::model::WidgetItem StateMenuItem(std::string_view id, std::string_view label, std::string_view no,
                                          std::string_view yes);
/// A 0/1 check column of width 90 that the row card names `label`.
services::RptFieldDef CheckColumn(std::string_view id, std::string_view title, std::string_view label);

}  // namespace httpsrv::vantoq::httppost::purchase

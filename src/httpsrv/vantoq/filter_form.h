#pragma once

#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/model/ui.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq {

/// The query parameter `extra` as a JSON object: empty when absent, empty or null. Errcode 400
/// "无效的extra参数" for one that is no JSON object, and, when `bad_escape_refused`, for one that
/// cannot be URL-unescaped (else that one is empty too).
zucommon::util::JsonObject QueryExtra(Request& r, bool bad_escape_refused = false);

/// The form of `base` (group "base", "常用") and `pickers`, less what the query parameter
/// `extra` already holds: {datas, cache: true}. Errcode 400 for an `extra` that is not JSON.
Reply FilterFormReply(Request& r, const std::vector<zucommon::model::WidgetItem>& base,
                      const std::vector<zucommon::model::FilterWidget>& pickers);

}  // namespace httpsrv::vantoq

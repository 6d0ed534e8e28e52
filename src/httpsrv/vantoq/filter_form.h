#pragma once

#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/model/ui.h"

namespace httpsrv::vantoq {

/// The form of `base` (group "base", "常用") and `pickers`, less what the query parameter
/// `extra` already holds: {datas, cache: true}. Errcode 400 for an `extra` that is not JSON.
Reply FilterFormReply(Request& r, const std::vector<zucommon::model::WidgetItem>& base,
                      const std::vector<zucommon::model::FilterWidget>& pickers);

}  // namespace httpsrv::vantoq

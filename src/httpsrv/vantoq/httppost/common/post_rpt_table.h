#pragma once

#include <string>

#include "httpsrv/context.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::common {

/// Body of /rpt_table.dispose; `rpttag` is required, `app_id` is not used.
struct RptTableDisposeInput {
    std::string RptTag;
    std::string AppID;
};
void BindRecord(const zucommon::util::Json& value, RptTableDisposeInput& out);

/// /vantoq/rpt_table.dispose: drops the result table of one of the caller's report runs.
void RptTableDispose(Context& ctx);

}  // namespace httpsrv::vantoq::httppost::common

#pragma once

#include <string>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

// The report cache endpoint. Its route is open: the tag is checked before the session, which
// the handler checks itself.
namespace httpsrv::vantoq::httppost::common {

/// Body of /rpt_table.dispose; `rpttag` is required, `app_id` is not used.
struct RptTableDisposeInput {
    std::string RptTag;
    std::string AppID;
};
void BindRecord(const zucommon::util::Json& value, RptTableDisposeInput& out);

/// /vantoq/rpt_table.dispose: drops the result table of one of the caller's report runs.
Reply RptTableDispose(Request& r);

}  // namespace httpsrv::vantoq::httppost::common

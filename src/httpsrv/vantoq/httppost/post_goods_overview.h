#pragma once

#include <string>
#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "zucommon/util/json_fwd.h"

namespace httpsrv::vantoq::httppost {

/// Body of /goods.overview.
struct GoodsOverviewReq {
    std::string id;  // required
    std::string perm_id;
};
void BindRecord(const zucommon::util::Json& value, GoodsOverviewReq& out);

/// /vantoq/goods.overview: the goods card with its stock, retail, purchase and wholesale figures
/// over the places the user may see.
Reply GoodsOverview(Request& r);

}  // namespace httpsrv::vantoq::httppost

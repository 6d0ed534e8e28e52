#pragma once

// The goods structure analysis: stock and retail sales by one goods attribute, without report cache.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::report {

inline constexpr std::string_view kMissingTargetText = "缺少target参数";

Reply RptGoodsStructureAnalyseList(Request& r);

}  // namespace httpsrv::vantoq::httppost::report

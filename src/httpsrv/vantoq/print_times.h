#pragma once

#include <string_view>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq {

/// HandlerUpdatePrintTimes for a session route: binds IDData (the bill number), counts one more
/// print of the bill under `bill_type` and logs "打印" in SysLog under `module_name`.
///
///   Reply SaleOutboundPrint(Request& r) { return HandlerUpdatePrintTimes(r, "Wout", "仓库出货单"); }
Reply HandlerUpdatePrintTimes(Request& r, std::string_view bill_type, std::string_view module_name);

}  // namespace httpsrv::vantoq

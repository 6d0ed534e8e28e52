#pragma once

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace services {
struct BillKind;
}

namespace httpsrv::vantoq {

/// HandlerUpdatePrintTimes for a session route: binds IDData (the bill number), finds the bill of
/// `kind` under its hold (Error with the kind's not-found text for a number no bill has), counts
/// one more print of it under the kind's print type and logs "打印" in SysLog under its module.
///
///   Reply SaleOutboundPrint(Request& r) { return HandlerUpdatePrintTimes(r, Kind()); }
Reply HandlerUpdatePrintTimes(Request& r, const services::BillKind& kind);

}  // namespace httpsrv::vantoq

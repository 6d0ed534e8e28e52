#pragma once

// The report of distributed against delivered quantities: list, filter form, row UI and output-column
// chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

Reply RptSaleDistributeTrackList(Request& r);
Reply RptSaleDistributeTrackFilterGet(Request& r);
Reply RptSaleDistributeTrackUIGet(Request& r);
Reply RptSaleDistributeTrackOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

namespace httpsrv::vantoq::httppost::pf {

/// Forgets the report's configuration from uiconfig/rpt_sale_distribute_track.json (tests).
void ResetRptSaleDistributeTrackUIConfigForTest();

}  // namespace httpsrv::vantoq::httppost::pf

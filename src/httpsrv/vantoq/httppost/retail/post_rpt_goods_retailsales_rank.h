#pragma once

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/report_def.h"

namespace httpsrv::vantoq::httppost::retail {

/// The goods retail-sales ranking.
const services::ReportDef& RptGoodsRetailsalesRankDef();
/// The row card over the user's allowed ids (the supplier and profit rows only when allowed).
std::string RptGoodsRetailsalesRankUI(const std::vector<std::string>& allowed);

Reply RptGoodsRetailsalesRankList(Request& r);
Reply RptGoodsRetailsalesRankFilterGet(Request& r);
Reply RptGoodsRetailsalesRankUIGet(Request& r);
Reply RptGoodsRetailsalesRankOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::retail

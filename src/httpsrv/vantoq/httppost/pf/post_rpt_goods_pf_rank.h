#pragma once

// The goods wholesale ranking: list, filter form, ranking card and output-column chooser.

#include <string>
#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::pf {

/// The ranking card over the user's allowed ids (the supplier and profit rows only when allowed).
std::string rptGoodsPfRankUI(const std::vector<std::string>& allowed);

Reply RptGoodsPfRankList(Request& r);
Reply RptGoodsPfRankFilterGet(Request& r);
Reply RptGoodsPfRankUIGet(Request& r);
Reply RptGoodsPfRankOutput(Request& r);

}  // namespace httpsrv::vantoq::httppost::pf

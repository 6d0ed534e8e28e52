#pragma once

// The list endpoints declared as data (services::ListDef). The handler of a plain list is one
// line; a list that adds presentation keys or totals calls services::RunListDef itself:
//
//   Reply GoodsBaseNewoldList(Request& r) { return ListReply(r, kGoodsNewOld); }
//   // routes.cpp: {"/goods_base_newold.list", Gated<GoodsBaseNewoldList>}

#include <vector>

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/list_def.h"

namespace httpsrv::vantoq {

/// Binds RptQueryInput, runs `def` for the session's user (its right, its period, the report
/// runner) and replies `data` = the page, `extra` = the paging facts.
Reply ListReply(Request& r, const services::ListDef& def, const std::vector<services::RptProcArg>& extra_args = {});

}  // namespace httpsrv::vantoq

#pragma once

// The list endpoints declared as data (services::ListDef): the handler of every list is one line.
//
//   Reply GoodsBaseNewoldList(Request& r) { return ListReply(r, kGoodsNewOld); }
//   // routes.cpp: {"/goods_base_newold.list", Gated<GoodsBaseNewoldList>}

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"
#include "services/list_def.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq {

/// Binds RptQueryInput, runs `def` for the session's user (services::RunList) and replies
/// `data` = the page, `extra` = the paging facts and what a new run adds.
Reply ListReply(Request& r, const services::ListDef& def);
/// ListReply over an input the handler bound before it built `def` (a bad body is a 400 whatever
/// else fails).
Reply ListReply(Request& r, const zucommon::model::RptQueryInput& in, const services::ListDef& def);
/// The reply of a page: `data` its rows (written already when it has a body), `extra` its extra.
Reply PageReply(services::ListPage&& page);
/// The reply of one run of the runner: `data` its rows, `extra` its extra.
Reply RunReply(services::RptQueryResult&& res);

}  // namespace httpsrv::vantoq

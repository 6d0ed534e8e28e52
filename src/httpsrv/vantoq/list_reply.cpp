/*
 * Turns list results into replies: both ListReply overloads end in PageReply, and a result whose
 * body is already written is streamed while one without a body is sent as rows.
 */
#include "httpsrv/vantoq/list_reply.h"

#include "common/dbutil/db.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply ListReply(Request& r, const services::ListDef& def) {
    return ListReply(r, r.Bind<zucommon::model::RptQueryInput>(), def);
}

Reply ListReply(Request& r, const zucommon::model::RptQueryInput& in, const services::ListDef& def) {
    return PageReply(services::RunList(r.Db(), in, r.UserID(), def, services::PageRows::kBody));
}

Reply RunReply(services::RptQueryResult&& res) {
    // The body is tested before it is moved out, and `extra` goes along either way.
    if (res.body) return Reply::Streamed(std::move(*res.body), zucommon::util::Json(std::move(res.extra)));
    return Reply::Ok(zucommon::util::Json(std::move(res.rows)), zucommon::util::Json(std::move(res.extra)));
}

Reply PageReply(services::ListPage&& page) {
    if (page.body) return Reply::Streamed(std::move(*page.body), zucommon::util::Json(std::move(page.extra)));
    return Reply::Ok(std::move(page.rows), zucommon::util::Json(std::move(page.extra)));
}

}  // namespace httpsrv::vantoq

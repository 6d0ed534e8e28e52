#include "httpsrv/vantoq/list_reply.h"

#include "common/dbutil/db.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply ListReply(Request& r, const services::ListDef& def) {
    return ListReply(r, r.Bind<zucommon::model::RptQueryInput>(), def);
}

Reply ListReply(Request& r, const zucommon::model::RptQueryInput& in, const services::ListDef& def) {
    auto page = services::RunList(r.Db(), in, r.UserID(), def);
    return Reply::Ok(std::move(page.rows), zucommon::util::Json(std::move(page.extra)));
}

}  // namespace httpsrv::vantoq

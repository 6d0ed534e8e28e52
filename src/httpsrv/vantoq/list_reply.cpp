#include "httpsrv/vantoq/list_reply.h"

#include "common/dbutil/db.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply ListReply(Request& r, const services::ListDef& def, const std::vector<services::RptProcArg>& extra_args) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    const auto res = services::RunListDef(r.Db(), in, r.UserID(), def, extra_args);
    return Reply::Ok(res.rows, res.extra);
}

}  // namespace httpsrv::vantoq

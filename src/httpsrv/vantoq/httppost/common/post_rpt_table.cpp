#include "httpsrv/vantoq/httppost/common/post_rpt_table.h"

#include "common/dbutil/orm.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"

namespace httpsrv::vantoq::httppost::common {

void BindRecord(const zucommon::util::Json& value, RptTableDisposeInput& out) {
    zucommon::model::RecordReader r(value, "RptTableDisposeInput");
    r.Text("RptTag", "rpttag", out.RptTag, zucommon::model::Need::kRequired);
    r.Text("AppID", "app_id", out.AppID);
    r.Finish();
}

void RptTableDispose(Context& ctx) {
    const auto in = ctx.Bind<RptTableDisposeInput>();
    // The tag goes into SQL text: it is checked before anything else, the session included.
    services::CheckRptTag(in.RptTag);
    const auto user = httpbase::DoCheckSession(ctx);
    auto& db = ::common::dbutil::OpenOrmDBBase();
    services::RptTableDisposeBase(db, user.user_id, in.RptTag);
    httputil::JsonReplySuccess(ctx, zucommon::util::JsonObject());
}

}  // namespace httpsrv::vantoq::httppost::common

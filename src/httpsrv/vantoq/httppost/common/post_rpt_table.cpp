/*
 * Binds the body of the report-cache dispose request and carries it out in a fixed order: check
 * the tag, admit the session, then dispose of the result under the caller's user id. Success is
 * answered with an empty JSON object.
 */
#include "httpsrv/vantoq/httppost/common/post_rpt_table.h"

#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::common {

void BindRecord(const zucommon::util::Json& value, RptTableDisposeInput& out) {
    zucommon::model::RecordReader r(value, "RptTableDisposeInput");
    r.Text("RptTag", "rpttag", out.RptTag, zucommon::model::Need::kRequired);
    r.Text("AppID", "app_id", out.AppID);
    r.Finish();
}

Reply RptTableDispose(Request& r) {
    const auto in = r.Bind<RptTableDisposeInput>();
    // The tag goes into SQL text: it is checked before anything else, the session included.
    services::CheckRptTag(in.RptTag);
    // UserID() below is read only after this, so disposal runs for the admitted user.
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    services::RptTableDisposeBase(r.Db(), r.UserID(), in.RptTag);
    return Reply::Ok(zucommon::util::JsonObject());
}

}  // namespace httpsrv::vantoq::httppost::common

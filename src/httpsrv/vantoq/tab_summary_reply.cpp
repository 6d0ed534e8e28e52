/*
 * Answers a summary tab report's list and page; the list handler admits its own session, while the
 * page handler relies on one admitted before it runs.
 */
#include "httpsrv/vantoq/tab_summary_reply.h"

#include "httpsrv/vantoq/httpbase/gate.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq {

Reply TabSummaryListReply(Request& r, const services::TabSummaryDef& def) {
    const auto in = r.Bind<services::TabSummaryRequest>();
    const services::SummaryTab& tab = services::SummaryTabOf(def, r.Http().Query("sum"), in);
    // Must precede the r.UserID() below, which needs the admitted session.
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    return Reply::Ok(zucommon::util::Json(services::TabSummaryList(r.Db(), r.UserID(), def, tab, in)));
}

Reply TabSummaryUIReply(Request& r, const services::TabSummaryDef& def) {
    return Reply::Ok(services::TabSummaryPage(r.Db(), r.UserID(), def));
}

}  // namespace httpsrv::vantoq

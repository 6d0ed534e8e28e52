/*
 * Turns a declared list into an endpoint: the bound request and the session's user id go to
 * RunListDef, whose rows and extra are moved into the reply.
 */
#include "services/list_route.h"

#include "common/dbutil/orm.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/vantoq/httpbase/gate.h"

namespace services {

void ListEndpoint(httpsrv::Context& ctx, const ListDef& def) {
    const auto in = ctx.Bind<zucommon::model::RptQueryInput>();
    const auto user = httpsrv::vantoq::httpbase::DoCheckSession(ctx);
    auto& db = ::common::dbutil::OpenOrmDBBase();
    auto res = RunListDef(db, in, user.user_id, def);
    httpsrv::httputil::JsonReplySuccess(ctx, std::move(res.rows), std::move(res.extra));
}

}  // namespace services

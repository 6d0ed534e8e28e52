#include "httpsrv/vantoq/httppost/post_print_setting.h"

#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/print_setting.h"
#include "zucommon/model/request.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

void PrintSettingList(Context& ctx) {
    const auto user = httpbase::DoCheckSession(ctx);
    auto& db = common::dbutil::OpenOrmDBBase();
    services::CheckPermissionEx(db, user, services::kPermPrintSetting, services::rule::kGet);
    httputil::JsonReplySuccess(ctx, services::PrintSettingRows(db));
}

void PrintSettingGet(Context& ctx) {
    const auto req = ctx.Bind<zucommon::model::GetData>();
    httpbase::DoCheckSession(ctx);
    auto& db = common::dbutil::OpenOrmDBBase();
    httputil::JsonReplySuccess(ctx, services::PrintSettingObject(db, zucommon::util::TrimBlanks(req.ID)));
}

void PrintSettingSet(Context& ctx) {
    const auto req = ctx.Bind<zucommon::model::SetData>();
    const auto user = httpbase::DoCheckSession(ctx);
    const auto change = services::SetColumns(req.Fields, req.Data, services::PrintSettingSettable());
    if (change.empty()) {
        httputil::JsonReplySuccess(ctx);
        return;
    }
    auto& db = common::dbutil::OpenOrmDBBase();
    services::CheckPermissionEx(db, user, services::kPermPrintSetting, services::rule::kSet);
    services::UpdateColumnsById(db, common::dbutil::FullTableName("print_setting"), req.ID, change);
    zucommon::util::JsonObject data;
    data["id"] = req.ID;
    httputil::JsonReplySuccess(ctx, std::move(data));
}

}  // namespace httpsrv::vantoq::httppost

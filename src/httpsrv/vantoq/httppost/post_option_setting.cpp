#include "httpsrv/vantoq/httppost/post_option_setting.h"

#include "common/dbutil/names.h"
#include "common/dbutil/orm.h"
#include "httpsrv/httputil/reply.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/print_setting.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"

namespace httpsrv::vantoq::httppost {

void BindRecord(const zucommon::util::Json& value, OptionSettingGetRequest& out) {
    zucommon::model::RecordReader r(value, "OptionSettingGetRequest");
    r.Text("ID", "id", out.ID);
    r.Texts("IDs", "ids", out.IDs);
    r.Finish();
}

void OptionSettingList(Context& ctx) {
    const auto user = httpbase::DoCheckSession(ctx);
    auto& db = common::dbutil::OpenOrmDBBase();
    services::CheckPermissionEx(db, user, services::kPermOptionSetting, services::rule::kGet);
    httputil::JsonReplySuccess(ctx, services::OptionSettingGroups(db));
}

void OptionSettingGet(Context& ctx) {
    const auto req = ctx.Bind<OptionSettingGetRequest>();
    httpbase::DoCheckSession(ctx);
    auto& db = common::dbutil::OpenOrmDBBase();
    if (!req.ID.empty()) {
        httputil::JsonReplySuccess(ctx, services::OptionSettingIdContent(db, req.ID));
    } else if (!req.IDs.empty()) {
        httputil::JsonReplySuccess(ctx, services::OptionSettingIdContents(db, req.IDs));
    } else {
        httputil::JsonReplySuccess(ctx);
    }
}

void OptionSettingSet(Context& ctx) {
    const auto req = ctx.Bind<zucommon::model::SetData>();
    const auto user = httpbase::DoCheckSession(ctx);
    const auto change = services::SetColumns(req.Fields, req.Data, services::OptionSettingSettable());
    if (change.empty()) {
        httputil::JsonReplySuccess(ctx);
        return;
    }
    auto& db = common::dbutil::OpenOrmDBBase();
    services::CheckPermissionEx(db, user, services::kPermOptionSetting, services::rule::kSet);
    services::UpdateColumnsById(db, common::dbutil::FullTableName("option_setting"), req.ID, change);
    zucommon::util::JsonObject data;
    data["id"] = req.ID;
    httputil::JsonReplySuccess(ctx, std::move(data));
}

}  // namespace httpsrv::vantoq::httppost

/*
 * Lists, reads and changes option settings, leaving the data work to the services layer. The
 * handlers decide which service call fits the body and which right is needed first.
 */
#include "httpsrv/vantoq/httppost/post_option_setting.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/print_setting.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

void BindRecord(const zucommon::util::Json& value, OptionSettingGetRequest& out) {
    zucommon::model::RecordReader r(value, "OptionSettingGetRequest");
    r.Text("ID", "id", out.ID);
    r.Texts("IDs", "ids", out.IDs);
    r.Finish();
}

Reply OptionSettingList(Request& r) {
    r.Require(services::kPermOptionSetting, services::rule::kGet);
    return Reply::Ok(services::OptionSettingGroups(r.Db()));
}

// A single id wins over the list: with id "5" and ids ["6"] only setting 5 is returned. With
// neither, the reply is OK without data.
Reply OptionSettingGet(Request& r) {
    const auto in = r.Bind<OptionSettingGetRequest>();
    if (!in.ID.empty()) return Reply::Ok(services::OptionSettingIdContent(r.Db(), in.ID));
    if (!in.IDs.empty()) return Reply::Ok(services::OptionSettingIdContents(r.Db(), in.IDs));
    return Reply::Ok();
}

Reply OptionSettingSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto change = services::ReadSetColumns(in.Fields, in.Data, services::OptionSettingSettable());
    // Nothing settable named: no database access, no rights check.
    if (change.empty()) return Reply::Ok();
    // The right has to be checked before the update below, which is given no user to check.
    r.Require(services::kPermOptionSetting, services::rule::kSet);
    services::UpdateColumnsById(r.Db(), common::dbutil::FullTableName("option_setting"), in.ID, change);
    // The id is echoed from the request, not read back from the table.
    zucommon::util::JsonObject data;
    data["id"] = in.ID;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost

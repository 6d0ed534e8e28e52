/*
 * Lists, reads and changes print settings, with the SQL left to services. Listing and changing ask
 * for a right on the print setting permission, while reading one does not. A change is first
 * reduced to the settable columns, and that result decides whether anything else happens.
 */
#include "httpsrv/vantoq/httppost/post_print_setting.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/option_setting.h"
#include "services/permission.h"
#include "services/print_setting.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"
#include "zucommon/util/text.h"

namespace httpsrv::vantoq::httppost {

Reply PrintSettingList(Request& r) {
    r.Require(services::kPermPrintSetting, services::rule::kGet);
    return Reply::Ok(services::PrintSettingRows(r.Db()));
}

// The id is trimmed of blanks before the lookup, which PrintSettingSet does not do.
Reply PrintSettingGet(Request& r) {
    const auto in = r.Bind<zucommon::model::GetData>();
    return Reply::Ok(services::PrintSettingObject(r.Db(), zucommon::util::TrimBlanks(in.ID)));
}

Reply PrintSettingSet(Request& r) {
    const auto in = r.Bind<zucommon::model::SetData>();
    const auto change = services::ReadSetColumns(in.Fields, in.Data, services::PrintSettingSettable());
    // Nothing settable named: no database access, no rights check.
    if (change.empty()) return Reply::Ok();
    r.Require(services::kPermPrintSetting, services::rule::kSet);
    services::UpdateColumnsById(r.Db(), common::dbutil::FullTableName("print_setting"), in.ID, change);
    // Only a real change returns the id; the early return above sends no data.
    zucommon::util::JsonObject data;
    data["id"] = in.ID;
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost

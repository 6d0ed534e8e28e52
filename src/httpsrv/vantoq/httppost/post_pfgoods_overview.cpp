#include "httpsrv/vantoq/httppost/post_pfgoods_overview.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "services/goods_overview.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Json;

// The modules whose display rules the wholesale overview page may be asked to follow.
const std::vector<std::string_view> kPfOverviewModules = {
    "rpt_pfgoods_overview", "rpt_pfgoods_overview_detail", "rpt_goods_base_detail"};

}  // namespace

void BindRecord(const Json& value, PfGoodsOverviewReq& out) {
    zucommon::model::RecordReader r(value, "PfGoodsOverviewReq");
    r.Text("ID", "id", out.id, zucommon::model::Need::kRequired);
    r.Text("PermID", "perm_id", out.perm_id);
    r.Finish();
}

Reply PfGoodsOverview(Request& r) {
    const auto in = r.Bind<PfGoodsOverviewReq>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    const auto flags = services::GoodsOverviewFlags(db, user, in.perm_id, kPfOverviewModules);
    auto card = services::GoodsOverviewCard(db, in.id, flags);
    if (!card) return Reply::Ok(Json(nullptr), services::OverviewFlagsExtra(flags));
    services::AddOverviewStock(db, in.id, user, services::OverviewStock::kOpenOwnShops, *card);
    services::AddOverviewWholesale(db, in.id, user, true, *card);
    return Reply::Ok(*card, services::OverviewFlagsExtra(flags));
}

}  // namespace httpsrv::vantoq::httppost

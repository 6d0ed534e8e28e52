#include "httpsrv/vantoq/httppost/post_pfgoods_overview.h"

#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "services/goods_overview.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

using zucommon::util::Json;

// The modules whose display rules the wholesale overview page may be asked to follow.
const std::vector<std::string_view> kPfOverviewModules = {
    "rpt_pfgoods_overview", "rpt_pfgoods_overview_detail", "rpt_goods_base_detail"};

const services::RptFieldMap kCustomerColumns = {
    {"customer_code", services::OverviewColumn("customer_code", "客户", false)},
    {"qty", services::OverviewColumn("qty", "购买数量", true)},
    {"times", services::OverviewColumn("times", "购买次数", true)},
    {"last_date", services::OverviewColumn("last_date", "上次购买", false)},
};

}  // namespace

Reply PfGoodsOverviewSalesCustomerDetail(Request& r) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    services::OverviewListDef def;
    def.api_name = "pfgoods.overview.sales.customer.detail.list";
    def.procedure = "p_pfgoods_overview_sales_customer_detail_list";
    def.columns = &kCustomerColumns;
    def.default_items = {"customer_code", "qty", "times", "last_date"};
    def.filter_defs = {{{"param", "goods_id"}, {"param_type", "string"}},
                       {{"param", "warehouses"}, {"param_type", "string_slice"}},
                       {{"param", "date_begin"}, {"param_type", "string"}},
                       {{"param", "date_end"}, {"param_type", "string"}}};
    const auto res = services::OverviewRunnerList(r.Db(), in, r.UserID(), def);
    return Reply::Ok(res.rows, res.extra);
}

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

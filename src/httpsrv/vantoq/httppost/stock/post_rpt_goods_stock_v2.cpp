#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_v2.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "services/list_def.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::stock {

struct RptGoodsStockDetailRequest {
    std::string GoodsID;
    std::string RptTag;
};

namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The clients whose show_cost right opens the cost columns of this report.
constexpr std::string_view kCostApps[] = {"rpt_goods_stock", "rpt_goods_stock_v2"};
// The report table's columns a client may sort by.
constexpr std::string_view kSortable[] = {"goods_id", "goods_name",  "qty",        "ware_qty",  "shop_qty",
                                          "amount",   "cost_amount", "unit_price", "cost_price"};

bool ShowCost(dbutil::Session& db, std::string_view user, std::string_view app_id) {
    if (std::find(std::begin(kCostApps), std::end(kCostApps), app_id) == std::end(kCostApps)) return false;
    return services::HasPermissionByAppID(db, user, app_id, "show_cost").granted;
}

JsonObject Column(std::string_view field, std::string_view title, int width, bool numeric,
                  bool red_below_zero) {
    JsonObject d;
    d["field"] = field;
    d["title"] = title;
    d["fixedWidth"] = width;
    if (numeric) d["numeric"] = true;
    if (red_below_zero) d["lt0TextColor"] = "error";
    return d;
}

services::RptFieldMap Columns(int64_t stock_type) {
    const char* qty = stock_type == 1 ? "可用库存" : stock_type == 2 ? "在途库存" : "库存";
    const std::string ware = std::string("仓库") + qty, shop = std::string("店铺") + qty;
    services::RptFieldMap map;
    JsonObject avatar = Column("avatar_url", "图片", 60, false, false);
    avatar["cellType"] = "image";
    JsonObject name;
    name["field"] = "goods_name";
    name["title"] = "品名";
    name["minimumWidth"] = 120;
    name["cwmode"] = "lastColumnFill";
    std::vector<JsonObject> all = {Column("goods_id", "货号", 120, false, false),
                                   avatar,
                                   name,
                                   Column("qty", qty, 90, true, true),
                                   Column("ware_qty", ware, 90, true, true),
                                   Column("shop_qty", shop, 90, true, true),
                                   Column("unit_price", "吊牌价", 90, true, false),
                                   Column("cost_price", "成本价", 90, true, false),
                                   Column("amount", "吊牌额", 100, true, true),
                                   Column("cost_amount", "成本额", 100, true, true)};
    for (int k = 2; k <= 6; ++k)
        all.push_back(
            Column("unit_price" + std::to_string(k), "吊牌价" + std::to_string(k), 90, true, false));
    for (JsonObject& d : all) {
        const std::string id(d.at("field").as_string());
        map.emplace(id, std::move(d));
    }
    return map;
}

std::vector<services::FilterDecl> Filters() {
    std::vector<services::FilterDecl> out;
    const auto add = [&](const char* param, const char* type, const char* id_field = "") {
        services::FilterDecl d;
        d.param = param;
        d.param_type = type;
        d.id_field = id_field;
        out.push_back(std::move(d));
    };
    for (const char* p : {"stock_item_type", "stock_state", "stock_type"})
        add(p, "int");
    for (const char* p : {"keywords", "code", "barcode"})
        add(p, "string");
    add("goodses", "string_slice", "goods_no");
    for (const char* p :
         {"brands", "categories", "categories2", "years", "seasons", "ware_regions", "shop_regions"})
        add(p, "string_slice");
    add("warehouses", "string_slice", "warehouse_no");
    add("shops", "string_slice", "customer_id");
    for (const char* p : {"opn_modes", "suppliers", "sexes"})
        add(p, "string_slice");
    return out;
}

std::vector<services::RptProcArg> Args(const services::ListArgsFor& call) {
    std::vector<services::RptProcArg> args;
    if (common::config::ReadConfig().custom.recalc_stock_end_date_use_today)
        args.push_back({"@stockEndDateUseToday = ?", dbutil::Value(true)});
    if (ShowCost(call.db, call.user_id, call.in.AppID))
        args.push_back({"@show_cost = ?", dbutil::Value(true)});
    return args;
}

bool IsCost(std::string_view field) {
    return field == "cost_price" || field == "cost_amount";
}

}  // namespace

void BindRecord(const Json& value, RptGoodsStockDetailRequest& out) {
    zucommon::model::RecordReader r(value, "RptGoodsStockDetailData");
    r.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    r.Text("RptTag", "rpttag", out.RptTag, zucommon::model::Need::kRequired);
    r.Finish();
}

Reply RptGoodsStockV2List(Request& r) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    const auto& config = common::config::ReadConfig();
    int64_t stock_type = 0;
    bool both_places = false;
    // A filter object, even an empty one, asks for the place columns; no filter does not.
    const Json body = zucommon::model::ParseRequestBody(r.Body());
    const Json* sent = body.is_object() ? body.as_object().if_contains("filter") : nullptr;
    const bool has_filter = sent && sent->is_object();
    if (const Json* t = in.Filter.if_contains("stock_type"))
        stock_type = zucommon::util::TryCastInt64(*t).value_or(0);
    if (has_filter) {
        const Json* places = in.Filter.if_contains("stock_item_type");
        both_places =
            !places || !zucommon::util::TryCastInt64(*places) || *zucommon::util::TryCastInt64(*places) == 0;
    }
    services::ListDef def{.api_name = "rpt_goods_stock_v2.list",
                          .procedure = "p_rpt_goods_stock_v2_list",
                          .columns = Columns(has_filter ? stock_type : 0),
                          .default_items = {"goods_id", "avatar_url", "goods_name", "qty"},
                          .filters = Filters()};
    if (both_places) def.default_items.insert(def.default_items.end(), {"ware_qty", "shop_qty"});
    def.default_items.insert(def.default_items.end(), {"unit_price", "amount"});
    for (const std::string& f : config.custom.goods_stock_rpt_extra_out_goods_fields)
        if (def.columns.contains(f)) def.default_items.push_back(f);
    const bool cost = ShowCost(r.Db(), r.UserID(), in.AppID);
    if (cost) def.default_items.insert(def.default_items.end(), {"cost_price", "cost_amount"});
    // Without the right, cost is neither shown, asked for nor sorted by.
    if (!cost) {
        std::erase_if(in.OutFields, [](const std::string& f) { return IsCost(f); });
        def.hidden_items = {"cost_price", "cost_amount"};
    }
    std::erase_if(in.Orderby, [&](const auto& o) {
        return (!cost && IsCost(o.Field)) ||
               std::find(std::begin(kSortable), std::end(kSortable), o.Field) == std::end(kSortable);
    });
    def.args = Args;
    def.grid = services::ListGrid{.allow_sorting = false};
    def.totals = {{"qty", "sum(qty)"},
                  {"ware_qty", "sum(ware_qty)"},
                  {"shop_qty", "sum(shop_qty)"},
                  {"amount", "sum(amount)", true}};
    if (cost) def.totals.push_back({"cost_amount", "sum(cost_amount)", true});
    def.totals_zero_when_empty = true;
    def.drop_finished_at_once = true;  // the detail table stays for the unfolding
    auto page = services::RunList(r.Db(), in, r.UserID(), def);
    return Reply::Ok(std::move(page.rows), Json(std::move(page.extra)));
}

Reply RptGoodsStockDetailV2Get(Request& r) {
    const auto in = r.Bind<RptGoodsStockDetailRequest>();
    auto& db = r.Db();
    const auto goods = db.Query(
        "select rtrim(Goods_No) goods_code, rtrim(Goods_Name) goods_name, Size_Class size_class from Goods "
        "where Goods_No = ?",
        in.GoodsID);
    if (goods.empty()) return Reply::Null();
    // Only a tag of the runner's form names a table; the name is a quoted identifier.
    if (!services::IsServerRptTag(in.RptTag))
        throw zucommon::util::Error(std::string(services::kRptTagSpecialCharsText));
    const std::string table = dbutil::RptDataTableName(in.RptTag + "_detail");
    JsonObject out = dbutil::BaseSQLRows2JsonArray(goods)[0].as_object();
    out["sizes"] = dbutil::BaseSQLRows2JsonArray(
        db.Query("select size_id id, min(size_index) size_index from " + table +
                     " where goods_id = ? group by size_id order by min(size_index)",
                 in.GoodsID));
    out["detail"] = dbutil::BaseSQLRows2JsonArray(
        db.Query("select color_id, color_name, size_id, sum(quantity) quantity from " + table +
                     " where goods_id = ? group by color_id, color_name, size_id having sum(quantity) <> 0 "
                     "order by color_id",
                 in.GoodsID));
    return Reply::Ok(Json(std::move(out)));
}

}  // namespace httpsrv::vantoq::httppost::stock

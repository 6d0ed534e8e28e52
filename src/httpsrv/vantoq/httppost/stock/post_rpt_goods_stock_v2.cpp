/*
 * Serves a goods stock report and the layout its client draws it with. The list has a stored
 * procedure fill a run and returns a page of it; the detail call sends the run's tag back with a
 * goods number and reads sizes and cells from the run's detail table, so it needs an earlier list
 * run of the same user. The layout call names that detail call, the sort fields and the totals,
 * and these names must match what the list delivers. List, procedure arguments and layout all
 * decide on cost through ShowCost.
 */
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_v2.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/stock/sql/rpt_goods_stock_v2_cells.h"
#include "httpsrv/vantoq/httppost/stock/sql/rpt_goods_stock_v2_sizes.h"
#include "httpsrv/vantoq/httppost/stock/stock_filters.h"
#include "httpsrv/vantoq/list_reply.h"
#include "services/list_def.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::stock {

// The goods number is only ever bound as a value, while the tag becomes part of a table name and
// is checked for that before use.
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

// The app id is sent by the client, so an id outside kCostApps is refused before permissions are
// asked; a show_cost right held under another app does not open cost here.
bool ShowCost(dbutil::Session& db, std::string_view user, std::string_view app_id) {
    if (std::find(std::begin(kCostApps), std::end(kCostApps), app_id) == std::end(kCostApps)) return false;
    return services::HasPermissionByAppID(db, user, app_id, "show_cost").granted;
}

// The optional keys are left out when they do not apply, not written as false.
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

// Only the titles depend on the stock type, the field names do not, so defaults, totals and
// sorting work for every type. Type 1 gives 可用库存 and, for the warehouses, 仓库可用库存; type 2 gives
// 在途库存; anything else the plain 库存.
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
    // unit_price2 to unit_price6 are known columns but not shown by default; the list adds them
    // when the configuration names them.
    for (int k = 2; k <= 6; ++k)
        all.push_back(
            Column("unit_price" + std::to_string(k), "吊牌价" + std::to_string(k), 90, true, false));
    // The key is a string of its own because the object it was read from is moved into the map in
    // the same call.
    for (JsonObject& d : all) {
        const std::string id(d.at("field").as_string());
        map.emplace(id, std::move(d));
    }
    return map;
}

// Handed to the list runner as a callback. A switch that is off is left out instead of sent as
// false, so the procedure needs defaults for both parameters. The cost right is looked up again
// here with the same app id, which keeps the procedure in step with the columns.
std::vector<services::RptProcArg> Args(const services::ListArgsFor& call) {
    std::vector<services::RptProcArg> args;
    if (common::config::ReadConfig().custom.recalc_stock_end_date_use_today)
        args.push_back({"@stockEndDateUseToday = ?", dbutil::Value(true)});
    if (ShowCost(call.db, call.user_id, call.in.AppID))
        args.push_back({"@show_cost = ?", dbutil::Value(true)});
    return args;
}

// A query flag, read as a flag text is: "1", "t", "true" and their upper-case forms are yes,
// anything else no.
bool QueryFlag(Request& r, std::string_view name) {
    const Json text(r.Http().Query(name));
    return zucommon::util::ClientLooseFlag(&text);
}

// These two fields are dropped from the output and from sorting when the right is missing. A
// further cost column has to be added here and to hidden_items alike.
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

// The definition is put together anew for each request, because titles, default columns and totals
// vary with the filter and with the user's cost right.
Reply RptGoodsStockV2List(Request& r) {
    auto in = r.Bind<zucommon::model::RptQueryInput>();
    const auto& config = common::config::ReadConfig();
    int64_t stock_type = 0;
    bool both_places = false;
    // A filter object, even an empty one, asks for the place columns; no filter does not.
    const Json body = zucommon::model::ParseRequestBody(r.Body());
    // This points into body, which must stay alive while it is used. A body that is not an object,
    // or a filter that is null or a plain value, counts as no filter.
    const Json* sent = body.is_object() ? body.as_object().if_contains("filter") : nullptr;
    const bool has_filter = sent && sent->is_object();
    // The titles and the place columns follow the kinds the procedure is given.
    const auto& filters = services::RptGoodsStockV2ListFilters();
    stock_type = services::FilterInteger(filters, "stock_type", in.Filter).value_or(0);
    // A filter that yields no stock_item_type is read as 0 and shows both place columns; any other
    // number leaves them out.
    if (has_filter)
        both_places = services::FilterInteger(filters, "stock_item_type", in.Filter).value_or(0) == 0;
    // page_columns carries more than the grid can show: brand_name and category_name have no
    // column in the map, but the item widget of RptGoodsStockUIV2Get prints them.
    services::ListDef def{
        .api_name = "rpt_goods_stock_v2.list",
        .procedure = "p_rpt_goods_stock_v2_list",
        .columns = Columns(has_filter ? stock_type : 0),
        .default_items = {"goods_id", "avatar_url", "goods_name", "qty"},
        .filters = services::RptGoodsStockV2ListFilters(),
        .page_columns = {"id", "goods_id", "goods_name", "avatar_url", "brand_name", "category_name",
                         "category2_name", "qty", "ware_qty", "shop_qty", "amount", "unit_price",
                         "unit_price2", "unit_price3", "unit_price4", "unit_price5", "unit_price6",
                         "cost_amount", "cost_price"}};
    if (both_places) def.default_items.insert(def.default_items.end(), {"ware_qty", "shop_qty"});
    def.default_items.insert(def.default_items.end(), {"unit_price", "amount"});
    // Names the column map does not know are passed over, so a stray entry in the configuration
    // adds no column.
    for (const std::string& f : config.custom.goods_stock_rpt_extra_out_goods_fields)
        if (def.columns.contains(f)) def.default_items.push_back(f);
    const bool cost = ShowCost(r.Db(), r.UserID(), in.AppID);
    if (cost) def.default_items.insert(def.default_items.end(), {"cost_price", "cost_amount"});
    // Without the right, cost is neither shown, asked for nor sorted by.
    if (!cost) {
        std::erase_if(in.OutFields, [](const std::string& f) { return IsCost(f); });
        def.hidden_items = {"cost_price", "cost_amount"};
    }
    // A sort field outside kSortable is dropped without an error: brand_name is on the page, yet
    // sorting by it has no effect. Cost fields go as well when the right is missing, since the
    // order of the rows alone would tell which goods cost more.
    std::erase_if(in.Orderby, [&](const auto& o) {
        return (!cost && IsCost(o.Field)) ||
               std::find(std::begin(kSortable), std::end(kSortable), o.Field) == std::end(kSortable);
    });
    def.args = Args;
    // The grid does not sort by itself; the choices come from the orderby list of
    // RptGoodsStockUIV2Get and pass through the filter above.
    def.grid = services::ListGrid{.allow_sorting = false};
    def.totals = {{"qty", "sum(qty)"},
                  {"ware_qty", "sum(ware_qty)"},
                  {"shop_qty", "sum(shop_qty)"},
                  {"amount", "sum(amount)", true}};
    if (cost) def.totals.push_back({"cost_amount", "sum(cost_amount)", true});
    // In SQL a sum over no rows is null, so an empty report has to be told to show zeros.
    def.totals_zero_when_empty = true;
    def.drop_finished_at_once = true;  // the detail table stays for the unfolding
    return PageReply(services::RunList(r.Db(), in, r.UserID(), def, services::PageRows::kBody));
}

Reply RptGoodsStockFilterV2Get(Request& r) {
    const bool warehouses = QueryFlag(r, "contain_warehouse"), shops = QueryFlag(r, "contain_shop");
    (void)r.UserID();  // a session is enough
    zucommon::model::FilterWidget base;
    base.ID = "base";
    base.Name = "常用";
    base.WidgetName = "FilterCustomWidget";
    zucommon::model::WidgetItem state;
    state.ID = "stock_state";
    state.Type = "menu";
    state.Label = "库存状态";
    state.Clearable = true;
    state.HideWhenSelect = true;
    // Only the first pair spells out its type; the loop deduces the list from it and the other
    // braces convert. The choice for everything is "-1", because "0" is a real one, goods with
    // stock.
    for (const auto& [id, name] :
         {std::pair{"-1", "全部"}, {"0", "有库存"}, {"1", "正数库存"}, {"2", "负数库存"}}) {
        JsonObject item;
        item["id"] = id;
        item["name"] = name;
        state.Items.push_back(std::move(item));
    }
    base.WidgetItems.push_back(std::move(state));
    JsonArray datas;
    datas.emplace_back(zucommon::model::ToJson(base));
    // The supplier picker is always part of the menu; the warehouse and shop pickers depend on the
    // query.
    for (const auto& w : StockFilterPickers({.warehouses = warehouses, .shops = shops, .suppliers = true}))
        datas.emplace_back(zucommon::model::ToJson(w));
    JsonObject out;
    out["datas"] = std::move(datas);
    // The menu is made from the two query flags alone and may be cached. The layout below depends
    // on the user's cost right and says false here.
    out["cache"] = true;
    return Reply::Ok(Json(std::move(out)));
}

Reply RptGoodsStockUIV2Get(Request& r) {
    // The split by place needs both flags; with one of them, sort choices, footer and extra row
    // stay with the total quantity.
    const bool both = QueryFlag(r, "contain_warehouse") && QueryFlag(r, "contain_shop");
    const std::string app_id = r.Http().Query("app_id");
    // The kind of stock is an integer text, as the list's filter casts it.
    const std::string qty =
        zucommon::util::CastInt64(Json(r.Http().Query("stock_type"))) == 1 ? "可用库存" : "库存";
    const bool cost = !app_id.empty() && ShowCost(r.Db(), r.UserID(), app_id);
    const auto& extra_fields = common::config::ReadConfig().custom.goods_stock_rpt_extra_out_goods_fields;

    JsonArray orderby;
    // Each field offered here must also stand in kSortable, otherwise the list drops the choice
    // silently.
    const auto sort = [&](std::string_view field, std::string_view name, int order = 0) {
        JsonObject o;
        o["field"] = field;
        o["name"] = name;
        o["order"] = order;
        orderby.emplace_back(std::move(o));
    };
    sort("goods_id", "货号", 1);
    sort("goods_name", "品名");
    sort("qty", qty);
    if (both) {
        sort("ware_qty", "仓库" + qty);
        sort("shop_qty", "店铺" + qty);
    }
    sort("unit_price", "吊牌价");
    sort("amount", "吊牌额");
    if (cost) {
        sort("cost_price", "成本价");
        sort("cost_amount", "成本额");
    }

    // The widget texts as the client reads them (its sizes are doubles: 18.0, 8.0).
    const auto text = [](const std::string& t) { return R"({"widget": "Text", "text": ")" + t + R"("})"; };
    // For qty this gives the text {{qty}}, a placeholder for the client to fill. These helpers
    // join strings without escaping, so only texts free of quotes and backslashes may be passed.
    const auto value = [](std::string_view key) {
        return R"({"widget": "Text", "text": "{{)" + std::string(key) +
               R"(}}","style":{"color":"primary","fontSize":18.0}})";
    };
    const std::string gap10 = R"({"widget": "SizedBox", "width": 10})";
    // The placeholders bear the names of the list's totals; a total renamed there has to be
    // renamed here.
    std::string footer = R"({"widget": "Row", "children": [)" + text(qty + ":") + "," + value("qty") + "," +
                         gap10 + "," + text("吊牌额:") + "," + value("amount");
    if (cost) footer += "," + gap10 + "," + text("成本额:") + "," + value("cost_amount");
    if (both)
        footer += "," + gap10 + "," + text("仓库" + qty + ":") + "," + value("ware_qty") + "," + gap10 + "," +
                  text("店铺" + qty + ":") + "," + value("shop_qty");
    footer += "]}";

    std::vector<std::string> entries;
    const auto label = [](std::string_view l, std::string_view f) {
        return R"({"label": ")" + std::string(l) + R"(", "field": ")" + std::string(f) + R"("})";
    };
    if (both) entries.insert(entries.end(), {label("仓库", "ware_qty"), label("店铺", "shop_qty")});
    if (cost) entries.insert(entries.end(), {label("成本价", "cost_price"), label("成本额", "cost_amount")});
    // A configured name counts only when it equals unit_price2 to unit_price6, and the label takes
    // its number from k: unit_price3 becomes 吊牌价3. Other configured text does not get into the
    // JSON.
    for (const std::string& f : extra_fields)
        for (int k = 2; k <= 6; ++k)
            if (f == "unit_price" + std::to_string(k))
                entries.push_back(label("吊牌价" + std::to_string(k), f));
    // The result is a list of rows with at most one row in it. Two entries a and b give
    // [[a,spacer,b]]; none gives [] and not [[]], which would be an empty row.
    std::string extra_rows = "[";
    if (!entries.empty()) {
        extra_rows += "[";
        for (size_t i = 0; i < entries.size(); ++i)
            extra_rows += (i > 0 ? R"(,{"widget":"SizedBox","width":8.0},)" : "") + entries[i];
        extra_rows += "]";
    }
    extra_rows += "]";
    // The client fills the bare {{ _str_ }} member: the item widget is a template, not JSON.
    const std::string item =
        R"({"widget": "GoodsFlodColorSizeDatasWidget", "data": {{ _str_ }}, "showIndex": true, )"
        R"("titleField": "goods_name", "useGoodsColumnDatas": true, )"
        R"("unfoldDataApiUrl": "rpt_goods_stock_detail_v2.get", "extraGoodsRowDatas": )" +
        extra_rows + R"(, "onTapGoodsContent": {"actionName":"onTapGoodsContent"}, "goodsColumnDatas": [[)" +
        label("编号", "goods_id") + "," + label("品牌", "brand_name") + "," + label(qty, "qty") + "],[" +
        label("类别", "category_name") + "," + label("吊牌价", "unit_price") + "," +
        label("吊牌额", "amount") + "]]}";

    JsonObject out;
    out["orderby"] = std::move(orderby);
    // Footer and item travel as strings with widget text inside, not as nested objects; the item
    // could not be parsed here because of its bare placeholder.
    out["extraFooterWidget"] = footer;
    out["detailApiUrl"] = "rpt_goods_stock_detail_v2.get";
    out["detailDataField"] = "detail";
    out["itemWidget-custom"] = true;
    out["itemWidget"] = item;
    out["cache"] = false;
    return Reply::Ok(Json(std::move(out)));
}

// The tag passes two checks, its form and then its owner, before it becomes a table name. The name
// is put into the SQL text, since a table cannot be a bound parameter, so both checks have to stay
// ahead of the queries on the run.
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
    // A well-formed tag may still belong to another user's run. No result is looked at, so a
    // refusal has to come as an exception.
    services::CheckOwnRun(db, in.RptTag, r.UserID());
    const std::string table = dbutil::RptDataTableName(in.RptTag + "_detail");
    // The empty case has returned above, so the first row exists; sizes and cells are added to it
    // as further members.
    JsonObject out = dbutil::BaseSQLRows2JsonArray(goods)[0].as_object();
    out["sizes"] = dbutil::BaseSQLRows2JsonArray(
        db.Query(dbutil::ParseTplSql(sql::kRptGoodsStockV2Sizes.raw, {{"Table", table}}), in.GoodsID));
    // The layout announces this member to the client as detailDataField, so the two names have to
    // agree.
    out["detail"] = dbutil::BaseSQLRows2JsonArray(
        db.Query(dbutil::ParseTplSql(sql::kRptGoodsStockV2Cells.raw, {{"Table", table}}), in.GoodsID));
    return Reply::Ok(Json(std::move(out)));
}

}  // namespace httpsrv::vantoq::httppost::stock

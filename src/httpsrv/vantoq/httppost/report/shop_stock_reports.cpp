/*
 * Builds the definitions of the shop, stock and stock card reports that the shared report runner
 * carries out. Each definition is data (procedure, filters, columns, totals) plus optional hooks,
 * which add permission flags and arguments, fill in rows, adapt the columns or refuse the run.
 * Names tie the parts together: one stem gives the API name, the procedure and the permission
 * module, and column ids have to match between the field definitions and the default items. The
 * hooks share no state of their own; they work on the run and the argument lists passed to them.
 */
#include "httpsrv/vantoq/httppost/report/shop_stock_reports.h"

#include <algorithm>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/request_fields.h"
#include "services/data_rights.h"
#include "services/goods_preview.h"
#include "services/list_filters.h"
#include "services/permission.h"
#include "services/rpt_runner.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;
using services::FilterDecl;
using services::ReportDef;
using services::ReportPagedOwn;
using services::ReportRunFor;
using services::RptFieldDef;
using services::RptPagedTotal;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// A column with a title and no width or other display keys; Columns later reads the id back from
// "field".
RptFieldDef Def(const char* field, const char* title) {
    RptFieldDef def;
    def["title"] = title;
    def["field"] = field;
    return def;
}

// Common start of each report here: the stem "rpt_goods_stock" gives "rpt_goods_stock.list" and
// "p_rpt_goods_stock_list". The stem is also the module whose permission rules the hooks check, so
// renaming it moves the rights too.
ReportDef Paged(std::string stem, std::vector<FilterDecl> filters) {
    ReportDef def;
    def.list.api_name = stem + ".list";
    def.list.procedure = "p_" + stem + "_list";
    def.list.filters = std::move(filters);
    def.module = stem;
    def.paged.on = true;
    return def;
}

// Registers each definition twice: in the map by id, and in default_items, which keeps the order
// given here. A definition without "field" makes at() throw.
void Columns(ReportDef& def, const std::vector<RptFieldDef>& defs) {
    for (const RptFieldDef& d : defs) {
        const std::string id(d.at("field").as_string());
        def.list.columns[id] = d;
        def.list.default_items.push_back(id);
    }
}

// The filters of the date reports: the five that every paged report declares, then the report's
// own; the shop mode, where a report has one, goes right after the keywords, in the order the
// reports have always sent.
std::vector<FilterDecl> DateFilters(std::vector<FilterDecl> own) {
    // The base filters come first, and position 1 is the place right after the first of them. If
    // the base is keywords, b, c, d, e and the report has shop_mode and x, the result is keywords,
    // shop_mode, b, c, d, e, x.
    std::vector<FilterDecl> out = services::PagedReportBaseFilters();
    const auto shop_mode = std::find_if(own.begin(), own.end(), [](const FilterDecl& f) { return f.param == "shop_mode"; });
    if (shop_mode != own.end()) {
        // Copied before it is erased, since the erase invalidates the iterator; without the erase
        // the filter would be declared twice.
        out.insert(out.begin() + 1, *shop_mode);
        own.erase(shop_mode);
    }
    // A report without shop_mode simply gets its own filters after the base ones, in their given
    // order.
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

// Reduces the permission result to its granted flag; callers that also need the admin flag call
// HasPermission themselves.
bool Granted(ReportRunFor& run, std::string_view module, std::string_view rule) {
    return services::HasPermission(run.db, run.user_id, module, rule).granted;
}

// ---- goods retail rank: the cost and supplier flags on every page
void GoodsSalesRankOwn(ReportRunFor& run, ReportPagedOwn& own) {
    // The whole result is kept because its admin flag is needed below as well as granted.
    const auto cost = services::HasPermission(run.db, run.user_id, run.def.module, services::rule::kShowCost);
    const bool show_cost = cost.granted;
    // An admin gets the supplier flag without a second permission query; for anyone else the
    // supplier rule decides, independently of the cost rule.
    const bool show_supplier = cost.admin || Granted(run, run.def.module, services::rule::kShowSupplier);
    services::ExcludeRetailOrderIdArg(run, own.page_args);
    // Sent as 1 or 0 on each page, so a refusal is stated to the procedure too, unlike in the
    // stock reports, which leave their argument out.
    own.page_args.push_back({"@showCost = ?", dbutil::Value(show_cost ? 1 : 0)});
    own.page_args.push_back({"@showSupplier = ?", dbutil::Value(show_supplier ? 1 : 0)});
    // The same two flags go into the reply, so what the client is told agrees with what the
    // procedure was asked for.
    own.extra["showCost"] = show_cost;
    own.extra["showSupplier"] = show_supplier;
}

void ExcludeRetailOrderOwn(ReportRunFor& run, ReportPagedOwn& own) {
    services::ExcludeRetailOrderIdArg(run, own.page_args);
}

// ---- shop analysis: the price expression, the retail-order rule and the gross-profit flag
void ShopSalesAnalyseOwn(ReportRunFor& run, ReportPagedOwn& own) {
    // Checked once per call and used twice, as an argument of the procedure and as a flag in the
    // reply, so the two cannot differ.
    const bool show = Granted(run, run.def.module, services::rule::kShowGrossProfit);
    services::PriceFieldSqlArg(run, own.page_args);
    services::ExcludeRetailOrderIdArg(run, own.page_args);
    own.page_args.push_back({"@show_gross_profit = ?", dbutil::Value(show)});
    // Goes to item_args, not page_args: this one accompanies the items of a new run and is not
    // repeated for later pages.
    services::JamengCostPriceArg(run, own.item_args);
    own.extra["show_gross_profit"] = show;
}

// ---- retail bills: each row carries the goods of its bill whose brand the user may see
void ShopBillGoods(ReportRunFor& run, zucommon::util::JsonArray& rows) {
    // The third value passes the user, which is what limits the preview to that user's brands;
    // without it the rows would carry goods of other brands.
    services::GoodsPreview(run.db, {"dbo.vn_CheckGoods", "CheckID", std::string(run.user_id)}, rows,
                           services::RptCommandTimeout());
}

// ---- stock reports: show_cost on the module the client names, taken only from the stock modules;
// a module that is no text names none, so the costs stay hidden.
bool StockCost(ReportRunFor& run) {
    // Each early return means hidden costs: no filter, no perm_id, or a module off the list. So
    // "rpt_goods_sales_rank" gives false even for a user who may see costs there, and the
    // permission is queried only for a listed module.
    if (run.in.Filter.empty()) return false;
    const std::string module = DataLooseText(run.in.Filter, "perm_id");
    if (module.empty()) return false;
    const auto& listed = StockCostModules();
    if (std::find(listed.begin(), listed.end(), module) == listed.end()) return false;
    // The rule is checked on the module the client named, not on the running report's own, so one
    // stock report can be opened under the other's rights.
    return Granted(run, module, services::rule::kShowCost);
}

void GoodsStockOwn(ReportRunFor& run, ReportPagedOwn& own) {
    // The argument is added only when costs are granted; otherwise it is left out and the
    // procedure falls back on its own default.
    if (StockCost(run)) own.page_args.push_back({"@show_cost = 1"});
}

void OneItemGoodsStockOwn(ReportRunFor& run, ReportPagedOwn& own) {
    // Later pages send only the base items: the cost columns come with the new run's page alone.
    if (StockCost(run)) own.item_args.push_back({"@show_cost = 1"});
}

// ---- warehouse stock card
std::string SumMode(const JsonObject& filter) {
    // Anything but "1", "2" or "3" becomes "0", the mode with both colour and size: an empty text
    // and "7" are treated alike.
    const std::string mode = DataLooseText(filter, "sum_mode");
    return mode == "1" || mode == "2" || mode == "3" ? mode : "0";
}

// Like Def, with a fixed width added; the grid of the stock card gives a width to each of its
// columns.
RptFieldDef ZkColumn(const char* field, const char* title, int width) {
    RptFieldDef def;
    def["field"] = field;
    def["title"] = title;
    def["fixedWidth"] = width;
    return def;
}

// The order here is the column order of the card, and it carries over into the default items and
// the page columns.
std::vector<RptFieldDef> ZkColumns() {
    std::vector<RptFieldDef> defs = {
        ZkColumn("bill_date", "发生日期", 120),     ZkColumn("otype", "操作类型", 90),
        ZkColumn("bill_type", "单据类型", 100),     ZkColumn("item_label", "对应单位类型", 110),
        ZkColumn("item_code", "对应单位编号", 120), ZkColumn("item_name", "对应单位名称", 120),
        ZkColumn("bill_code", "单号", 120),         ZkColumn("manual_code", "手工单号", 120),
        ZkColumn("cuser_name", "制单人", 90),       ZkColumn("color_code", "颜色编号", 90),
        ZkColumn("color_name", "颜色名称", 90),     ZkColumn("size", "尺码", 90),
        ZkColumn("quantity", "数量", 90),           ZkColumn("remark", "备注", 120)};
    // Addressed by position, counted from 0: 12 is quantity and 13 is remark. A column inserted
    // before them shifts both, and these numbers have to move with it.
    defs[12]["numeric"] = true;
    defs[12]["lt0TextColor"] = "error";
    defs[13]["cwmode"] = "lastColumnFill";
    return defs;
}

// The columns of the summing mode: no colour in mode 2, no size in mode 1, neither in mode 3.
void WarehouseZkPrepare(zucommon::model::RptQueryInput& in, ReportDef& def) {
    // Of the 14 columns, mode 1 leaves 13, mode 2 leaves 12, mode 3 leaves 11, and mode 0 leaves
    // them as they are.
    const std::string mode = SumMode(in.Filter);
    std::vector<std::string> gone;
    if (mode == "1" || mode == "3") gone.push_back("size");
    if (mode == "2" || mode == "3") gone.insert(gone.end(), {"color_code", "color_name"});
    for (const std::string& id : gone) {
        // Both places have to lose the id, or a default item would name a column that has no
        // definition.
        def.list.columns.erase(id);
        std::erase(def.list.default_items, id);
    }
}

void WarehouseZkOwn(ReportRunFor& run, ReportPagedOwn& own) {
    // A card without an end runs up to today rather than showing nothing.
    if (DataText(run.in.Filter, "date_end").empty())
        run.in.Filter["date_end"] = zucommon::util::FormatDate(
            zucommon::util::LocalDayStart(zucommon::util::LocalToday()), zucommon::util::kDateLayout);
    // Names the row fields that hold the bill number and the bill type; the navmap is keyed by
    // bill type texts, so its keys have to equal the values of that second field.
    own.extra["billidfield"] = "bill_code";
    own.extra["billtypefield"] = "bill_type";
    own.extra["navmap"] = WarehouseZkNavmap();
}

void WarehouseZkCheck(ReportRunFor& run) {
    // The warehouse is read as every filter of the card is, as text: a list or an object names none.
    if (!services::HasWarehouseRight(run.db, run.user_id, DataLooseText(run.in.Filter, "warehouse_id")))
        throw zucommon::util::Error("没有仓库浏览权限");
}

}  // namespace

// The modules whose cost right a client may name in perm_id. The views point at literals, so they
// stay valid for the whole run; a further stock report must be added here before its costs can
// show.
const std::vector<std::string_view>& StockCostModules() {
    static const std::vector<std::string_view> modules = {"rpt_goods_stock", "rpt_one_item_goods_stock"};
    return modules;
}

// Pairs a bill type text with the name of its detail. A type that is absent from the map has no
// detail to open.
JsonObject WarehouseZkNavmap() {
    JsonObject m;
    m["厂家来货"] = "client_purchase_inbound_detail";
    m["仓库调入"] = "client_warehouse_movein_detail";
    m["仓库收退货"] = "client_sale_inbound_return_detail";
    m["仓库出货"] = "client_sale_outbound_detail";
    m["仓库调出"] = "client_warehouse_moveout_detail";
    m["采购退货"] = "client_purchase_outbound_return_detail";
    return m;
}

// Returns fresh definitions on each call, in the order they are pushed. Each is filled completely
// before it is moved into the list, as the local is not to be used afterwards.
std::vector<ReportDef> ShopStockReports() {
    std::vector<ReportDef> out;

    // FiltersNamed narrows the declared filters to the ids listed; shop_mode may stand anywhere
    // among them, as DateFilters moves it to its place.
    ReportDef rank =
        Paged("rpt_goods_sales_rank",
              DateFilters(services::FiltersNamed(
                  services::RptGoodsSalesRankListFilters(),
                  {"shop_mode", "shop_id", "region_id", "supplier_id", "category_id", "brand_id", "sex_id", "item_id",
                   "style_id", "year_id", "season_id", "series_id", "goods_id"})));
    Columns(rank, {Def("code", "货号")});
    rank.list.erp_version = false;
    rank.dates = services::ReportDates::kBillDates;
    rank.paged.reset_only = true;
    rank.paged.register_after_items = true;
    // Each total joins an aggregate over the run's rows, a slot name and the key it is answered
    // under. Slot names must not repeat within one report.
    rank.paged.totals = {{"sum(sales_quantity)", "float1", "sales_quantity"},
                         {"sum(sales_amount)", "float2", "sales_amount"}};
    rank.paged.own = GoodsSalesRankOwn;
    // The same list serves every user; what differs between users is decided by the flags that
    // GoodsSalesRankOwn sends.
    rank.paged.page_columns = {
        "rptid",          "id",           "ordidx",     "goods_id",       "goods_code",
        "goods_name",     "avatar_url",   "unit_price", "brand_name",     "category_name",
        "sales_quantity", "sales_amount", "put_date",   "purchase_price", "supplier_id",
        "supplier_abbrev"};
    out.push_back(std::move(rank));

    // Takes its declared filters whole, without FiltersNamed, and defines no columns, so a filter
    // added to the declaration reaches this report by itself.
    ReportDef salesman =
        Paged("rpt_salesman_analyse", DateFilters(services::RptSalesmanAnalyseListFilters()));
    salesman.list.customer_abbrev_arg = true;
    salesman.dates = services::ReportDates::kBillDates;
    // Two integer sums need two slots, int1 and int2; the amount has a floating one.
    salesman.paged.totals = {{"sum(quantity)", "int1", "quantity"},
                             {"sum(sales_amount)", "float1", "sales_amount"},
                             {"sum(nongiveawayqty)", "int2", "nongiveawayqty"}};
    salesman.paged.own = ExcludeRetailOrderOwn;
    salesman.paged.page_columns = {"rptid",          "id",
                                   "ordidx",         "salesman_id",
                                   "salesman_code",  "salesman_name",
                                   "sm_shop_id",     "sm_shop_code",
                                   "sm_shop_name",   "refer_money",
                                   "quantity",       "nongiveawayqty",
                                   "sales_amount",   "unit_amount",
                                   "bill_count",     "bill_over1_count",
                                   "skc_count",      "total_skc_count",
                                   "vip_amount",     "avg_discount",
                                   "vip_pct",        "ldv_quantity",
                                   "ldv_bill_count", "liandailv"};
    out.push_back(std::move(salesman));

    ReportDef shop = Paged("rpt_shop_sales_analyse", DateFilters(services::RptShopSalesAnalyseListFilters()));
    Columns(shop,
            {Def("shop_code", "店铺编号"), Def("shop_name", "店铺名称"), Def("sales_amount", "零售金额")});
    shop.list.customer_abbrev_arg = true;
    // The one report here with compared dates; its page columns include the tongqi_ and shangqi_
    // amounts alongside those of the period itself.
    shop.dates = services::ReportDates::kBillDatesCompared;
    shop.paged.totals = {{"sum(quantity)", "int1", "quantity"},
                         {"sum(sales_amount)", "float2", "sales_amount"},
                         {"sum(nongiveawayqty)", "int2", "nongiveawayqty"}};
    // The hook adds the price expression and the gross-profit flag, which is why this report does
    // not use the plain ExcludeRetailOrderOwn.
    shop.paged.own = ShopSalesAnalyseOwn;
    shop.paged.page_columns = {"rptid",
                               "id",
                               "ordidx",
                               "shop_id",
                               "shop_code",
                               "shop_name",
                               "shop_type",
                               "sales_amount",
                               "cost_amount",
                               "quantity",
                               "nongiveawayqty",
                               "bill_count",
                               "bill_over1_count",
                               "skc_count",
                               "total_skc_count",
                               "received_amount",
                               "backed_amount",
                               "vip_amount",
                               "vip_add_amount",
                               "vip_add_amount_bill_count",
                               "avg_discount",
                               "vip_pct",
                               "ldv_quantity",
                               "ldv_bill_count",
                               "liandailv",
                               "tongqi_sales_amount",
                               "same_compare",
                               "shangqi_sales_amount",
                               "ring_compare"};
    out.push_back(std::move(shop));

    // No columns of its own: a new run without outfields answers an empty `columns`.
    ReportDef bills = Paged("rpt_shop_bill_sales", DateFilters(services::RptShopBillSalesListFilters()));
    bills.list.erp_version = false;
    bills.list.customer_abbrev_arg = true;
    bills.dates = services::ReportDates::kBillDates;
    bills.paged.reset_only = true;
    bills.paged.register_after_items = true;
    bills.paged.totals = {{"sum(quantity)", "int1", "quantity"},
                          {"sum(sales_amount)", "float1", "sales_amount"}};
    // Set on page_rows, not on paged.own: this hook works on the rows already fetched, adding
    // goods to each, and sends no arguments.
    bills.page_rows = ShopBillGoods;
    out.push_back(std::move(bills));

    // Does not go through DateFilters: its period comes as begin_date and end_date, and keywords
    // is already among the filters it names, so the base ones would declare it again.
    ReportDef vip =
        Paged("rpt_shop_vip_sum",
              services::FiltersNamed(services::RptShopVipSumListFilters(),
                                     {"keywords", "display_mode", "region_id", "begin_date", "end_date"}));
    vip.list.customer_abbrev_arg = true;
    vip.dates = services::ReportDates::kBeginEndDates;
    vip.paged.no_total = true;  // the member summary has no totals
    vip.paged.page_columns = {"rptid",
                              "id",
                              "ordidx",
                              "shop_id",
                              "shop_name",
                              "total_count",
                              "add_count",
                              "birthday_count",
                              "sales_amount",
                              "sales_bill_count",
                              "birthday_sales_amount",
                              "add_amount",
                              "add_amount_bill_count",
                              "fund_amount",
                              "sum_vip_amount"};
    out.push_back(std::move(vip));

    // A stock figure has no period, so dates is left at its default and the filters hold no date.
    ReportDef stock =
        Paged("rpt_goods_stock",
              services::FiltersNamed(services::RptGoodsStockListFilters(),
                                     {"stock_item", "order_type", "goods_id", "warehouse_id", "shop_id", "category_id",
                                      "brand_id", "sex_id", "item_id", "style_id", "year_id", "season_id",
                                      "series_id"}));
    Columns(stock, {Def("code", "货号")});
    stock.list.erp_version = false;
    stock.list.customer_abbrev_arg = true;
    stock.paged.reset_only = true;
    stock.paged.register_after_items = true;
    stock.paged.totals = {{"sum(quantity)", "int1", "quantity"}, {"sum(amount)", "float1", "amount"}};
    // Costs are asked for in page_args, thus on each page, whereas the one-item report below asks
    // only on a new run.
    stock.paged.own = GoodsStockOwn;
    stock.paged.page_columns = {
        "rptid",           "id",       "ordidx", "stock_item", "stock_item_id", "stock_item_code",
        "stock_item_name", "quantity", "amount", "cost_amount"};
    out.push_back(std::move(stock));

    // Narrows to one stock_item_id where the report above filters by warehouse_id and shop_id; the
    // rows are goods instead of stock places.
    ReportDef one =
        Paged("rpt_one_item_goods_stock",
              services::FiltersNamed(services::RptOneItemGoodsStockListFilters(),
                                     {"stock_item", "order_type", "goods_id", "stock_item_id", "category_id",
                                      "brand_id", "sex_id", "item_id", "style_id", "year_id", "season_id",
                                      "series_id"}));
    Columns(one, {Def("code", "货号")});
    one.list.erp_version = false;
    one.paged.reset_only = true;
    one.paged.register_after_items = true;
    one.paged.totals = {{"sum(quantity)", "int1", "quantity"}, {"sum(amount)", "float1", "amount"}};
    one.paged.own = OneItemGoodsStockOwn;
    // The cost columns are listed whatever the user's rights; whether the procedure is asked for
    // costs is up to OneItemGoodsStockOwn.
    one.paged.page_columns = {
        "rptid",    "id",         "ordidx",      "goods_id",   "goods_code", "goods_name",
        "quantity", "unit_price", "amount",      "avatar_url", "brand_name", "category_name",
        "sex_name", "year_name",  "season_name", "cost_price", "cost_amount"};
    out.push_back(std::move(one));

    // The stock card differs from the reports above: its columns change with the summing mode, and
    // a check can refuse the run.
    ReportDef zk =
        Paged("rpt_warehouse_zk",
              services::FiltersNamed(services::RptWarehouseZkListFilters(),
                                     {"warehouse_id", "goods_id", "date_begin", "date_end", "sum_mode"}));
    // Has to precede the copy into page_columns below, which would otherwise be empty.
    for (const RptFieldDef& d : ZkColumns()) {
        const std::string id(d.at("field").as_string());
        zk.list.columns[id] = d;
        zk.list.default_items.push_back(id);
    }
    // The page columns in the order of the defaults: colour before size, quantity and remark last.
    zk.prepare = WarehouseZkPrepare;
    // Two columns on the left are fixed, in the normal and the small layout; in the order of
    // ZkColumns these are bill_date and otype, which no summing mode removes.
    zk.layout.fixed_left = 2;
    zk.layout.fixed_left_sm = 2;
    zk.paged.layout_keys = true;
    // Adds the row count to the totals; the card's footer shows it next to the quantity.
    zk.paged.total_rptcount = true;
    zk.paged.pass_extra = false;
    zk.paged.totals = {{"sum(quantity)", "int1", "quantity"}};
    zk.paged.own = WarehouseZkOwn;
    // Kept apart from the own hook because it adds nothing to the run: it either returns or
    // throws.
    zk.paged.check = WarehouseZkCheck;
    // A copy by value holding all 14 ids. WarehouseZkPrepare erases only from columns and
    // default_items, so in mode 1 "size" is still in this list.
    zk.paged.page_columns = zk.list.default_items;
    out.push_back(std::move(zk));
    return out;
}

}  // namespace httpsrv::vantoq::httppost::report

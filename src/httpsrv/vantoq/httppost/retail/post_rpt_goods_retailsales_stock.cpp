/*
 * Reports one goods' stock on hand, in-transit stock and retail sales by place, colour and size.
 * The list handler works inside one transaction: it turns the filters and the user's rights into
 * SQL conditions, then has each of the three sources pivoted into cells and summed into one
 * working table. The size list, the rows and the stock totals are read from that table, while the
 * seven-day and all-time sales come straight from the bills.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_stock.h"

#include <set>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/retail/sql/rpt_goods_retailsales_stock_in_transit.h"
#include "httpsrv/vantoq/httppost/retail/sql/rpt_goods_retailsales_stock_on_hand.h"
#include "httpsrv/vantoq/httppost/retail/sql/rpt_goods_retailsales_stock_sales.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/size_pivot.h"
#include "zucommon/model/bind.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

namespace dbutil = ::common::dbutil;
using dbutil::Value;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// The shops whose stock and in-transit stock the report counts (their sales count in any mode).
constexpr const char* kStockModes = " and ct.Mathod in (N'自营', N'专柜', N'加盟', N'代理')";

// The place, colour and size groups of the working table: a place is its kind and id, so a
// warehouse and a shop of one name, or two colours of one name, stay apart.
constexpr const char* kWorkColumns =
    "place nvarchar(60) null, item nvarchar(200) null, color_id nvarchar(50) null, color nvarchar(200) null, "
    "[size] nvarchar(50) null, stock_qty int null, sales_qty int null, zt_qty int null";

// The filters and rights of one request as SQL over id tables of its transaction: no value of the
// request becomes SQL text. Each condition that names the user takes it as one bound value.
struct Conditions {
    // Holds one ? for the user, so a statement that includes this text must bind the user at the
    // matching place; the same goes for warehouses.
    std::string shops;       // over Customer ct
    std::string warehouses;  // over a warehouse alias, "{w}" in the text
    std::string exclusion;   // over vn_Check a
    // Empty when that side of the period is open.
    std::string date_begin, date_end;
};

// Puts a filter's values into a fresh table and returns its name for use in a subselect on id. The
// set drops duplicates first: B, A, B gives the rows A and B.
std::string IdTable(dbutil::Session& tx, services::SizePivot& pivot, const std::vector<std::string>& values) {
    const std::set<std::string> ids(values.begin(), values.end());
    const std::string name = pivot.NewTable();
    dbutil::IdsTables tables;
    tables[name] = {"id", std::vector<std::string>(ids.begin(), ids.end())};
    dbutil::SQLFillFilterParamsTables(tx, tables);
    return name;
}

// Starts from the rights of the user and narrows them by each filter that has values; an empty
// filter adds no condition. Each filter in use also leaves an id table in the transaction, made
// through IdTable.
Conditions MakeConditions(dbutil::Session& tx, services::SizePivot& pivot,
                          const RptGoodsRetailsalesStockListRequest& in) {
    Conditions c;
    c.shops =
        " and exists (select 1 from RightCust rc with (nolock) where rc.UserNo = ? and (rc.Customer_ID = "
        "ct.Customer_ID or rc.Customer_ID = N'全部'))";
    // The isnull calls make a null group, region, province or city equal to an empty string, so an
    // empty id in the filter also finds shops where the field is null.
    const std::pair<const std::vector<std::string>*, const char*> lists[] = {
        {&in.Shops, "ct.Customer_ID"},
        {&in.OpnModes, "ct.Mathod"},
        {&in.ShopGroups, "isnull(ct.[Group],'')"},
        {&in.Regions, "isnull(ct.[Region],'')"},
        {&in.Provinces, "isnull(ct.[Province],'')"},
        {&in.Cities, "isnull(ct.[City],'')"}};
    for (const auto& [values, field] : lists)
        if (!values->empty())
            c.shops +=
                std::string(" and ") + field + " in (select id from " + IdTable(tx, pivot, *values) + ")";
    c.warehouses =
        " and exists (select 1 from RightWare rw with (nolock) where rw.UserNo = ? and (rw.Warehouse_No = "
        "{w}.Warehouse_No or rw.Warehouse_No = N'全部'))";
    if (!in.Warehouses.empty())
        c.warehouses += " and {w}.Warehouse_No in (select id from " + IdTable(tx, pivot, in.Warehouses) + ")";
    // Needs both the setting and an MQ database; otherwise the text stays empty and no bill is
    // left out. It names alias a, so it fits only where vn_Check carries that alias.
    if (common::config::ReadConfig().custom.retail_rpt_exclude_retail_order_id && dbutil::IsVersionMq())
        c.exclusion = " and isnull(a.RetailOrderID,'')=''";
    JsonObject filter;
    filter["date_range"] = in.DateRange;
    // The results are told apart by how their text starts. A side that yields no argument leaves
    // its string empty, and the list then sets no limit there.
    for (const auto& arg : services::ReportDateArgs(filter, services::ReportDates::kRange2)) {
        if (arg.text.starts_with("@date_begin")) c.date_begin = arg.value->text();
        if (arg.text.starts_with("@date_end")) c.date_end = arg.value->text();
    }
    return c;
}

// Replaces each {w} with the alias, so {w}.Warehouse_No becomes a.Warehouse_No for alias a. The
// text comes in by value, which leaves the stored condition reusable. The search restarts from the
// front each time, so an alias that itself contained {w} would loop forever.
std::string Over(std::string text, std::string_view alias) {
    for (size_t at; (at = text.find("{w}")) != std::string::npos;)
        text.replace(at, 3, alias);
    return text;
}

// ", <sizes>" or nothing: a database without sizes has no size columns.
std::string Sizes(std::string_view text) {
    return text.empty() ? std::string() : ", " + std::string(text);
}

// Adds the sums of one source to the working table. Any column other than stock_qty and zt_qty is
// treated as sales_qty. Grouping is by ids, so max() merely picks one name for the item and the
// colour. Groups that net to 0 are dropped: 2 sold and 2 returned leave no row.
void FillWork(dbutil::Session& tx, const std::string& work, const std::string& cells,
              std::string_view column) {
    // Stock rows carry 0 for the other two figures, the rest carry null. A later sum thus gives 0
    // sales for a cell that has stock, but null stock for a cell that has nothing but sales.
    const std::string others = column == "stock_qty" ? "0, 0" : "null, null";
    std::string names = column == "stock_qty" ? "stock_qty, sales_qty, zt_qty"
                        : column == "zt_qty"  ? "zt_qty, stock_qty, sales_qty"
                                              : "sales_qty, stock_qty, zt_qty";
    tx.Exec("insert into " + work + " (place, item, color_id, color, [size], " + names +
            ") select place, max(item), color_id, max(color), rtrim([size]), sum(quantity), " + others +
            " from " + cells + " group by place, color_id, rtrim([size]) having sum(quantity) <> 0");
}

// Sums over no rows are 0.
int64_t IntOf(const dbutil::Rows& rows, std::string_view column) {
    return rows.empty() ? 0 : rows[0].Int(column);
}

}  // namespace

void BindRecord(const zucommon::util::Json& value, RptGoodsRetailsalesStockListRequest& out) {
    // The goods and the date range are marked required; the seven filter lists carry no such mark.
    zucommon::model::RecordReader rd(value, "rptGoodsRetailsalesStockListRequest");
    rd.Text("GoodsID", "goods_id", out.GoodsID, zucommon::model::Need::kRequired);
    rd.Object("DateRange", "date_range", out.DateRange, zucommon::model::Need::kRequired);
    rd.Texts("Warehouses", "warehouses", out.Warehouses);
    rd.Texts("Shops", "shops", out.Shops);
    rd.Texts("OpnModes", "opn_modes", out.OpnModes);
    rd.Texts("ShopGroups", "shop_groups", out.ShopGroups);
    rd.Texts("Regions", "regions", out.Regions);
    rd.Texts("Provinces", "provinces", out.Provinces);
    rd.Texts("Cities", "cities", out.Cities);
    rd.Finish();
}

const services::ReportDef& RptGoodsRetailsalesStockDef() {
    static const services::ReportDef def = [] {
        using services::Selector;
        services::ReportDef d;
        d.base_items = {services::DateRangeItem()};
        d.bad_extra_escape_refused = true;
        // These ids are the keys BindRecord reads, so a rename must be made on both sides. The
        // goods id has no selector here although the list requires it; the caller has to send it.
        d.selectors = {
            Selector("warehouses", "仓库", "warehouse.some",
                     {.auto_query = false, .display_fields = {"id", "name"}}),
            Selector("shops", "店铺", "shop.some", {.auto_query = false, .display_fields = {"id", "abbrev"}}),
            services::OpnModesSelector(),
            Selector("shop_groups", "店铺组", "customer_group.some"),
            Selector("regions", "区域", "region.some", {.empty_option = true}),
            Selector("provinces", "省份", "province.some"),
            Selector("cities", "城市", "city.some")};
        return d;
    }();
    return def;
}

Reply RptGoodsRetailsalesStockList(Request& r) {
    const auto in = r.Bind<RptGoodsRetailsalesStockListRequest>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    const std::string size_class = dbutil::GetGoodsSizeClass(db, in.GoodsID);

    auto tx = db.Begin();
    // Gives out table names and builds the cells on this transaction, so it is closed while the
    // transaction is still open.
    services::SizePivot pivot(*tx);
    const Conditions c = MakeConditions(*tx, pivot, in);
    const std::string sizes = Sizes(pivot.SizeColumns("c."));
    const std::string sums = Sizes(dbutil::GetSizeFieldsJoinText(pivot.SizeCount(), "x.", true, true, ""));

    // Collects all three sources, so it has to exist before the first FillWork.
    const std::string work = pivot.NewTable();
    tx->Exec(std::string("create table ") + work + " (" + kWorkColumns + ")");

    // Stock on hand: warehouses, then the shops of the four modes.
    const std::string stock = pivot.Cells(dbutil::ParseTplSql(sql::kRptGoodsRetailsalesStockOnHand.raw,
                                                              {{"Sums", sums},
                                                               {"Sizes", sizes},
                                                               {"Warehouses", Over(c.warehouses, "a")},
                                                               {"StockModes", kStockModes},
                                                               {"Shops", c.shops}}),
                                          {in.GoodsID, user, in.GoodsID, user});
    FillWork(*tx, work, stock, "stock_qty");

    // In-transit stock of the open warehouses and shops, by the ERP's own rule.
    const std::string wares = pivot.NewTable();
    tx->Exec("select a.Warehouse_No warehouse_no into " + wares +
                 " from Warehouse a where isnull(a.Shutout, 0) = 0" + Over(c.warehouses, "a"),
             user);
    tx->Exec("create index " + dbutil::QuoteIdent("idx_" + wares) + " on " + wares + " (warehouse_no)");
    const std::string ware_way = pivot.NewTable();
    // The procedure is given table names as plain values: wares to read from and ware_way for its
    // result, which the in-transit template reads later.
    tx->Exec(
        "exec p_ReCalcCurrentStockByWarehouseForWay @WarehouseTable = ?, @Goods_No = ?, @DataTable = ?, "
        "@IsTotal = ?",
        wares, in.GoodsID, ware_way, false);
    const std::string shops = pivot.NewTable();
    // The mode condition comes on top of a chosen OpnModes filter: picking just modes outside the
    // four leaves this table empty, while their sales still show.
    tx->Exec("select ct.Customer_ID customer_id into " + shops +
                 " from Customer ct where isnull(ct.Shutout, 0) = 0" + kStockModes + c.shops,
             user);
    tx->Exec("create index " + dbutil::QuoteIdent("idx_" + shops) + " on " + shops + " (customer_id)");
    const std::string shop_way = pivot.NewTable();
    tx->Exec(
        "exec p_ReCalcCurrentStockByCustomerForWay @CustomerTable = ?, @Goods_No = ?, @DataTable = ?, "
        "@IsTotal = ?",
        shops, in.GoodsID, shop_way, false);
    const std::string way = pivot.Cells(
        dbutil::ParseTplSql(sql::kRptGoodsRetailsalesStockInTransit.raw,
                            {{"Sums", sums}, {"Sizes", sizes}, {"WareWay", ware_way}, {"ShopWay", shop_way}}),
        {});
    FillWork(*tx, work, way, "zt_qty");

    // Retail sales of the period in every shop the filters let through.
    std::string period;
    // Values must follow the order of the markers: goods, begin, end, user. With an end date alone
    // they are goods, end, user.
    std::vector<Value> sales_args = {in.GoodsID};
    if (!c.date_begin.empty()) {
        period += " and cast(a.CheckDate as date) >= ?";
        sales_args.emplace_back(c.date_begin);
    }
    if (!c.date_end.empty()) {
        period += " and cast(a.CheckDate as date) <= ?";
        sales_args.emplace_back(c.date_end);
    }
    sales_args.emplace_back(user);
    const std::string sales =
        pivot.Cells(dbutil::ParseTplSql(sql::kRptGoodsRetailsalesStockSales.raw, {{"Sums", sums},
                                                                                  {"Sizes", sizes},
                                                                                  {"Exclusion", c.exclusion},
                                                                                  {"Period", period},
                                                                                  {"Shops", c.shops}}),
                    sales_args);
    FillWork(*tx, work, sales, "sales_qty");

    JsonObject total;
    JsonObject extra;
    JsonArray size_names;
    // Each size of the working table appears once. A size without a DisplayIndex in the goods'
    // size class gets -1 and so sorts ahead of those numbered from 0.
    for (const auto& row :
         tx->Query("select w.[size] from " + work +
                       " w left join DictSize d on d.[size] = w.[size] and d.Size_Class = ? "
                       "group by w.[size] order by isnull(min(d.DisplayIndex), -1), w.[size]",
                   size_class))
        size_names.emplace_back(row.Text("size"));
    const auto sums_row =
        tx->Query("select isnull(sum(stock_qty), 0) stock, isnull(sum(zt_qty), 0) zt_qty from " + work);
    total["stock"] = IntOf(sums_row, "stock");
    total["zt_qty"] = IntOf(sums_row, "zt_qty");
    // Merges the rows of the sources per cell: stock 5 with 0 and 0, plus sales 2 with null and
    // null, gives 5 in stock, 2 sold and 0 in transit. The place is grouped on but not sent, so
    // two places of one name give separate rows.
    auto data = dbutil::BaseSQLRows2JsonArray(
        tx->Query("select max(item) item, max(color) color, [size], sum(stock_qty) stock_qty, sum(sales_qty) "
                  "sales_qty, sum(zt_qty) zt_qty from " +
                  work + " group by place, color_id, [size] order by place, color_id, [size]"));

    // The seven days are today and the six before it; neither figure depends on the period.
    const std::string goods_bills =
        " from vn_Check a with (nolock) inner join Customer ct with (nolock) on a.Customer_ID = "
        "ct.Customer_ID "
        "inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID where a.Posted = 1 and b.Goods_No "
        "= ?" +
        c.exclusion;
    // On the 10th this counts from the 4th on. The rights and shop filters still apply, and the
    // user is bound after the goods because the shop condition is appended last.
    const auto week =
        tx->Query("select isnull(sum(b.Quantity), 0) q" + goods_bills +
                      " and cast(a.CheckDate as date) >= dateadd(day, -6, cast(getdate() as date))" + c.shops,
                  in.GoodsID, user);
    const auto all = tx->Query(
        "select isnull(sum(b.Quantity), 0) q, isnull(sum(b.Quantity * b.DiscountPrice), 0) "
        "amount" +
            goods_bills + c.shops,
        in.GoodsID, user);
    pivot.Close();
    tx->Commit();
    total["sales_qty_7days"] = IntOf(week, "q");
    total["sales_qty_all"] = IntOf(all, "q");
    total["sales_amount_all"] = all.empty() ? 0.0 : all[0].Double("amount");
    extra["total"] = std::move(total);
    extra["sizes"] = std::move(size_names);
    return Reply::Ok(data, extra);
}

Reply RptGoodsRetailsalesStockFilterGet(Request& r) {
    return ReportFilter(r, RptGoodsRetailsalesStockDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

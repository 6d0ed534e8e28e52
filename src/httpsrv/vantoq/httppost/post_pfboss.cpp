/*
 * Answers the boss home page request with an array of figure cards for a period. PfBossHome binds
 * the body, looks up which rules the caller holds and calls one builder per card. Each builder
 * assembles SQL with CardQuery, appends the period, the given filters and, where configured, the
 * caller's data rights, then turns the summed columns into labelled items that link to a list or
 * report page. The builders share only the request arguments, the session and the custom
 * configuration, and ToJson shapes their cards at the end. Distribution and recalculated stock
 * figures need several statements, so they run over work tables inside a transaction of their own.
 */
#include "httpsrv/vantoq/httppost/post_pfboss.h"

#include <memory>
#include <string>
#include <string_view>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_distribution_bills.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_distribution_quantity.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_orders.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_purchase.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_recalc_stock.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_sales_outbound.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_sales_returns.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_shop_retail_sales.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_shop_stock.h"
#include "httpsrv/vantoq/httppost/sql/pfboss_warehouse_stock.h"
#include "services/account_sums.h"
#include "services/home_card.h"
#include "services/permission.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
using services::CardDecimal;
using services::CardQuery;
using services::FirstDouble;
using services::FirstInt;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr std::string_view kPermBossHome = "pfboss_home";

// Hands out a reference into the object behind ReadConfig(), so that object has to outlive the
// call; a configuration returned by value would leave this reference dangling.
const ::common::config::Custom& Custom() {
    return ::common::config::ReadConfig().custom;
}

// Switches the data rights for the queries below: a builder adds a Rights() condition only when
// this is true, so with the setting off the user id does not narrow those rows.
bool UsePerm() {
    return Custom().pf_boss_home_use_perm;
}

// The result is used on the spot: cust(), supply() or ware() takes the column to restrict, written
// with the alias of the query at hand, and yields the condition for And().
services::RightsSql Rights(const BossHomeArgs& a) {
    return {a.user_id};
}

// The period on a bill's date column, by calendar day, both ends inclusive.
CardQuery& InPeriod(CardQuery& q, const BossHomeArgs& a, std::string_view column) {
    // datediff counts midnights from the column to the parameter, so the time of day drops out. A
    // bill from 18:30 on the begin day gives 0 and stays; one from the day before gives 1 and
    // falls out. On the end day 23:00 also gives 0, while the next day gives -1. A NULL date
    // satisfies neither condition.
    const std::string col(column);
    return q.And("datediff(day, " + col + ", ?) <= 0", a.in.BeginDate)
        .And("datediff(day, " + col + ", ?) >= 0", a.in.EndDate);
}

// An empty value means the filter was not chosen and leaves the query as it is. The value travels
// as a parameter, but the column becomes part of the SQL text, so pass only names fixed in the
// code.
CardQuery& WhenGiven(CardQuery& q, std::string_view column, const std::string& value) {
    if (!value.empty()) q.And(std::string(column) + " = ?", value);
    return q;
}

// The text starts with " and ", so it can only follow an existing condition, and it needs the
// customer table under the alias ct. The views point at literals and stay valid after the call.
std::string_view ScopeCondition(SalesScope scope) {
    switch (scope) {
        case SalesScope::kRetail:
            return " and ct.Mathod in (N'自营', N'专柜')";
        case SalesScope::kWholesale:
            return " and ct.Mathod in (N'加盟', N'批发', N'代理')";
        case SalesScope::kAll:
            break;
    }
    // Reached by kAll: the empty text adds no condition, so customers whose Mathod is in neither
    // list count as well.
    return {};
}

// The mode text is both key and caption, so it has to match the stored Mathod value letter for
// letter.
JsonObject IdName(std::string_view id) {
    return {{"id", id}, {"name", id}};
}

// Wraps the modes as the items of a single opn_modes group, in the order given, since the filter
// expects an array of groups.
JsonArray OpnModes(std::initializer_list<std::string_view> modes) {
    JsonArray items;
    for (std::string_view m : modes)
        items.push_back(IdName(m));
    return JsonArray{JsonObject{{"id", "opn_modes"}, {"name", "经营方式"}, {"items", std::move(items)}}};
}

// Filter settings handed to the linked page with each item. The preselected modes must name the
// same set as ScopeCondition(), or the page would list other bills than the card has summed; their
// order does not matter. kAll gets no preselection.
JsonObject SalesFilter(SalesScope scope) {
    JsonObject f{{"date_range", "date_range"}, {"region_id", true},           {"region_id-label", "区域"},
                 {"customer_id", true},        {"customer_id-label", "客户"}, {"goods_id", true},
                 {"goods_id-label", "货品"},   {"supplier_id", true},         {"supplier_id-label", "供应商"},
                 {"warehouse_id", true},       {"warehouse_id-label", "仓库"}};
    if (scope == SalesScope::kRetail) f["_otherselecteddatas"] = OpnModes({"自营", "专柜"});
    if (scope == SalesScope::kWholesale) f["_otherselecteddatas"] = OpnModes({"加盟", "代理", "批发"});
    return f;
}

// Without v2params the item carries no filter settings and ToJson() omits the key. The date flag
// starts false; builders set it afterwards on children.back().
BossCardItem Item(std::string label, Json value, std::string url,
                  std::optional<JsonObject> v2params = std::nullopt) {
    return {std::move(label), std::move(value), std::move(url), std::move(v2params), false};
}

// A decimal or percent text.
BossCardItem Item(std::string label, const std::string& text, std::string url,
                  std::optional<JsonObject> v2params = std::nullopt) {
    // The Json wrapper selects the other overload. Passing the string itself would match this one
    // again and recurse without end.
    return Item(std::move(label), Json(std::string_view(text)), std::move(url), std::move(v2params));
}

// Totals of one kind of bill; the purchase card shares the type and leaves cost at 0.
struct Sums {
    int64_t quantity = 0;
    double amount = 0;
    double cost = 0;
};

// Fixes the column contract for the sale queries: int1 is the quantity, float1 the amount and
// float2 the cost. A query that renames or swaps them changes the figures without a compile error.
Sums ReadSums(const dbutil::Rows& rows) {
    return {FirstInt(rows, "int1"), FirstDouble(rows, "float1"), FirstDouble(rows, "float2")};
}

// The optional filters of the sale documents and the customer right.
void SaleFilters(CardQuery& q, const BossHomeArgs& a, bool by_warehouse) {
    // The conditions expect the aliases a for the bill, b for its goods lines and ct for the
    // customer, so a query passed in must join all three.
    WhenGiven(q, "b.Goods_No", a.in.GoodsID);
    // Orders and shop retail sales pass false, so a chosen warehouse does not narrow those
    // figures.
    if (by_warehouse) WhenGiven(q, "a.Warehouse_No", a.in.WarehouseID);
    WhenGiven(q, "a.Customer_ID", a.in.CustomerID);
    WhenGiven(q, "ct.Region", a.in.RegionID);
    if (UsePerm()) q.And(Rights(a).cust("a.Customer_ID"));
}

// Distributed and shipped quantities of the period's distribution bills.
std::pair<int64_t, int64_t> DistributionQuantities(dbutil::Session& db, const BossHomeArgs& a,
                                                   SalesScope scope) {
    // The matching bills are first collected in one work table, and both quantities are then read
    // against that same set. The shipped figure therefore belongs to the bills of the period, not
    // to the deliveries of the period.
    auto tx = db.Begin();
    const std::string ids = dbutil::SQLNewTableName("##");
    const std::string scope_sql(ScopeCondition(scope));
    CardQuery fill(
        dbutil::ParseTplSql(sql::kPfbossDistributionBills.raw, {{"Table", ids}, {"Scope", scope_sql}}));
    InPeriod(fill, a, "a.Sorting_Date");
    SaleFilters(fill, a, true);
    tx->Exec(fill.sql(), fill.args());
    // Declared after tx and thus destroyed before it, so the table is dropped while the
    // transaction is still open, on the early return and on an exception too.
    dbutil::WorkTableGuard drop(*tx, ids);
    // With no matching bill both sums would be 0, so the two joins are skipped.
    if (FirstInt(tx->Query("select count(*) as int1 from " + ids), "int1") == 0) return {0, 0};
    // Runs one template for two pairs of bill and line tables. The goods filter is repeated here
    // because the work table selects bills, not lines: a bill with 5 of goods A and 3 of goods B,
    // filtered by A, must add 5 and not 8.
    const auto quantity = [&](std::string_view bills, std::string_view lines, std::string_view key) {
        CardQuery q(dbutil::ParseTplSql(sql::kPfbossDistributionQuantity.raw, {{"Bills", std::string(bills)},
                                                                               {"Ids", ids},
                                                                               {"Lines", std::string(lines)},
                                                                               {"Key", std::string(key)},
                                                                               {"Scope", scope_sql}}));
        WhenGiven(q, "b.Goods_No", a.in.GoodsID);
        return FirstInt(q.Run(*tx), "int1");
    };
    // Deliveries made from these bills count whatever their own state and day.
    return {quantity("Sorting", "SortingGoods", "SortingID"),
            quantity("Delivery", "DeliveryGoods", "DeliveryID")};
}

// Stock figures of one kind of place.
struct StockSums {
    int64_t quantity = 0;
    double value = 0;
    double cost = 0;
};

// Same column contract as ReadSums(), except that float1 is the stock value here.
StockSums ReadStock(const dbutil::Rows& rows) {
    return {FirstInt(rows, "int1"), FirstDouble(rows, "float1"), FirstDouble(rows, "float2")};
}

// Sums one result table of a recalculation procedure. The sizes text is spliced in as an
// expression adding up the size columns under the alias a, so the template has to use that alias.
StockSums RecalcSums(dbutil::Session& db, const std::string& table, const std::string& sizes) {
    return ReadStock(
        db.Query(dbutil::ParseTplSql(sql::kPfbossRecalcStock.raw, {{"Sizes", sizes}, {"Table", table}})));
}

// The recalculated stock of the active goods: warehouses, then own shops; every work table goes
// with the transaction's end.
std::pair<StockSums, StockSums> RecalculatedStock(dbutil::Session& db, const BossHomeArgs& a) {
    auto tx = db.Begin();
    // Stock rows may leave unused size columns NULL; those count as 0.
    const std::string sizes = dbutil::GetSizeFieldsAddTextWithIsNull(dbutil::GetSizeCount(*tx), "a.", "+");
    // Guards accumulate as tables appear. The vector is declared after tx, so early returns and
    // exceptions also release the guards before the transaction; the pointers let it grow without
    // moving a guard.
    std::vector<std::unique_ptr<dbutil::WorkTableGuard>> drops;
    // Runs a "select into", puts the new table under guard and tells whether it holds rows, so
    // callers can skip a procedure that would have nothing to work on.
    const auto fill = [&](CardQuery q, const std::string& table) {
        tx->Exec(q.sql(), q.args());
        drops.push_back(std::make_unique<dbutil::WorkTableGuard>(*tx, table));
        return FirstInt(tx->Query("select count(*) as int1 from " + table), "int1") > 0;
    };
    // Stays empty unless the setting is on, and then the procedures receive no @EndDate argument
    // at all. Otherwise it holds today's local day; the period of the request plays no part in the
    // recalculation.
    std::vector<dbutil::Param> end_date;
    if (Custom().recalc_stock_end_date_use_today)
        end_date.push_back({"@EndDate", zucommon::util::FormatDate(
                                            zucommon::util::LocalDayStart(zucommon::util::LocalToday()),
                                            zucommon::util::kDateLayout)});
    const auto call = [&](std::string_view procedure, std::vector<dbutil::Param> params) {
        // Parameters are taken by value, so appending the shared end date here leaves the shared
        // list intact for the second call.
        params.insert(params.end(), end_date.begin(), end_date.end());
        tx->Call(procedure, std::move(params));
    };
    // Starts as zeros, which is what a kind of place reports when its step below is skipped.
    std::pair<StockSums, StockSums> sums;
    const std::string goods = dbutil::SQLNewTableName("##");
    CardQuery goods_fill("select Goods_No into " + goods +
                         " from Goods with (nolock) where isnull(Shutout, 0) = 0");
    WhenGiven(goods_fill, "Goods_No", a.in.GoodsID);
    // Without active goods neither procedure is called and both halves stay 0. The goods table is
    // shared by the two calls, so a chosen goods number narrows warehouses and shops alike.
    if (!fill(goods_fill, goods)) return sums;

    const std::string warehouses = dbutil::SQLNewTableName("##");
    CardQuery ware_fill("select Warehouse_No into " + warehouses +
                        " from Warehouse with (nolock) where isnull(Shutout, 0) = 0");
    WhenGiven(ware_fill, "Warehouse_No", a.in.WarehouseID);
    if (fill(ware_fill, warehouses)) {
        const std::string result = dbutil::SQLNewTableName("##");
        // Guarded before the call, unlike the tables made by fill(): the procedure is only given
        // the name, and if it throws midway the table is covered already.
        drops.push_back(std::make_unique<dbutil::WorkTableGuard>(*tx, result));
        call("p_ReCalcStockByWarehouse", {{"@Warehouse_No", ""},
                                          {"@WarehouseTable", warehouses},
                                          {"@GoodsTable", goods},
                                          {"@DataTable", result}});
        sums.first = RecalcSums(*tx, result, sizes);
    }
    const std::string shops = dbutil::SQLNewTableName("##");
    // Shops are customers with one of the two own-shop modes. The chosen warehouse is not applied
    // here; it limits only the first half of the result.
    if (fill(
            CardQuery(
                "select Customer_ID into " + shops +
                " from Customer with (nolock) where isnull(Shutout, 0) = 0 and Mathod in (N'自营', N'专柜')"),
            shops)) {
        const std::string result = dbutil::SQLNewTableName("##");
        drops.push_back(std::make_unique<dbutil::WorkTableGuard>(*tx, result));
        call("p_ReCalcStockByCustomer", {{"@Customer_ID", ""},
                                         {"@CustomerTable", shops},
                                         {"@GoodsTable", goods},
                                         {"@DataTable", result}});
        sums.second = RecalcSums(*tx, result, sizes);
    }
    // Guards go before the transaction ends.
    drops.clear();
    return sums;
}

// The kinds are 'T' for the total, 'W' for warehouses and 'S' for own shops. Region and warehouse
// fields are left out for 'S', the mode choice is left out for 'W', and 'T' has them all. Only 'W'
// and 'S' send a stock_item_type, 1 and 2, so the total page gets no such restriction.
JsonObject StockFilter(char kind) {
    JsonObject f{{"custom_filter", true}};
    if (kind != 'S') {
        f["region_id"] = true;
        f["region_id-items"] = JsonArray{JsonObject{{"label", "仓库区域"}, {"field", "ware_regions"}}};
    }
    f["goods_id"] = true;
    f["goods_id-label"] = "货号";
    if (kind != 'W') f["_otherselecteddatas"] = OpnModes({"自营", "专柜"});
    if (kind != 'S') {
        f["warehouse_id"] = true;
        f["warehouse_id-label"] = "仓库";
    }
    if (kind == 'W') f["_otherargs"] = JsonObject{{"stock_item_type", 1}};
    if (kind == 'S') f["_otherargs"] = JsonObject{{"stock_item_type", 2}};
    return f;
}

}  // namespace

// Only the two days are required. The other texts may stay empty, which WhenGiven() reads as no
// filter.
void BindRecord(const zucommon::util::Json& value, pfBossHomeReqStruct& out) {
    zucommon::model::RecordReader r(value, "pfBossHomeReqStruct");
    r.Day("BeginDate", "begin_date", out.BeginDate, zucommon::model::Need::kRequired);
    r.Day("EndDate", "end_date", out.EndDate, zucommon::model::Need::kRequired);
    r.Text("GoodsID", "goods_id", out.GoodsID);
    r.Text("RegionID", "region_id", out.RegionID);
    r.Text("WarehouseID", "warehouse_id", out.WarehouseID);
    r.Text("CustomerID", "customer_id", out.CustomerID);
    r.Text("SupplierID", "supplier_id", out.SupplierID);
    r.Texts("DataNames", "data_names", out.DataNames);
    r.Finish();
}

// Unset optional keys are left out instead of being written as null, and the date flag appears
// only when true. Each child's url is written even when empty, as for the retail profit items, and
// children is present even without entries.
JsonObject ToJson(const BossCard& card) {
    JsonObject o{{"label", card.label}, {"icon", card.icon}};
    if (card.url) o["url"] = *card.url;
    if (card.urlIcon) o["urlIcon"] = *card.urlIcon;
    JsonArray children;
    for (const BossCardItem& item : card.children) {
        JsonObject c{{"label", item.label}, {"value", item.value}, {"url", item.url}};
        if (item.v2params) c["v2params"] = *item.v2params;
        if (item.ignore_date_filter) c["ignore_date_filter"] = true;
        children.push_back(std::move(c));
    }
    o["children"] = std::move(children);
    return o;
}

// Subtracts returns from outbound bills, each dated by its own day, so a return counts in the
// period it came in, whenever the goods were sold. Retail scope changes some labels and takes its
// profit from the shop sales, not from these bills.
BossCard pfBossHomeSalesInfo(dbutil::Session& db, const BossHomeArgs& a, bool show_cost, SalesScope scope) {
    const std::string scope_sql(ScopeCondition(scope));
    CardQuery out(dbutil::ParseTplSql(sql::kPfbossSalesOutbound.raw, {{"Scope", scope_sql}}));
    InPeriod(out, a, "a.Delivery_Date");
    SaleFilters(out, a, true);
    const Sums o = ReadSums(out.Run(db));

    // The return lines live in a different table depending on the database version; the name is
    // filled into the same template.
    const std::string return_lines = dbutil::IsVersion635() ? "PuReceiptGoods" : "PuReceiptSSGoods";
    CardQuery ret(dbutil::ParseTplSql(sql::kPfbossSalesReturns.raw,
                                      {{"ReturnLines", return_lines}, {"Scope", scope_sql}}));
    InPeriod(ret, a, "a.Receipt_Date");
    SaleFilters(ret, a, true);
    const Sums rt = ReadSums(ret.Run(db));

    // The order of the pair matters: distributed first, shipped second.
    const auto [dq, sq] = DistributionQuantities(db, a, scope);

    const bool rpt = Custom().pf_boss_sales_clickto_rpt;
    const std::string distribute = rpt ? "rpt_sale_distribute" : "client_sale_distribute_list";
    const std::string outbound = rpt ? "rpt_sale_outbound" : "client_sale_outbound_list";
    const std::string returns = rpt ? "rpt_sale_inbound_return" : "client_sale_inbound_return_list";
    const JsonObject filter = SalesFilter(scope);
    const bool retail = scope == SalesScope::kRetail;
    // Amounts are subtracted as CardDecimal, since plain doubles would bring in binary residue:
    // 0.3 - 0.1 gives 0.19999999999999998.
    const CardDecimal net_amount = CardDecimal(o.amount) - CardDecimal(rt.amount);

    BossCard card{retail ? "零售" : "销售", "receipt_long", "client_sale_outbound_detail", "add", {}};
    auto& c = card.children;
    c.push_back(Item("配货数量", dq, distribute, filter));
    c.push_back(Item("配货已出", sq, distribute, filter));
    // Not held at 0: 100 distributed with 60 shipped shows 40, and 110 shipped would show -10.
    c.push_back(Item("配货未出", dq - sq, distribute, filter));
    c.push_back(Item("出货数量", o.quantity, outbound, filter));
    c.push_back(Item("退货数量", rt.quantity, returns, filter));
    c.push_back(Item(retail ? "净出货数量" : "净销数量", o.quantity - rt.quantity, outbound, filter));
    c.push_back(Item(retail ? "出货金额" : "销售金额", o.amount, outbound, filter));
    c.push_back(Item("退货金额", rt.amount, returns, filter));
    c.push_back(Item(retail ? "净出货金额" : "净销金额", net_amount.Text(), outbound, filter));
    if (retail) {
        // The scope text is appended directly, so the SQL constant has to end inside its where
        // clause.
        CardQuery shop(std::string(sql::kPfbossShopRetailSales) + scope_sql);
        InPeriod(shop, a, "a.CheckDate");
        SaleFilters(shop, a, false);
        const auto rows = shop.Run(db);
        const double ta = FirstDouble(rows, "float1"), tc = FirstDouble(rows, "float2");
        c.push_back(Item("店铺零售额", ta, "client_shop_retailsale_list"));
        if (show_cost) {
            // Shop sales of 1000 with a cost of 600 give a profit of 400, and the rate sets 400
            // against 1000. The net outbound amount above does not enter.
            const CardDecimal profit = CardDecimal(ta) - CardDecimal(tc);
            c.push_back(Item("毛利", profit.Text(), "", filter));
            c.push_back(Item("毛利率", CardDecimal::Rate(profit, CardDecimal(ta)), "", filter));
        }
    } else if (show_cost) {
        // Returns reduce cost as well as amount. Outbound 1000 at cost 700 and returns 100 at cost
        // 70 leave 900 and 630, so the profit is 270 and the rate is taken on 900. Profit is
        // withheld together with cost, because the amounts shown would otherwise reveal it.
        const CardDecimal net_cost = CardDecimal(o.cost) - CardDecimal(rt.cost);
        const CardDecimal profit = net_amount - net_cost;
        c.push_back(Item("净销成本额", net_cost.Text(), "rpt_pfsalessum_customer", filter));
        c.push_back(Item("毛利", profit.Text(), "rpt_pfsalessum_customer", filter));
        c.push_back(Item("毛利率", CardDecimal::Rate(profit, net_amount), "rpt_pfsalessum_customer", filter));
    }
    return card;
}

// One query supplies all three figures: int1 is the quantity, float1 the amount and int2 the
// number of orders.
BossCard pfBossHomeOrderInfo(dbutil::Session& db, const BossHomeArgs& a) {
    CardQuery q{std::string(sql::kPfbossOrders)};
    InPeriod(q, a, "a.Order_Date");
    SaleFilters(q, a, false);
    const auto rows = q.Run(db);
    BossCard card{"订货", "receipt_long", "client_order_detail", "add", {}};
    card.children.push_back(Item("订货数量", FirstInt(rows, "int1"), "client_order_list"));
    card.children.push_back(Item("订货金额", FirstDouble(rows, "float1"), "client_order_list"));
    card.children.push_back(Item("订货单数", FirstInt(rows, "int2"), "client_order_list"));
    return card;
}

BossCard pfBossHomeCustomerInfo(dbutil::Session& db, const BossHomeArgs& a) {
    // "where 1 = 1" gives the appended conditions something to attach to when no region is chosen
    // and rights are off.
    CardQuery count("select count(*) as int1 from Customer a with (nolock) where 1 = 1");
    WhenGiven(count, "a.Region", a.in.RegionID);
    if (UsePerm()) count.And(Rights(a).cust("a.Customer_ID"));
    const int64_t total = FirstInt(count.Run(db), "int1");
    // The same query is narrowed and run again, so the total has to be read before this line;
    // afterwards it counts only customers entered in the period.
    count.And("a.Input_Date is not null");
    InPeriod(count, a, "a.Input_Date");
    const int64_t added = FirstInt(count.Run(db), "int1");

    BossCard card{"客户", "person", "client_customer_detail", "add", {}};
    auto& c = card.children;
    c.push_back(Item("总数", total, "client_customer_list"));
    // Marks the item just pushed, so it must directly follow that push_back. The total does not
    // depend on the period.
    c.back().ignore_date_filter = true;
    c.push_back(Item("新增数", added, "client_customer_list"));
    // The balance takes only the end day of the period, and neither the chosen region nor the
    // chosen customer is passed on.
    if (Custom().pf_home_show_customer_receivable)
        c.push_back(
            Item("应收款总额",
                 services::GetCustomerReceivableSumMoney(db, "Customer", a.user_id, UsePerm(), a.in.EndDate),
                 "client_rpt_receivable_sum_page"));

    // Only posted receipts count. The left join keeps a payment whose customer row is absent, but
    // choosing a region drops it, since ct.Region is then NULL. Receipts from customers are in
    // Payment; payments to suppliers are in the similarly named Payments.
    CardQuery pay(
        "select isnull(sum(a.Amount), 0) as float1, count(distinct a.Payment_No) as int1 from Payment a "
        "with (nolock) left join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID where "
        "a.Posted = 1");
    InPeriod(pay, a, "a.Received_Date");
    WhenGiven(pay, "a.Customer_ID", a.in.CustomerID);
    WhenGiven(pay, "ct.Region", a.in.RegionID);
    if (UsePerm()) pay.And(Rights(a).cust("a.Customer_ID"));
    const auto rows = pay.Run(db);
    c.push_back(Item("收款单数", FirstInt(rows, "int1"), "client_receipt_list"));
    c.push_back(Item("收款金额", FirstDouble(rows, "float1"), "client_receipt_list"));
    return card;
}

// Follows the customer card: one count run twice, first as the total and then narrowed to the
// period. A chosen supplier restricts only the payment figures further down.
BossCard pfBossHomeSupplierInfo(dbutil::Session& db, const BossHomeArgs& a) {
    CardQuery count("select count(*) as int1 from Supply a with (nolock) where 1 = 1");
    if (UsePerm()) count.And(Rights(a).supply("a.Supply_No"));
    const int64_t total = FirstInt(count.Run(db), "int1");
    count.And("a.Input_Date is not null");
    InPeriod(count, a, "a.Input_Date");
    const int64_t added = FirstInt(count.Run(db), "int1");

    BossCard card{"厂商", "apartment", "client_supplier_detail", "add", {}};
    auto& c = card.children;
    c.push_back(Item("总数", total, "client_supplier_list"));
    c.back().ignore_date_filter = true;
    c.push_back(Item("新增数", added, "client_supplier_list"));
    if (Custom().pf_home_show_supplier_payable)
        c.push_back(
            Item("应付款总额",
                 services::GetSupplierPayableSumMoney(db, "Supply", a.user_id, UsePerm(), a.in.EndDate),
                 "client_rpt_payable_sum_page"));

    CardQuery pay(
        "select isnull(sum(a.Amount), 0) as float1, count(distinct a.Payment_No) as int1 from Payments a "
        "with (nolock) where a.Posted = 1");
    InPeriod(pay, a, "a.Pay_Date");
    WhenGiven(pay, "a.Supply_No", a.in.SupplierID);
    if (UsePerm()) pay.And(Rights(a).supply("a.Supply_No"));
    const auto rows = pay.Run(db);
    c.push_back(Item("付款单数", FirstInt(rows, "int1"), "client_payment_list"));
    c.push_back(Item("付款金额", FirstDouble(rows, "float1"), "client_payment_list"));
    return card;
}

BossCard pfBossHomePurchaseInfo(dbutil::Session& db, const BossHomeArgs& a) {
    // Receipts and returns share one template that differs in table names and in the Receipts
    // switch, which is "1" or empty. Both kinds are dated by Receipt_Date and take the same goods,
    // supplier and rights conditions.
    const auto sums = [&](std::string_view bills, std::string_view lines, std::string_view key,
                          bool receipts) {
        CardQuery q(dbutil::ParseTplSql(sql::kPfbossPurchase.raw, {{"Bills", std::string(bills)},
                                                                   {"Lines", std::string(lines)},
                                                                   {"Key", std::string(key)},
                                                                   {"Receipts", receipts ? "1" : ""}}));
        InPeriod(q, a, "a.Receipt_Date");
        WhenGiven(q, "b.Goods_No", a.in.GoodsID);
        WhenGiven(q, "a.Supply_No", a.in.SupplierID);
        if (UsePerm()) q.And(Rights(a).supply("a.Supply_No"));
        const auto rows = q.Run(db);
        return Sums{FirstInt(rows, "int1"), FirstDouble(rows, "float1"), 0};
    };
    const Sums in = sums("PuReceipt", "PuReceiptGoods", "PuReceiptID", true);
    const Sums out = sums("PuReturn", "PuReturnGoods", "PuReturnID", false);
    BossCard card{"进货", "receipt_long", "client_purchase_inbound_detail", "add", {}};
    auto& c = card.children;
    c.push_back(Item("进货数量", in.quantity, "client_purchase_inbound_list"));
    c.push_back(Item("退货数量", out.quantity, "client_purchase_outbound_return_list"));
    c.push_back(Item("净进货数量", in.quantity - out.quantity, "client_purchase_inbound_list"));
    c.push_back(Item("进货金额", in.amount, "client_purchase_inbound_list"));
    c.push_back(Item("退货金额", out.amount, "client_purchase_outbound_return_list"));
    c.push_back(Item("净进货金额", (CardDecimal(in.amount) - CardDecimal(out.amount)).Text(),
                     "client_purchase_inbound_list"));
    return card;
}

// Counts active goods only. Apart from the period for the added figure, neither the request's
// filters nor data rights apply here.
BossCard pfBossHomeGoodsInfo(dbutil::Session& db, const BossHomeArgs& a) {
    CardQuery count("select count(*) as int1 from Goods a with (nolock) where isnull(a.Shutout, 0) = 0");
    const int64_t total = FirstInt(count.Run(db), "int1");
    count.And("a.Input_Date is not null");
    InPeriod(count, a, "a.Input_Date");
    const int64_t added = FirstInt(count.Run(db), "int1");
    const std::string url = Custom().pf_boss_home_use_pfgoods ? "rpt_pfgoods_overview" : "client_goods_list";
    BossCard card{"货品", "shopping_bag", "client_goods_detail", "add", {}};
    card.children.push_back(Item("总数", total, url));
    card.children.back().ignore_date_filter = true;
    card.children.push_back(Item("新增数", added, url));
    return card;
}

// Both ways of reading stock fill the same two sums, warehouses in w and own shops in s, so the
// items below do not depend on the setting. 300 in warehouses and 50 in shops show as 350 in
// total.
BossCard pfBossHomeStockInfo(dbutil::Session& db, const BossHomeArgs& a, bool show_cost) {
    StockSums w, s;
    if (Custom().pf_boss_home_use_recalc_stock) {
        // The pair comes back as warehouses, then shops; swapping the names in tie would exchange
        // the figures unnoticed, since both have the same type.
        std::tie(w, s) = RecalculatedStock(db, a);
    } else {
        CardQuery ware{std::string(sql::kPfbossWarehouseStock)};
        WhenGiven(ware, "a.Goods_No", a.in.GoodsID);
        WhenGiven(ware, "a.Warehouse_No", a.in.WarehouseID);
        if (UsePerm()) ware.And(Rights(a).ware("a.Warehouse_No"));
        w = ReadStock(ware.Run(db));
        // Direct shop stock is narrowed by goods and customer right only; the warehouse filter
        // belongs to the query above.
        CardQuery shop{std::string(sql::kPfbossShopStock)};
        WhenGiven(shop, "a.Goods_No", a.in.GoodsID);
        if (UsePerm()) shop.And(Rights(a).cust("a.Customer_ID"));
        s = ReadStock(shop.Run(db));
    }
    const JsonObject t = StockFilter('T'), wf = StockFilter('W'), sf = StockFilter('S');
    // This card has neither a detail page nor an add icon, so ToJson() leaves out both keys.
    BossCard card{"库存", "assignment", std::nullopt, std::nullopt, {}};
    auto& c = card.children;
    const std::string total_page = "client_rpt_goods_stock_v2";
    const std::string ware_page = "rpt_warehouse_goods_stock_v2";
    const std::string shop_page = "rpt_shop_goods_stock_v2";
    c.push_back(Item("总库存", w.quantity + s.quantity, total_page, t));
    c.push_back(Item("总库存价值", (CardDecimal(w.value) + CardDecimal(s.value)).Text(), total_page, t));
    if (show_cost)
        c.push_back(Item("总库存成本", (CardDecimal(w.cost) + CardDecimal(s.cost)).Text(), total_page, t));
    c.push_back(Item("仓库库存", w.quantity, ware_page, wf));
    c.push_back(Item("仓库库存价值", CardDecimal(w.value).Text(), ware_page, wf));
    if (show_cost) c.push_back(Item("仓库库存成本", CardDecimal(w.cost).Text(), ware_page, wf));
    c.push_back(Item("自营店库存", s.quantity, shop_page, sf));
    c.push_back(Item("自营库存价值", CardDecimal(s.value).Text(), shop_page, sf));
    if (show_cost) c.push_back(Item("自营库存成本", CardDecimal(s.cost).Text(), shop_page, sf));
    return card;
}

Reply PfBossHome(Request& r) {
    const auto in = r.Bind<pfBossHomeReqStruct>();
    const BossHomeArgs a{in, r.UserID()};
    auto& db = r.Db();
    // Looked up once and passed to the sales and stock builders, so cost figures appear in both or
    // in neither.
    const bool show_cost = r.Has(kPermBossHome, services::rule::kShowCost);
    std::vector<BossCard> cards;
    // Type 1 splits sales into a wholesale and a retail card; any other value gives a single card
    // over all customer modes.
    if (Custom().pfboss_home_salesinfo_type == 1) {
        cards.push_back(pfBossHomeSalesInfo(db, a, show_cost, SalesScope::kWholesale));
        cards.push_back(pfBossHomeSalesInfo(db, a, show_cost, SalesScope::kRetail));
    } else {
        cards.push_back(pfBossHomeSalesInfo(db, a, show_cost, SalesScope::kAll));
    }
    cards.push_back(pfBossHomeCustomerInfo(db, a));
    cards.push_back(pfBossHomeOrderInfo(db, a));
    cards.push_back(pfBossHomeGoodsInfo(db, a));
    // Checked before the builder runs, so a caller without the rule causes no query, and the card
    // is absent instead of showing zeros. The supplier card is handled alike.
    if (r.Has(kPermBossHome, services::rule::kShowPurchInfo)) cards.push_back(pfBossHomePurchaseInfo(db, a));
    if (r.Has(kPermBossHome, services::rule::kShowSupplierInfo))
        cards.push_back(pfBossHomeSupplierInfo(db, a));
    cards.push_back(pfBossHomeStockInfo(db, a, show_cost));
    // The reply keeps the order in which the cards were pushed.
    JsonArray data;
    for (const BossCard& card : cards)
        data.push_back(ToJson(card));
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost

/*
 * Answers the goods overview requests. GoodsOverview fills one JSON card in steps: the service
 * makes the card and adds its stock, AddRetail and AddPurchase add their sums, and the wholesale
 * service finishes it. The stock step must come before AddRetail, which needs the stock figure for
 * its sell-through rate. GoodsOverviewRetail instead builds two sets of SQL terms, one for the
 * period and one for all time, and passes both to the sales service inside a transaction. The
 * remaining two handlers get their rows from stored procedures.
 */
#include "httpsrv/vantoq/httppost/post_goods_overview.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "httpsrv/vantoq/list_reply.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httppost/sql/goods_overview_retail_sales.h"
#include "services/goods_overview.h"
#include "services/home_card.h"
#include "services/size_pivot.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
using services::CardQuery;
using services::FirstDouble;
using services::FirstInt;
using services::RightsSql;
using zucommon::util::Json;
using zucommon::util::JsonObject;

// The modules whose display rules the overview page may be asked to follow.
const std::vector<std::string_view> kOverviewModules = {"rpt_goodsoverview", "rpt_goodsoverview_retail",
                                                        "rpt_goods_base_detail"};

// GoodsOverviewRetailVipDetail stores a pointer to this map in its list definition, and the names
// in its default_items are the keys used here. Rename a column in both places.
const services::RptFieldMap kVipColumns = {
    {"vip_name", services::OverviewColumn("vip_name", "会员", false)},
    {"qty", services::OverviewColumn("qty", "购买数量", true)},
    {"times", services::OverviewColumn("times", "购买次数", true)},
    {"last_date", services::OverviewColumn("last_date", "上次购买", false)},
};

double Round(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

// Puts goods_id ahead of the arguments q has collected. The base text of q must therefore have the
// goods number as its first placeholder, and terms added with And bring their arguments after it.
dbutil::Rows Run(dbutil::Session& db, const CardQuery& q, std::string_view goods_id) {
    std::vector<dbutil::Value> args{std::string(goods_id)};
    args.insert(args.end(), q.args().begin(), q.args().end());
    return db.Query(q.sql(), args);
}

// Goes through the start of the local day because FormatDate is given a point in time, not a
// calendar day.
std::string DayText(std::chrono::year_month_day day) {
    return zucommon::util::FormatDate(zucommon::util::LocalDayStart(day), zucommon::util::kDateLayout);
}

// Runs the same sales query over two pairs of bill tables, writes each pair's figures under its
// own suffix, then writes the totals of both. The stock argument is what AddOverviewStock returned
// and is used for the sell-through rate.
void AddRetail(dbutil::Session& db, const std::string& goods_id, const RightsSql& rights, int64_t stock,
               JsonObject& card) {
    const auto today = zucommon::util::LocalToday();
    // Seven days counting today: on 10 March the week starts on 4 March. The detour through
    // sys_days is needed because year_month_day has no arithmetic in days.
    const auto week_start = std::chrono::year_month_day(std::chrono::sys_days(today) - std::chrono::days(6));
    const bool exclude =
        dbutil::IsVersionMq() && ::common::config::ReadConfig().custom.retail_rpt_exclude_retail_order_id;
    // Totals over both passes of the loop. The seven-day quantity has no key per mode, so it is
    // kept just as a total.
    int64_t qty = 0, qty7 = 0;
    double amount = 0, unit_amount = 0;
    for (const auto& [bills, lines, suffix] : {std::tuple{"[Check]", "CheckGoods", "-self_mode"},
                                               std::tuple{"[CheckL]", "CheckLGoods", "-join_mode"}}) {
        // Table names cannot be bound as parameters, so they go into the template as text; they
        // come from the constants in the loop header.
        CardQuery q(
            dbutil::ParseTplSql(sql::kGoodsOverviewRetailSales.raw, {{"WeekStart", DayText(week_start)},
                                                                     {"Today", DayText(today)},
                                                                     {"Bills", bills},
                                                                     {"Lines", lines}}));
        // Keeps bills whose RetailOrderID is null or empty and drops those that carry one.
        if (exclude) q.And("isnull(a.RetailOrderID, '') = ''");
        q.And(rights.cust("a.Customer_ID"));
        const auto rows = Run(db, q, goods_id);
        const std::string s(suffix);
        // The suffix completes the key, as in "sales_quantity-self_mode"; the keys without a
        // suffix are written after the loop.
        card["sales_quantity" + s] = FirstInt(rows, "int1");
        card["sales_amount" + s] = FirstDouble(rows, "float1");
        card["sales_unit_amount" + s] = FirstDouble(rows, "float2");
        qty += FirstInt(rows, "int1");
        qty7 += FirstInt(rows, "int2");
        amount += FirstDouble(rows, "float1");
        unit_amount += FirstDouble(rows, "float2");
    }
    card["sales_quantity"] = qty;
    card["sales_amount"] = amount;
    card["sales_unit_amount"] = unit_amount;
    // A percentage of the unit amount: 750 against 1000 gives 75. With a unit amount of zero the
    // key is left out of the card instead of dividing by zero.
    if (unit_amount != 0) card["sales_discount"] = Round(amount / unit_amount * 100, 4);
    // Sold as a share of sold plus stock: 70 sold with 30 in stock gives 70. The sum can be zero
    // with sales present, such as stock -5 and 5 sold, so the sum itself is tested. The cast keeps
    // the division from being done in integers.
    if (stock + qty != 0)
        card["sale_through_rate"] = Round(static_cast<double>(qty) / (stock + qty) * 100, 2);
    // Days since the earliest matching ShopTin bill. With no such bill min gives null, which
    // isnull turns into 0. datediff counts midnights passed, so a bill dated yesterday evening
    // already gives 1.
    CardQuery days(
        "select isnull(datediff(day, min(a.Tin_Date), getdate()), 0) as int1 from ShopTin a inner join "
        "ShopTinGoods b on a.ShopTinID = b.ShopTinID where a.Posted = 1 and a.[Type] in (1, 3) and "
        "b.Goods_No = ?");
    // These bills name their shop in TinShop, so the rights term is put on that column and not on
    // Customer_ID.
    days.And(rights.cust("a.TinShop"));
    card["sales_days"] = FirstInt(Run(db, days, goods_id), "int1");
    card["sales_quantity_7days"] = qty7;
}

// Adds posted receipts, posted returns and their difference: 100 received and 15 returned give a
// purchase_quantity of 85.
void AddPurchase(dbutil::Session& db, const std::string& goods_id, const RightsSql& rights,
                 JsonObject& card) {
    // The from text is spliced in directly, so it must begin with a space and name the bill table
    // a and the line table b, since the conditions and the rights term use those aliases. Goods
    // without bills sum to 0.
    const auto sum = [&](std::string from) {
        CardQuery q("select isnull(sum(b.Quantity), 0) as int1" + from +
                    " where a.Posted = 1 and b.Goods_No = ?");
        q.And(rights.ware("a.Warehouse_No"));
        return FirstInt(Run(db, q, goods_id), "int1");
    };
    // The type test sits in the join, but as this is an inner join it filters receipts just as a
    // where condition would.
    const int64_t in = sum(
        " from Pureceipt a inner join PureceiptGoods b on a.PureceiptID = b.PureceiptID and a.[Type] = 1");
    const int64_t out = sum(" from Pureturn a inner join PureturnGoods b on a.PureturnID = b.PureturnID");
    card["purchase_inbound_quantity"] = in;
    card["purchase_outbound_quantity"] = out;
    card["purchase_quantity"] = in - out;
}

}  // namespace

// An empty or absent customer list is accepted and means no customer filter in
// GoodsOverviewRetail.
void BindRecord(const Json& value, GoodsOverviewRetailReq& out) {
    zucommon::model::RecordReader r(value, "GoodsOverviewRetailReq");
    r.Text("GoodsID", "goods_id", out.goods_id, zucommon::model::Need::kRequired);
    r.Texts("Customers", "customers", out.customers);
    r.OptionalObject("DateRange", "date_range", out.date_range);
    r.Finish();
}

// Collects the conditions in two queries, period and all, which share the posted and goods terms
// and then part ways.
Reply GoodsOverviewRetail(Request& r) {
    const auto in = r.Bind<GoodsOverviewRetailReq>();
    const std::string& user = r.UserID();
    services::CheckDistinctIds(in.customers, "customers");
    services::OverviewSalesAsk ask;
    ask.period = services::OverviewPeriodOf(in.date_range);
    // The terms built below refer to the aliases a and b of this join, so the aliases must stay in
    // step with them.
    ask.sources = {
        {" from vn_Check a with (nolock) inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID",
         "CheckDate", "b.DiscountPrice",
         " inner join vn_CheckDetail c with (nolock) on c.CheckGoodsID = b.CheckGoodsID"}};
    const RightsSql rights{user};
    // The pivot and the customer id table work on this transaction, so it is opened first, and the
    // pivot is closed before the commit.
    auto tx = r.Db().Begin();
    services::SizePivot pivot(*tx);
    CardQuery period(" and a.Posted = 1");
    period.And("b.Goods_No = ?", in.goods_id);
    // Copied before the customer filter is added, so the all-time figures are not narrowed to the
    // chosen customers.
    CardQuery all = period;
    if (!in.customers.empty()) {
        const std::string table = services::OverviewIdTable(pivot, in.customers);
        period.And("a.Customer_ID in (select id from " + table + ")");
    }
    period.And(rights.cust("a.Customer_ID"));
    if (dbutil::IsVersionMq() && ::common::config::ReadConfig().custom.retail_rpt_exclude_retail_order_id)
        all.And("isnull(a.RetailOrderID, '') = ''");
    // The all-time figures keep to the shops the user may see, as the period's do.
    all.And(rights.cust("a.Customer_ID"));
    // Each text travels with its own arguments, in the order in which the terms were added.
    ask.period_terms = {period.sql(), period.args()};
    ask.all_terms = {all.sql(), all.args()};
    JsonObject data = services::OverviewSales(*tx, pivot, ask);
    pivot.Close();
    tx->Commit();
    return Reply::Ok(data);
}

void BindRecord(const Json& value, GoodsOverviewPfsumReq& out) {
    zucommon::model::RecordReader r(value, "GoodsOverviewPfsumReq");
    r.Text("GoodsID", "goods_id", out.goods_id, zucommon::model::Need::kRequired);
    r.Text("Keywords", "keywords", out.keywords);
    r.Finish();
}

Reply GoodsOverviewRetailVipDetail(Request& r) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    services::OverviewListDef def;
    def.api_name = "goods.overview.retail.vip.detail.list";
    def.procedure = "p_goods_overview_retail_vip_detail_list";
    def.columns = &kVipColumns;
    def.default_items = {"vip_name", "qty", "times", "last_date"};
    // The procedure has no default for the goods: a request without it is refused before the call.
    def.filter_defs = {{{"param", "goods_id"}, {"param_type", "string"}, {"required", true}},
                       {{"param", "customers"}, {"param_type", "string_slice"}},
                       {{"param", "date_begin"}, {"param_type", "date"}},
                       {{"param", "date_end"}, {"param_type", "date"}}};
    return RunReply(services::OverviewRunnerList(r.Db(), in, r.UserID(), def));
}

// The values bind by position to the named parameters, so the list must keep the order of the
// text. The rows come back in one reply, without paging.
Reply GoodsOverviewPfsumGet(Request& r) {
    const auto in = r.Bind<GoodsOverviewPfsumReq>();
    // The procedure takes the setting as written, not the generation worked out from it.
    const auto rows = r.Db().Query(
        "exec " + dbutil::FullFuncName("p_goods_overview_pfsum_list") +
            " @userid = ?, @goods_id = ?, @keywords = ?, @erp_version = ?",
        {r.UserID(), in.goods_id, in.keywords, ::common::config::ReadConfig().custom.erp_version});
    return Reply::AllRows(rows);
}

void BindRecord(const Json& value, GoodsOverviewReq& out) {
    zucommon::model::RecordReader r(value, "GoodsOverviewReq");
    r.Text("ID", "id", out.id, zucommon::model::Need::kRequired);
    r.Text("PermID", "perm_id", out.perm_id);
    r.Finish();
}

Reply GoodsOverview(Request& r) {
    const auto in = r.Bind<GoodsOverviewReq>();
    const std::string& user = r.UserID();
    auto& db = r.Db();
    // Worked out before the card because the card depends on them, and they are returned even when
    // there is no card.
    const auto flags = services::GoodsOverviewFlags(db, user, in.perm_id, kOverviewModules);
    auto card = services::GoodsOverviewCard(db, in.id, flags);
    // An unknown card gives null data with the flags still attached, and returning here keeps the
    // steps below from dereferencing an empty card.
    if (!card) return Reply::Ok(Json(nullptr), services::OverviewFlagsExtra(flags));
    const RightsSql rights{user};
    const int64_t stock =
        services::AddOverviewStock(db, in.id, user, services::OverviewStock::kVisible, *card);
    AddRetail(db, in.id, rights, stock, *card);
    AddPurchase(db, in.id, rights, *card);
    services::AddOverviewWholesale(db, in.id, user, false, *card);
    return Reply::Ok(*card, services::OverviewFlagsExtra(flags));
}

}  // namespace httpsrv::vantoq::httppost

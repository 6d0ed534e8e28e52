/*
 * Draws three seven-day charts with one routine, Trend, steered by a constant TrendDef per chart.
 * Trend checks the date type, takes today's date from the database, sums the lines per day into a
 * work table, and joins those sums to a list of the seven days so that empty days still appear.
 * Lines builds the bill source and must join each alias that the definition's sums and the
 * grouping refer to. The SQL fragments are pasted into statements, so they come from the constants
 * here, while request values are bound.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_sales_trend.h"

#include <string>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "services/data_rights.h"
#include "services/home_card.h"
#include "services/trend_series.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;

struct TrendRequest {
    std::string DateType;
    std::string SumType;
    // Only the retail charts read ShopIDs and ShopMode; the outbound chart filters by CustomerIDs
    // instead. An empty list sets no condition.
    std::vector<std::string> ShopIDs;
    std::vector<std::string> CustomerIDs;
    int ShopMode = 0;
};

void BindRecord(const zucommon::util::Json& value, TrendRequest& out) {
    zucommon::model::RecordReader r(value, "TrendRequest");
    r.Text("DateType", "date_type", out.DateType);
    r.Text("SumType", "sum_type", out.SumType);
    r.Texts("ShopIDs", "shop_ids", out.ShopIDs);
    r.Texts("CustomerIDs", "customer_ids", out.CustomerIDs);
    r.Int("ShopMode", "shop_mode", out.ShopMode);
    r.Finish();
}

// One chart of the family: the bills it reads, what it sums per day and what its points show.
struct TrendDef {
    bool outbound = false;       // wholesale outbound bills, else the retail bills of shop_mode
    std::string_view group;      // the point's <group>_id, _code and _name
    std::string_view group_sum;  // the sum_type asking for one series per group
    bool rights = false;         // only the shops of the user's RightCust
    bool tag_price = false;      // the goods' tag price is read
    std::string_view measures;   // columns of the work table after bill_date
    std::string_view names;      // the columns the insert fills
    std::string_view sums;       // their sums over the lines b
    // This text follows "update <table> set", so it may end in a where clause of its own.
    std::string_view after;      // set once the sums are in, or empty
    std::string_view point;      // the measure of a point
};

// The names, sums and measures of a definition belong together: the insert matches names to sums
// by position, and a measure it does not fill needs a default.
const TrendDef kTakings{.group = "shop",
                        .group_sum = "shop_sum",
                        .rights = true,
                        .measures = "amount numeric(18,4) not null default 0",
                        .names = "amount",
                        .sums = "isnull(sum(b.DiscountPrice * b.Quantity), 0)",
                        .point = "amount"};

// Each goods line counts once, whatever colour rows it has.
const TrendDef kDiscount{.group = "shop",
                         .group_sum = "shop_sum",
                         .tag_price = true,
                         .measures =
                             "sales_amount decimal(18,2) not null default 0, unit_amount decimal(18,2) "
                             "not null default 0, discount decimal(18,2) not null default 0",
                         .names = "sales_amount, unit_amount",
                         .sums =
                             "isnull(sum(b.DiscountPrice * b.Quantity), 0), isnull(sum(g.UnitPrice * "
                             "b.Quantity), 0)",
                         .after =
                             "discount = cast(sales_amount / unit_amount as numeric(18,2)) where "
                             "unit_amount <> 0",
                         .point = "discount"};

// UnitPrice is taken from the delivery line b here, not from Goods, so this chart needs no tag
// price join.
const TrendDef kOutbound{.outbound = true,
                         .group = "customer",
                         .group_sum = "customer_sum",
                         .measures = "amount numeric(18,4) not null default 0",
                         .names = "amount",
                         .sums = "isnull(sum(b.UnitPrice * b.Quantity), 0)",
                         .point = "amount"};

// The bills of the seven days up to `today` (bound twice) as "from … where …".
services::CardQuery Lines(const TrendDef& def, const TrendRequest& in, bool per_group,
                          const std::string& user, const std::string& today) {
    std::string from;
    if (def.outbound) {
        // Customer is joined even for a single series, because the condition on ct.Mathod below
        // needs it.
        from =
            " from Delivery a with (nolock) inner join DeliveryGoods b with (nolock) on b.DeliveryID = "
            "a.DeliveryID inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID";
    } else {
        const services::RetailBillTables src = services::RetailBillTablesOf(in.ShopMode);
        from = " from " + std::string(src.bills) + " a with (nolock) inner join " + std::string(src.lines) +
               " b with (nolock) on b.CheckID = a.CheckID";
        // A retail chart needs ct only for the shop's name, so a single series does without the
        // join.
        if (per_group) from += " inner join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID";
        // The left join keeps lines whose goods have no row. Such a line adds to sales_amount but,
        // with a null price, not to unit_amount.
        if (def.tag_price) from += " left join Goods g with (nolock) on g.Goods_No = b.Goods_No";
    }
    services::CardQuery q(from + " where a.Posted = 1");
    const std::string day = def.outbound ? "a.Delivery_Date" : "a.CheckDate";
    if (def.outbound) {
        q.And("a.[Type] in (1, 2)").And("ct.Mathod in (N'加盟', N'批发', N'代理')");
    } else if (const std::string_view no_orders = services::RetailOrderExclusion(); !no_orders.empty()) {
        q.And(no_orders);
    }
    if (def.rights) q.And(services::RightsSql{user}.cust("a.Customer_ID"));
    // Both ends count, so going back 6 days gives seven: if today is the 10th, bills of the 4th to
    // the 10th are read. The cast drops the time, which keeps today's bills in.
    q.And("cast(" + day + " as date) between dateadd(day, -6, cast(? as date)) and cast(? as date)",
          std::vector<dbutil::Value>{dbutil::Value(today), dbutil::Value(today)});
    const std::vector<std::string>& ids = def.outbound ? in.CustomerIDs : in.ShopIDs;
    // An empty list must skip the condition, as "in ()" is not valid SQL.
    if (!ids.empty())
        q.And("a.Customer_ID in " + services::BindList(ids.size()),
              std::vector<dbutil::Value>(ids.begin(), ids.end()));
    return q;
}

Reply Trend(Request& r, const TrendDef& def) {
    const auto in = r.Bind<TrendRequest>();
    // Both date type checks come before the session is admitted. "7weeks" is a known word with its
    // own message, and anything but "7days" gets the general one.
    if (in.DateType == "7weeks") return Reply::Failure(400, kNotImplementedText);
    if (in.DateType != "7days") return Reply::Failure(400, services::kInvalidDateTypeText);
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    // Any other sum_type, the empty one included, gives one series over all the bills read.
    const bool per_group = in.SumType == def.group_sum;
    const std::string g(def.group);
    const std::string name =
        ::common::config::ReadConfig().custom.customer_abbrev_as_name ? "ct.Abbrev" : "ct.Customer_Na";
    // Style 120 cut to 10 characters gives year-month-day. This drops the time, so a day's bills
    // fall into one group, and the text sorts in date order.
    const std::string day =
        std::string("convert(varchar(10), ") + (def.outbound ? "a.Delivery_Date" : "a.CheckDate") + ", 120)";

    // The work table lives on the transaction's connection.
    auto tx = r.Db().Begin();
    // One clock, the database's, for the days of the bills and the labels of the points.
    const std::string today =
        tx->QueryScalar("select convert(varchar(10), getdate(), 120) as text1").value_or("");
    zucommon::util::JsonArray points;
    {
        // The ## prefix makes a global temporary table in SQL Server, visible to other
        // connections, hence a new name for each request.
        const std::string table = dbutil::SQLNewTableName("##");
        tx->Exec("create table " + table + " (seq int identity(1,1) not null, " + g + "_id nvarchar(256), " +
                 g + "_code nvarchar(256), " + g + "_name nvarchar(256), bill_date nvarchar(256), " +
                 std::string(def.measures) + ")");
        dbutil::WorkTableGuard drop(*tx, table);
        const services::CardQuery lines = Lines(def, in, per_group, r.UserID(), today);
        // The customer id serves as both id and code. For a single series three empty strings keep
        // the select in step with the insert's columns.
        const std::string keys =
            per_group ? "a.Customer_ID, a.Customer_ID, " + name + ", " : "N'', N'', N'', ";
        // The order by decides the seq numbers, by name and then day. The final select sorts by
        // day and seq, so the series of one day come out in name order.
        const std::string tail =
            per_group ? " group by a.Customer_ID, " + name + ", " + day + " order by " + name + ", " + day
                      : " group by " + day + " order by " + day;
        // The column list and the select must keep the same order: three keys, the day, then the
        // sums. seq is left out because the database numbers it.
        tx->Exec("insert into " + table + " (" + g + "_id, " + g + "_code, " + g + "_name, bill_date, " +
                     std::string(def.names) + ") select " + keys + day + ", " + std::string(def.sums) +
                     lines.sql() + tail,
                 lines.args());
        // For the discount, sales of 150 against a tag value of 200 give 0.75. Where the tag value
        // is 0 the row is skipped, which avoids a division by zero and leaves the default 0.
        if (!def.after.empty()) tx->Exec("update " + table + " set " + std::string(def.after));
        const std::string point(def.point);
        const std::string group_columns =
            per_group ? "t." + g + "_id, t." + g + "_code, t." + g + "_name, " : std::string();
        // Starting from the days keeps a day without rows, whose measure becomes 0. With groups,
        // such a day gives one point with null group columns, while on other days only the groups
        // that have bills get a point. Style 10 cut to 5 characters labels a point month-day, such
        // as 05-09. The three bound values belong to the StepsBackCte text, as the rest has no
        // placeholder.
        points = dbutil::SQLRows2JsonArray(
            tx->Query(services::StepsBackCte(false) + " select " + group_columns +
                          "left(convert(varchar(10), s.sdate, 10), 5) as name, isnull(t." + point +
                          ", 0) as " + point + " from sdates s left join " + table +
                          " t on cast(t.bill_date as date) = s.sdate order by s.sdate, t.seq",
                      today, int64_t{6}, today));
    }
    tx->Commit();
    return Reply::Ok(points);
}

}  // namespace

Reply RptSalesTrendGet(Request& r) {
    return Trend(r, kTakings);
}

// The discount is the day's takings divided by the day's tag value, so large lines weigh more than
// in a mean of line discounts.
Reply RptSalesDiscountTrendGet(Request& r) {
    return Trend(r, kDiscount);
}

// One series per customer is asked for with "customer_sum"; "shop_sum" gives a single series here.
Reply RptSaleOutboundTrendGet(Request& r) {
    return Trend(r, kOutbound);
}

}  // namespace httpsrv::vantoq::httppost::report

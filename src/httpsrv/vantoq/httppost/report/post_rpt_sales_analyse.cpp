/*
 * Sums posted retail bills for a period, the period before it and the same days a year back, into
 * one work table that is then read back as JSON. Lines builds the filtered bill source and is
 * called once per period with the same shop, rights and grouping settings, so that the three sets
 * of sums compare like with like. The order matters: this period fills the table first, the two
 * others are added, the rates are set and only then are the rows selected. Cost is selected only
 * if ShowGrossProfit allows it.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_sales_analyse.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/httppost/report/sql/rpt_sales_analyse_shops.h"
#include "services/data_rights.h"
#include "services/home_card.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

namespace dbutil = ::common::dbutil;
using services::CardQuery;

struct SalesAnalyseRequest {
    std::string AppID;
    std::string DateType;
    // Only "shop_sum" gives a row per shop; any other value, the empty one included, gives a
    // single total.
    std::string SumType;
    // An empty list sets no shop condition, which leaves the shops to the user's rights alone.
    std::vector<std::string> ShopIDs;
    int ShopMode = 0;
    std::string BeginDate;
    std::string EndDate;
};

void BindRecord(const zucommon::util::Json& value, SalesAnalyseRequest& out) {
    zucommon::model::RecordReader r(value, "SalesAnalyseRequest");
    r.Text("AppID", "app_id", out.AppID);
    r.Text("DateType", "date_type", out.DateType);
    r.Text("SumType", "sum_type", out.SumType);
    r.Texts("ShopIDs", "shop_ids", out.ShopIDs);
    r.Int("ShopMode", "shop_mode", out.ShopMode);
    r.Text("BeginDate", "begin_date", out.BeginDate);
    r.Text("EndDate", "end_date", out.EndDate);
    r.Finish();
}

// First and last day (year-month-day) of one period; none means every date.
using Days = std::optional<std::pair<std::string, std::string>>;

// An unreadable custom date (the zero time) and days up to 1900 compare as 1 January 1900, the
// day the procedures read an empty date as.
std::string Day(const zucommon::util::CastTime& t) {
    const std::string day = services::PeriodDay(t);
    return day.empty() ? std::string("1900-01-01") : day;
}

Days DaysOf(const zucommon::util::CastTime& begin, const zucommon::util::CastTime& end) {
    return std::pair{Day(begin), Day(end)};
}

// The app id comes from the request and must match a listed app exactly. An app outside the list
// is refused before any permission lookup, so the right itself is only asked for listed apps.
bool ShowGrossProfit(dbutil::Session& db, const std::string& user, const std::string& app_id) {
    const auto& apps = SalesAnalyseCostApps();
    if (std::find(apps.begin(), apps.end(), app_id) == apps.end()) return false;
    return services::HasPermissionByAppID(db, user, app_id, services::rule::kShowGrossProfit).granted;
}

// The posted bill lines of one period that the user may see, as "from … where …".
CardQuery Lines(const SalesAnalyseRequest& in, bool per_shop, const std::string& user, const Days& days) {
    const services::RetailBillTables src = services::RetailBillTablesOf(in.ShopMode);
    std::string from = " from " + std::string(src.bills) + " a with (nolock)";
    // The alias s exists only in the shop by shop form, where the group's id, name and group by
    // need it. The total must therefore use constants in their place.
    if (per_shop) from += " inner join Customer s with (nolock) on s.Customer_ID = a.Customer_ID";
    // The inner join on Goods drops lines whose goods have no row there, while the left joins keep
    // lines without a customer or VPlan row. The sums rely on one VPlan row per goods, since a
    // second would repeat the line.
    CardQuery q(
        from + " inner join " + std::string(src.lines) +
        " b with (nolock) on b.CheckID = a.CheckID inner join Goods g with (nolock) on g.Goods_No = "
        "b.Goods_No left join Customer ct with (nolock) on ct.Customer_ID = a.Customer_ID left join VPlan "
        "vp with (nolock) on vp.Goods_No = b.Goods_No where a.Posted = 1");
    if (const std::string_view no_orders = services::RetailOrderExclusion(); !no_orders.empty())
        q.And(no_orders);
    q.And(services::RightsSql{user}.cust("a.Customer_ID"));
    // Both ends count. Casting CheckDate to a date drops its time, so a bill made at 18:30 on the
    // last day is still inside. Without days no date condition is added.
    if (days)
        q.And("cast(a.CheckDate as date) between cast(? as date) and cast(? as date)",
              std::vector<dbutil::Value>{dbutil::Value(days->first), dbutil::Value(days->second)});
    // The test for an empty list is needed because "in ()" is not valid SQL. Each id is bound as a
    // value, one placeholder per id.
    if (!in.ShopIDs.empty())
        q.And("a.Customer_ID in " + services::BindList(in.ShopIDs.size()),
              std::vector<dbutil::Value>(in.ShopIDs.begin(), in.ShopIDs.end()));
    return q;
}

}  // namespace

const std::vector<std::string_view>& SalesAnalyseCostApps() {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid for callers.
    static const std::vector<std::string_view> apps = {"rpt_sales_analyse", "app_rpt_sales_analyse"};
    return apps;
}

Reply RptSalesAnalyseGet(Request& r) {
    const auto in = r.Bind<SalesAnalyseRequest>();
    // Only the empty word means every date here.
    if (in.DateType == "all") return Reply::Failure(400, services::kInvalidDateTypeText);
    services::Period period;
    // The period is worked out before the session is admitted, so an invalid date type is answered
    // with 400 before any query is run here. Errors of other types pass through.
    try {
        period = services::ResolvePeriod(in.DateType, in.BeginDate, in.EndDate);
    } catch (const zucommon::util::Error&) {
        return Reply::Failure(400, services::kInvalidDateTypeText);
    }
    // Admission stays ahead of the first use of the database and the user id below.
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    auto& db = r.Db();
    const std::string& user = r.UserID();
    const bool show_cost = ShowGrossProfit(db, user, in.AppID);

    Days current, previous, year_ago;
    // For the period of every date all three stay empty, and Lines then adds no date condition to
    // any of the three queries.
    if (!period.all) {
        current = DaysOf(period.begin, period.end);
        previous = DaysOf(period.previous_begin, period.previous_end);
        year_ago = DaysOf(services::OneYearBack(period.begin), services::OneYearBack(period.end));
    }
    const bool per_shop = in.SumType == "shop_sum";
    // The name is one of two fixed column names picked by the configuration, so no request text
    // enters the SQL here.
    const std::string name =
        ::common::config::ReadConfig().custom.customer_abbrev_as_name ? "s.Abbrev" : "s.Customer_Na";
    // Columns, values and the group by text must line up. In the total form three empty strings
    // fill the shop columns and nothing is grouped, so all lines fall into one sum.
    const services::ComparedGroup group =
        per_shop ? services::ComparedGroup{{"shop_id", "shop_code", "shop_name"},
                                           {"a.Customer_ID", "s.Customer_ID", name},
                                           " group by a.Customer_ID, s.Customer_ID, " + name}
                 : services::ComparedGroup{{"shop_id", "shop_code", "shop_name"}, {"N''", "N''", "N''"}, ""};
    const std::string takings = services::PriceFieldSql() + " * b.Quantity";

    std::string columns = "shop_id, shop_code, shop_name, sales_quantity, sales_amount, unit_amount, ";
    // Without the right the cost column is left out of the select, so the reply has no cost_amount
    // at all rather than a zero.
    if (show_cost) columns += "cost_amount, ";
    columns +=
        "target, complete_pct, avg_discount, same_compare, ring_compare, shangqi_quantity, "
        "shangqi_sales_amount, "
        "tongqi_quantity, tongqi_sales_amount";

    // The work tables live on the transaction's connection.
    auto tx = db.Begin();
    // Declared outside the block so that the rows outlive the work table, whose guard goes out of
    // scope before the commit.
    dbutil::RowSet rows;
    {
        // A ## table is a global temporary table in SQL Server, visible to other connections, so
        // every request needs a name of its own.
        const std::string result = dbutil::SQLNewTableName("##");
        // seq keeps the order the rows come in: this period's shops by takings, then the others.
        tx->Exec(
            "create table " + result +
            " (seq int identity(1,1) not null, shop_id nvarchar(256), shop_code nvarchar(256), shop_name "
            "nvarchar(256), " +
            std::string(services::kComparedSalesColumns) + ")");
        dbutil::WorkTableGuard drop(*tx, result);
        const CardQuery lines = Lines(in, per_shop, user, current);
        // The bound values are those of lines.sql() and are passed once, so the template can hold
        // that text only once. Any further placeholder would need its value added here.
        tx->Exec(dbutil::ParseTplSql(sql::kRptSalesAnalyseShops.raw, {{"Result", result},
                                                                      {"Id", group.values[0]},
                                                                      {"Code", group.values[1]},
                                                                      {"Name", group.values[2]},
                                                                      {"Takings", takings},
                                                                      {"Lines", lines.sql()},
                                                                      {"GroupBy", group.group_by},
                                                                      {"PerShop", per_shop ? "1" : ""}}),
                 lines.args());
        services::AddComparedPeriod(*tx, result, group, "shangqi", Lines(in, per_shop, user, previous),
                                    takings);
        services::AddComparedPeriod(*tx, result, group, "tongqi", Lines(in, per_shop, user, year_ago),
                                    takings);
        // The rates need the sums of all three periods, so this step follows both additions and
        // precedes the select.
        services::SetComparedRates(*tx, result);
        rows =
            dbutil::SQLRows2JsonArray(tx->Query("select " + columns + " from " + result + " order by seq"));
    }
    tx->Commit();
    if (per_shop) return Reply::Ok(rows);
    // The total is an object, not an array: the first row plus the cost flag. Should there be no
    // row, the object holds the flag alone. The shop by shop reply returned above carries no flag.
    zucommon::util::JsonObject total = rows.empty() ? zucommon::util::JsonObject() : rows[0].as_object();
    total["show_gross_profit"] = show_cost;
    return Reply::Ok(total);
}

}  // namespace httpsrv::vantoq::httppost::report

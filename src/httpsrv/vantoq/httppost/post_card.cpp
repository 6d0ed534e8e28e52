/*
 * Computes the figures of the home cards from the ERP tables: sales of the day and month, members,
 * sales by class, stock, and stock outside its limits. The handlers join constant SQL with
 * conditions from the small helpers here, and bind class and payment ids as values in the order of
 * their placeholders. The member, class and warning cards also need work tables, so their steps
 * run in a fixed order on one transaction, which keeps them on a single connection and is not
 * committed here. Table guards are declared after that transaction, so they end before it does.
 */
#include "httpsrv/vantoq/httppost/post_card.h"

#include <chrono>
#include <memory>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "httpsrv/vantoq/httpbase/gate.h"
#include "httpsrv/vantoq/httppost/sql/card_class_sales.h"
#include "httpsrv/vantoq/httppost/sql/card_member_sales.h"
#include "httpsrv/vantoq/httppost/sql/card_shop_stock.h"
#include "httpsrv/vantoq/httppost/sql/card_shop_stock_alerts.h"
#include "httpsrv/vantoq/httppost/sql/card_warehouse_stock.h"
#include "httpsrv/vantoq/httppost/sql/card_warehouse_stock_alerts.h"
#include "services/home_card.h"
#include "services/permission.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost {

namespace {

namespace dbutil = ::common::dbutil;
using services::CardDays;
using services::CardQuery;
using services::FirstDouble;
using services::FirstInt;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// ---- sales card

constexpr std::string_view kSalesFrom =
    " from Delivery a with (nolock) inner join DeliveryGoods b with (nolock) on a.DeliveryID = b.DeliveryID"
    " inner join Customer c with (nolock) on a.Customer_ID = c.Customer_ID"
    " where a.Posted = 1 and isnull(a.[Type], 0) <> 3 and c.Mathod in (N'加盟', N'批发', N'代理')";

JsonObject LayoutItem(std::string_view label, std::string_view field, std::string_view type) {
    return {{"label", label}, {"field_name", field}, {"value_type", type}};
}

// ---- member card

// A member in normal status.
constexpr std::string_view kNormalMember = "(isnull(v.[status], '') = '' or v.[status] = N'正常')";
// Style 112 gives yyyymmdd, so the last four characters are month and day: 1990-03-05 becomes
// "0305" and then 305. Mmdd must give the same number for the same day, since BirthdayFilter
// compares the two.
constexpr std::string_view kBirthdayMmdd = "cast(right(convert(varchar(8), v.BirthDate, 112), 4) as int)";

// Month times 100 plus day, so numbers within one year sort as the days do: 5 March is 305 and 15
// November is 1115.
int Mmdd(const zucommon::util::CastTime& t) {
    const auto d = zucommon::util::CivilDay(t);
    return static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(d.day()));
}

// The birthday condition of a period (" and …"), or "" when every member counts.
std::string BirthdayFilter(const std::optional<CardDays>& period) {
    // Without a period no birthday condition is set, so members without a stored birth date count
    // as well; the conditions below leave those out, because a null compares as unknown.
    if (!period) return {};
    const auto b = zucommon::util::CivilDay(period->begin);
    const auto e = zucommon::util::CivilDay(period->end);
    // A reversed period (its end before its begin) sets no birthday filter: every member counts,
    // while the period's own figures, which compare days, are 0.
    if (std::chrono::sys_days(e) < std::chrono::sys_days(b)) return {};
    // The difference of the calendar years, not of elapsed time: 2025-12-31 to 2026-01-01 counts
    // as 1. That is what decides whether the month-day range runs over New Year.
    const int years = static_cast<int>(e.year()) - static_cast<int>(b.year());
    const std::string from = std::to_string(Mmdd(period->begin));
    const std::string to = std::to_string(Mmdd(period->end));
    // Within one year the range is a plain interval with both ends included: 1 to 31 March gives
    // between 301 and 331.
    if (years == 0) return " and " + std::string(kBirthdayMmdd) + " between " + from + " and " + to;
    // Over New Year the range is split in two: 2025-11-15 to 2026-02-10 gives >= 1115 or <= 210. A
    // period longer than a year, such as 2025-03-01 to 2026-04-01, gives >= 301 or <= 401, which
    // every stored birthday meets. The brackets keep the "or" from loosening the conditions joined
    // around it.
    if (years == 1)
        return " and (" + std::string(kBirthdayMmdd) + " >= " + from + " or " + std::string(kBirthdayMmdd) +
               " <= " + to + ")";
    // Two or more calendar years apart, the period holds at least one whole year, so each birthday
    // falls in it and no condition is needed.
    return {};
}

// Tests with exists instead of a join, so a bill row is never repeated by its member row and the
// sums stay right. `key` must be a column of the outer statement; `birthday` may use the alias v,
// which exists only inside the brackets, and has to start with " and ", as BirthdayFilter returns
// it.
std::string MemberOf(std::string_view key, std::string_view birthday = {}) {
    return "exists(select 1 from CustomerVip v with (nolock) where v.vip = " + std::string(key) + " and " +
           std::string(kNormalMember) + std::string(birthday) + ")";
}

// ---- class card

// The bill lines of one period as "from … where …" with their bound values.
CardQuery ClassLines(const CardGoodsClassSalesRequest& in, const std::string& class_column,
                     const std::optional<CardDays>& period, const services::RightsSql& rights) {
    // ShopMode decides which pair of bill and line tables is read; the aliases a and b stay the
    // same, so the conditions below and the sums built on these lines fit either pair.
    const services::RetailBillTables src = services::RetailBillTablesOf(in.ShopMode);
    // VPlan is joined from the left, so lines of goods without a plan row still count.
    CardQuery q(" from " + std::string(src.bills) + " a with (nolock) inner join " + std::string(src.lines) +
                " b with (nolock) on a.CheckID = b.CheckID inner join Goods g with (nolock) on g.Goods_No = "
                "b.Goods_No left join VPlan vp with (nolock) on vp.Goods_No = b.Goods_No where a.Posted = 1");
    // The exclusion may be empty, and an empty text must not be added as a condition.
    if (const std::string_view no_orders = services::RetailOrderExclusion(); !no_orders.empty())
        q.And(no_orders);
    q.And(rights.cust("a.Customer_ID"));
    if (period) q.And(services::CardDayFilter(period, "a.CheckDate"));
    // No ids means no restriction, so every class counts. The ids are bound, while class_column is
    // written into the text, which is why the caller first limits ClassName to two names.
    if (!in.ClassIDs.empty()) {
        const std::vector<dbutil::Value> ids(in.ClassIDs.begin(), in.ClassIDs.end());
        q.And(class_column + " in " + services::BindList(ids.size()), ids);
    }
    return q;
}

// Runs a statement built as CardQuery text plus a tail on the transaction.
void Exec(dbutil::Session& db, const CardQuery& q) {
    db.Exec(q.sql(), q.args());
}

// ---- stock cards

std::string ClassFilter(const CardGoodsStockRequest& in, std::vector<dbutil::Value>& args) {
    // ClassName becomes part of the statement, so only these two names get through; another name,
    // or an empty id list, gives no filter. Both of these returns come before `args` is touched,
    // so the values always match the placeholders in the returned text.
    if (in.ClassName != "brand" && in.ClassName != "category") return {};
    if (in.ClassIDs.empty()) return {};
    for (const std::string& id : in.ClassIDs)
        args.emplace_back(id);
    // Starts with " and " and uses the alias g, so it can only follow a statement that has a where
    // clause and names the goods table g.
    return " and g.[" + in.ClassName + "] in " + services::BindList(in.ClassIDs.size());
}

// The stock quantity of the place, goods and colour of a warning row t, summed over the size
// columns with NULL as 0.
std::string StockOf(std::string_view stock, std::string_view detail, std::string_view key,
                    std::string_view place, const std::string& sizes) {
    // Matches on the columns of the outer row t, so it works only in a statement that calls the
    // warning table t. The outer isnull covers a place with no stock row at all, where sum would
    // give null and the later comparisons with the limits would be unknown.
    return "isnull((select sum(" + sizes + ") from " + std::string(stock) + " a with (nolock) inner join " +
           std::string(detail) + " cc with (nolock) on cc.StockCode = a.StockCode where a." +
           std::string(key) + " = t." + std::string(place) +
           " and a.Goods_No = t.goods_no and cc.ColorID = t.colorid), 0)";
}

}  // namespace

void BindRecord(const zucommon::util::Json& value, CardVipTotalRequest& out) {
    zucommon::model::RecordReader r(value, "CardVipTotalRequest");
    r.Text("DateType", "date_type", out.DateType);
    r.Text("BeginDate", "begin_date", out.BeginDate);
    r.Text("EndDate", "end_date", out.EndDate);
    r.Finish();
}

// The class name is required here, while the stock request may leave it out and then gets the
// stock of all classes.
void BindRecord(const zucommon::util::Json& value, CardGoodsClassSalesRequest& out) {
    zucommon::model::RecordReader r(value, "CardGoodsClassSalesRequest");
    r.Text("ClassName", "class_name", out.ClassName, zucommon::model::Need::kRequired);
    r.Texts("ClassIDs", "class_ids", out.ClassIDs);
    r.Text("AppID", "app_id", out.AppID);
    r.Text("DateType", "date_type", out.DateType);
    r.Text("SumType", "sum_type", out.SumType);
    r.Int("ShopMode", "shop_mode", out.ShopMode);
    r.Text("BeginDate", "begin_date", out.BeginDate);
    r.Text("EndDate", "end_date", out.EndDate);
    r.Finish();
}

void BindRecord(const zucommon::util::Json& value, CardGoodsStockRequest& out) {
    zucommon::model::RecordReader r(value, "CardGoodsStockRequest");
    r.Text("ClassName", "class_name", out.ClassName);
    r.Texts("ClassIDs", "class_ids", out.ClassIDs);
    r.Text("AppID", "app_id", out.AppID);
    r.Finish();
}

// Day and month are those of the database server, since both statements compare with getdate();
// the request sends no period.
Reply CardSalesTotalData(Request& r) {
    auto& db = r.Db();
    const auto today =
        db.Query("select isnull(sum(b.UnitPrice * b.Quantity), 0) as float1" + std::string(kSalesFrom) +
                 " and datediff(day, a.Delivery_Date, getdate()) = 0");
    // Each bill appears once per goods line after the join, so bills are counted as distinct ids:
    // a bill of three lines adds three quantities but counts as 1.
    const auto month = db.Query(
        "select isnull(sum(b.UnitPrice * b.Quantity), 0) as float1, isnull(sum(b.Quantity), 0) as int1, "
        "count(distinct a.DeliveryID) as int2" +
        std::string(kSalesFrom) + " and datediff(month, a.Delivery_Date, getdate()) = 0");
    JsonObject data;
    data["today_amount"] = FirstDouble(today, "float1");
    data["month_amount"] = FirstDouble(month, "float1");
    data["month_quantity"] = FirstInt(month, "int1");
    data["month_bill_count"] = FirstInt(month, "int2");
    // Each field_name here repeats a key set above, so a key that is renamed has to be changed in
    // both places.
    data["layout"] = JsonObject{
        {"top", LayoutItem("本日销售金额", "today_amount", "double3")},
        {"bottom", JsonArray{LayoutItem("本月销售金额", "month_amount", "double3"),
                             LayoutItem("本月销售数量", "month_quantity", "int"),
                             LayoutItem("本月销售笔数", "month_bill_count", "int")}},
    };
    return Reply::Ok(data);
}

Reply CardVipTotalData(Request& r) {
    const auto in = r.Bind<CardVipTotalRequest>();
    // The member card has no previous period: a custom day that is no date is the zero time.
    const auto periods =
        services::GetCardPeriods(in.DateType, in.BeginDate, in.EndDate, services::CardUnreadDay::kZeroTime);
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    const auto& custom = ::common::config::ReadConfig().custom;
    auto& db = r.Db();
    // One period is applied to three date columns: the member's, the bill's and the top-up's. Each
    // term holds a condition and its values, so a statement that takes the text of one must be
    // given the args of that same term.
    const services::SqlTerm input_term = services::CardDayFilter(periods.current, "v.Input_Date");
    const services::SqlTerm check_term = services::CardDayFilter(periods.current, "a.CheckDate");
    const services::SqlTerm add_term = services::CardDayFilter(periods.current, "a.VipAddValue_Date");
    const std::string input_day = services::AndSql(input_term);
    const std::string check_day = services::AndSql(check_term);
    const std::string add_day = services::AndSql(add_term);
    // The list's values, then those of the period's days.
    const auto with_days = [](std::vector<dbutil::Value> values, const services::SqlTerm& day) {
        // The values go in the order of the placeholders, so a statement using this has to place
        // the id list before the day condition.
        values.insert(values.end(), day.args.begin(), day.args.end());
        return values;
    };
    const std::string birthday = BirthdayFilter(periods.current);
    // Ends in " and ", so a condition must follow; both uses below put MemberOf there.
    const std::string sales_sql = std::string(sql::kCardMemberSales) + " and ";
    const std::string members =
        "select count(*) as int1 from CustomerVip v with (nolock) where " + std::string(kNormalMember);

    const auto total = db.Query(members);
    const auto added = db.Query(members + input_day, input_term.args);
    const auto sales = db.Query(sales_sql + MemberOf("a.vip_card") + check_day, check_term.args);
    // Counts all normal members with a birthday in the period, whenever they were entered. The
    // month-day numbers are part of the text, so nothing is bound here, and the birthday sales
    // below bind only the day values.
    const auto born = db.Query(members + birthday);
    const auto born_sales = db.Query(sales_sql + MemberOf("a.vip_card", birthday) + check_day, check_term.args);
    // Top-ups are tied to the member through a.vip, where the bills use a.vip_card.
    const auto top_ups = db.Query(
        "select isnull(sum(a.Amount), 0) as float1, count(distinct a.VipAddValueID) as int1 from VipAddValue "
        "a with "
        "(nolock) where a.Posted = 1 and " +
        MemberOf("a.vip") + add_day,
        add_term.args);

    const double sales_amount = FirstDouble(sales, "float1");
    const double add_amount = FirstDouble(top_ups, "float1");
    services::CardDecimal fund;
    // Without configured payment ids, or on an ERP for which IsVersionMq is false, the fund is
    // simply sales plus top-ups: 1200.50 and 300 give 1500.50. Otherwise only payments made with
    // the configured ids count, so the fund can differ from that sum.
    if (custom.income_payment_ids.empty() || !dbutil::IsVersionMq()) {
        fund = services::CardDecimal(sales_amount) + services::CardDecimal(add_amount);
    } else {
        const std::vector<dbutil::Value> ids(custom.income_payment_ids.begin(),
                                             custom.income_payment_ids.end());
        const std::string in_ids = " and p.PaymentID in " + services::BindList(ids.size());
        // Balance is taken off PayMoney for each payment, with null read as 0, so a payment of 100
        // with a balance of 20 adds 80.
        const auto checks = db.Query(
            "select isnull(sum(isnull(p.PayMoney, 0) - isnull(p.Balance, 0)), 0) as float1 from CheckPay p "
            "with "
            "(nolock) inner join vn_Check a with (nolock) on a.CheckID = p.CheckID where a.Posted = 1 and " +
                MemberOf("a.vip_card") + in_ids + check_day,
            with_days(ids, check_term));
        const auto adds = db.Query(
            "select isnull(sum(p.Amount), 0) as float1 from VipAddValuePayment p with (nolock) inner join "
            "VipAddValue "
            "a with (nolock) on a.VipAddValueID = p.VipAddValueID where a.Posted = 1 and " +
                MemberOf("a.vip") + in_ids + add_day,
            with_days(ids, add_term));
        fund = services::CardDecimal(FirstDouble(checks, "float1")) +
               services::CardDecimal(FirstDouble(adds, "float1"));
    }

    JsonObject data;
    data["total_count"] = FirstInt(total, "int1");
    data["add_count"] = FirstInt(added, "int1");
    data["sales_amount"] = sales_amount;
    data["sales_bill_count"] = FirstInt(sales, "int1");
    data["birthday_count"] = FirstInt(born, "int1");
    data["birthday_sales_amount"] = FirstDouble(born_sales, "float1");
    data["add_amount"] = add_amount;
    data["add_amount_bill_count"] = FirstInt(top_ups, "int1");
    data["fund_amount"] = fund.ToDouble();

    // The member table and the ERP's balance and points tables live on the transaction's one
    // connection, and go when the card is done.
    auto tx = db.Begin();
    // The table is made once and then read by both procedures and by the count of members without
    // a bill, so all of them work on the same set of members.
    const std::string vip_table = dbutil::SQLNewTableName("##");
    tx->Exec("select v.vip into " + vip_table + " from CustomerVip v with (nolock) where " +
             std::string(kNormalMember));
    // Placed after the statement that makes the table and after `tx`, so it ends while the
    // connection is still held.
    dbutil::WorkTableGuard drop_vips(*tx, vip_table);
    tx->Exec("create index idx_tbvip on " + vip_table + " (vip)");
    const bool old_erp = !dbutil::IsVersionMq();
    // The procedure is handed two table names: the members to read and the table for its result.
    // The guard is set before the call, so it also covers a procedure that fails half way, and the
    // sum is read before the guard ends.
    const auto sum_of_procedure = [&](std::string_view procedure, std::string_view column) {
        const std::string data_table = dbutil::SQLNewTableName("##");
        dbutil::WorkTableGuard drop_data(*tx, data_table);
        tx->Call(procedure, {{"@VipTable", vip_table}, {"@DataTable", data_table}});
        return FirstDouble(
            tx->Query("select isnull(sum(" + std::string(column) + "), 0) as float1 from " + data_table),
            "float1");
    };
    // The flag and the sum are set together; when the setting is off, neither key is in the reply
    // and the procedure is not run.
    if (custom.vip_card_show_vip_amount) {
        data["showVipAmount"] = true;
        data["sum_vip_amount"] = sum_of_procedure(old_erp ? "p_getvipamount" : "p_vipgetamount", "Amount");
    }
    if (custom.vip_card_show_vip_integral) {
        data["showVipIntegral"] = true;
        data["sum_vip_integral"] =
            sum_of_procedure(old_erp ? "p_getvipintegral" : "p_vipgetintegral", "IntegralAmount");
    }
    // The day condition stands inside the not exists, so a member whose bills all lie outside the
    // period counts as not having bought in it.
    data["unconsumed_count"] = FirstInt(
        tx->Query(
            "select count(*) as int1 from " + vip_table +
            " t where not exists (select 1 from vn_Check a with (nolock) where a.Posted = 1 and a.vip_card = "
            "t.vip" +
            check_day + ")",
            check_term.args),
        "int1");
    return Reply::Ok(data);
}

Reply CardGoodsClassSalesData(Request& r) {
    const auto in = r.Bind<CardGoodsClassSalesRequest>();
    // Checked before class_column is built, because the name goes into the statement as text and
    // cannot be bound.
    if (in.ClassName != "brand" && in.ClassName != "category")
        throw zucommon::util::Error(std::string(kInvalidClassNameText), 400);
    const auto periods = services::GetCardPeriods(in.DateType, in.BeginDate, in.EndDate);
    r.AdmitSession(httpbase::DoCheckSession(r.Http()));
    auto& db = r.Db();
    // Without an app id there is nothing to check the right against, so the cost stays hidden.
    const bool show_cost =
        !in.AppID.empty() &&
        services::HasPermissionByAppID(db, r.UserID(), in.AppID, services::rule::kShowGrossProfit).granted;
    const services::RightsSql rights{r.UserID()};
    const std::string class_column = "g.[" + in.ClassName + "]";
    // A goods without a class is summed under the empty class.
    const std::string class_key = "isnull(rtrim(" + class_column + "), N'')";
    // Any other SumType, an empty one included, gives a single total: the class is then the
    // constant empty text and there is no group by.
    const bool by_class = in.SumType == "class_sum";

    const services::ComparedGroup group{
        {"class_id"}, {by_class ? class_key : std::string("N''")}, by_class ? " group by " + class_key : ""};
    constexpr std::string_view kTakings = "b.DiscountPrice * b.Quantity";

    auto tx = db.Begin();
    const std::string result = dbutil::SQLNewTableName("##");
    // class_id is a primary key that takes no null, which is why class_key turns a missing class
    // into the empty text; each class can have only one row.
    tx->Exec("create table " + result +
             " (class_id nvarchar(256) not null primary key, goods_count int null, " +
             std::string(services::kComparedSalesColumns) + ")");
    dbutil::WorkTableGuard drop_result(*tx, result);
    // The current period is written first, then the previous one as shangqi and the same period a
    // year ago as tongqi. All three use the same class condition and rights, so that the figures
    // can be compared, and the rates are set only once all three are in.
    const CardQuery current = ClassLines(in, class_column, periods.current, rights);
    tx->Exec(dbutil::ParseTplSql(sql::kCardClassSales.raw, {{"Result", result},
                                                            {"Class", group.values[0]},
                                                            {"Lines", current.sql()},
                                                            {"GroupBy", group.group_by}}),
             current.args());
    services::AddComparedPeriod(*tx, result, group, "shangqi",
                                ClassLines(in, class_column, periods.previous, rights), kTakings);
    services::AddComparedPeriod(*tx, result, group, "tongqi",
                                ClassLines(in, class_column, periods.year_ago, rights), kTakings);
    services::SetComparedRates(*tx, result);
    std::string columns =
        "class_id, goods_count, sales_quantity, sales_amount, unit_amount, target, complete_pct, "
        "avg_discount, "
        "same_compare, ring_compare, shangqi_quantity, shangqi_sales_amount, tongqi_quantity, "
        "tongqi_sales_amount";
    // The cost column is selected only with the right to see it, so otherwise the key does not
    // appear in the rows at all.
    if (show_cost) columns += ", cost_amount";
    dbutil::RowSet rows =
        dbutil::SQLRows2JsonArray(tx->Query("select " + columns + " from " + result + " order by class_id"));
    // The two forms differ in shape: class_sum answers with a list of rows, the total with one
    // object that also says whether the cost is shown. With no row, that object holds only the
    // flag.
    if (by_class) return Reply::Ok(rows);
    JsonObject total = rows.empty() ? JsonObject() : rows[0].as_object();
    total["show_gross_profit"] = show_cost;
    return Reply::Ok(total);
}

Reply CardGoodsStockData(Request& r) {
    const auto in = r.Bind<CardGoodsStockRequest>();
    auto& db = r.Db();
    // Each statement has its own value list, filled by its own ClassFilter call, so text and
    // values stay paired.
    std::vector<dbutil::Value> w_args, s_args;
    const std::string w_class = ClassFilter(in, w_args);
    const std::string s_class = ClassFilter(in, s_args);
    const auto ware = db.Query(std::string(sql::kCardWarehouseStock) + w_class, w_args);
    const auto shop = db.Query(std::string(sql::kCardShopStock) + s_class, s_args);
    const int64_t w_qty = FirstInt(ware, "int1"), s_qty = FirstInt(shop, "int1");
    const int64_t w_count = FirstInt(ware, "int2"), s_count = FirstInt(shop, "int2");
    const double w_amount = FirstDouble(ware, "float1"), s_amount = FirstDouble(shop, "float1");
    JsonObject data;
    data["warehouse_stock"] = w_qty;
    data["warehouse_count"] = w_count;
    data["warehouse_stock_unit_amount"] = w_amount;
    data["shop_stock"] = s_qty;
    data["shop_count"] = s_count;
    data["shop_stock_unit_amount"] = s_amount;
    data["stock"] = w_qty + s_qty;
    data["stock_item_count"] = w_count + s_count;
    data["stock_unit_amount"] =
        (services::CardDecimal(w_amount) + services::CardDecimal(s_amount)).ToDouble();
    return Reply::Ok(data);
}

Reply CardGoodsStockWarning(Request& r) {
    auto& db = r.Db();
    // One expression that adds up all size columns of a cc row, built from the size count read
    // from the database; StockOf sums it over the rows.
    const std::string sizes = dbutil::GetSizeFieldsAddTextWithIsNull(dbutil::GetSizeCount(db), "cc.", "+");
    const services::RightsSql rights{r.UserID()};
    // Both phases share one connection: the working table is a session's table.
    auto tx = db.Begin();
    JsonObject data;
    // Both phases use this one name. The inner blocks matter: the first guard has to end before
    // the second phase makes its table under the same name.
    const std::string table = dbutil::SQLNewTableName("##");
    // Sums how far the stock lies outside its limits, not the number of rows: a stock of 4 with a
    // lower limit of 10 adds 6 to `less`, and a stock of 70 with an upper limit of 50 adds 20 to
    // `more`. It reads the table as it stands, so it must run after the deletes.
    const auto sums = [&](std::string_view less, std::string_view more) {
        const auto rows = tx->Query(
            "select isnull(sum(case when stock < lowlimit then lowlimit - stock else 0 end), 0) as int1, "
            "isnull(sum(case when stock > uplimit then stock - uplimit else 0 end), 0) as int2 from " +
            table);
        data[less] = FirstInt(rows, "int1");
        data[more] = FirstInt(rows, "int2");
    };
    {
        CardQuery fill(dbutil::ParseTplSql(sql::kCardShopStockAlerts.raw, {{"Table", table}}));
        fill.And(rights.cust("c.Customer_ID"))
            .Then(" group by c.Customer_ID, w.Warehouse_No, s.goods_no, s.colorid");
        Exec(*tx, fill);
        dbutil::WorkTableGuard drop(*tx, table);
        // Fills in the shop's own stock and that of its warehouse; the deletes below compare both,
        // so they have to come after it.
        tx->Exec(
            "update t set stock = " + StockOf("CStock", "CStockDetail", "Customer_ID", "customer_id", sizes) +
            ", wstock = " + StockOf("Stock", "StockDetail", "Warehouse_No", "warehouse_no", sizes) +
            " from " + table + " t");
        // The limits themselves are within range: with limits 10 and 50, stocks of 10 and 50 are
        // both removed.
        tx->Exec("delete from " + table + " where lowlimit <= stock and stock <= uplimit");
        // A shortage the shop's warehouse cannot fill is no call to act.
        tx->Exec("delete from " + table + " where stock < lowlimit and wstock <= 0");
        sums("shop_less", "shop_more");
    }
    {
        // The warehouse phase is limited by warehouse rights instead of customer rights, and it
        // has no second stock to look at, so every shortage stays in the sum.
        CardQuery fill(dbutil::ParseTplSql(sql::kCardWarehouseStockAlerts.raw, {{"Table", table}}));
        fill.And(rights.ware("w.Warehouse_No")).Then(" group by w.Warehouse_No, s.goods_no, s.colorid");
        Exec(*tx, fill);
        dbutil::WorkTableGuard drop(*tx, table);
        tx->Exec(
            "update t set stock = " + StockOf("Stock", "StockDetail", "Warehouse_No", "warehouse_no", sizes) +
            " from " + table + " t");
        tx->Exec("delete from " + table + " where lowlimit <= stock and stock <= uplimit");
        sums("warehouse_less", "warehouse_more");
    }
    return Reply::Ok(data);
}

}  // namespace httpsrv::vantoq::httppost

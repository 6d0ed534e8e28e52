/*
 * Builds the parts of a goods overview: the card with its stock and wholesale figures, report
 * lists, and sales by period, trend, colour and size. Permission flags decide which columns the
 * card query names at all, and the stock and wholesale sums add the user's warehouse and customer
 * rights to their conditions. OverviewPeriodOf turns a requested date range into bounds and a
 * trend step, which OverviewSales then applies to each sales source. SourceLines writes the from
 * and where text shared by the sales totals, the trend and the size detail, so all three count the
 * same bills.
 */
#include "services/goods_overview.h"

#include <algorithm>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "common/dbutil/size_columns.h"
#include "services/home_card.h"
#include "services/list_ui.h"
#include "services/permission.h"
#include "services/size_pivot.h"
#include "zucommon/model/ui.h"
#include "zucommon/util/client_date.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/date_range.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace services {

namespace dbutil = ::common::dbutil;
using zucommon::util::JsonObject;

// Both flags stay at their defaults unless perm_id is one of the page's modules. An admin gets the
// supplier without a second permission query; for others the two rules are looked up separately,
// so either can be granted alone.
OverviewFlags GoodsOverviewFlags(dbutil::Session& db, std::string_view user_id, std::string_view perm_id,
                                 const std::vector<std::string_view>& modules) {
    OverviewFlags flags;
    // Another module's rules would reveal costs this page does not grant.
    if (perm_id.empty() || std::find(modules.begin(), modules.end(), perm_id) == modules.end()) return flags;
    const PermCheck cost = HasPermission(db, user_id, perm_id, rule::kShowCost);
    flags.show_cost = cost.granted;
    flags.show_supplier = cost.admin || HasPermission(db, user_id, perm_id, rule::kShowSupplier).granted;
    return flags;
}

JsonObject OverviewFlagsExtra(const OverviewFlags& flags) {
    return {{"showCost", flags.show_cost}, {"showSupplier", flags.show_supplier}};
}

// Columns the user may not see are left out of the select instead of being removed from the
// result, so the card has no such keys. An unknown id gives nullopt.
std::optional<JsonObject> GoodsOverviewCard(dbutil::Session& db, std::string_view goods_id,
                                            const OverviewFlags& flags) {
    std::string columns =
        "code,name,avatar_url,brand_name,category_name,unit_price,ISNULL(put_date,'') "
        "put_date,manufacturer_name";
    if (flags.show_cost) columns += ",purchase_price";
    if (flags.show_supplier) columns += ",supplier_id,supplier_abbrev,supplier_name";
    const auto rows = db.Query(
        "select " + columns + " from " + dbutil::FullTableName("v_goods") + " where id = ?", goods_id);
    if (rows.empty()) return std::nullopt;
    return dbutil::BaseSQLRows2JsonArray(rows).at(0).as_object();
}

// Warehouses and shops are summed by separate queries, each limited by the user's rights on its
// own key column. With kOpenOwnShops, closed places are dropped and shops are narrowed to two
// values of Mathod. The card gets both parts and their total, which is also returned.
int64_t AddOverviewStock(dbutil::Session& db, std::string_view goods_id, std::string_view user_id,
                         OverviewStock places, JsonObject& card) {
    const RightsSql rights{std::string(user_id)};
    const bool open = places == OverviewStock::kOpenOwnShops;
    CardQuery ware(
        "select isnull(sum(a.Quantity), 0) as int1 from Stock a inner join Warehouse w with (nolock) on "
        "a.Warehouse_No = w.Warehouse_No where a.Goods_No = ?");
    CardQuery shop(
        "select isnull(sum(a.Quantity), 0) as int1 from CStock a inner join Customer c with (nolock) on "
        "a.Customer_ID = c.Customer_ID where a.Goods_No = ?");
    if (open) {
        ware.Then(" and isnull(w.Shutout, 0) = 0");
        shop.Then(" and isnull(c.Shutout, 0) = 0 and c.Mathod in (N'自营', N'专柜')");
    }
    ware.And(rights.ware("a.Warehouse_No"));
    shop.And(rights.cust("a.Customer_ID"));
    // Placeholders bind by position: the goods id belongs to the first one, in the base text, and
    // the arguments of the appended conditions follow in the order they were added.
    const auto sum = [&](const CardQuery& q) {
        std::vector<dbutil::Value> args{std::string(goods_id)};
        args.insert(args.end(), q.args().begin(), q.args().end());
        return FirstInt(db.Query(q.sql(), args), "int1");
    };
    const int64_t w = sum(ware), s = sum(shop);
    card["warehouse_stock"] = w;
    card["shop_stock"] = s;
    card["stock"] = w + s;
    return w + s;
}

// The ERP version decides which table names hold the return lines; the bill head PuReceipt is the
// same in both cases, as AddOverviewWholesale shows.
ReturnTables CustomerReturnTables() {
    if (dbutil::IsVersion635()) return {"PuReceiptGoods", "PuReceiptDetail", "PuReceiptGoodsID"};
    return {"PuReceiptSSGoods", "PuReceiptSSDetail", "PuReceiptSSGoodsID"};
}

// Wholesale is posted deliveries of types 1 and 2 less posted receipts of type 3, both limited to
// three values of Mathod and to the user's customer rights. Deliveries are valued at UnitPrice and
// returns at BalancePrice, so returning a whole delivery need not bring the net amount to 0.
void AddOverviewWholesale(dbutil::Session& db, std::string_view goods_id, std::string_view user_id,
                          bool net_amount_text, JsonObject& card) {
    const RightsSql rights{std::string(user_id)};
    const auto sums = [&](std::string from, std::string_view price) {
        CardQuery q(
            "select isnull(sum(b.Quantity), 0) as int1, isnull(sum(b." + std::string(price) +
            " * b.Quantity), 0) as float1" + from +
            " inner join Customer c with (nolock) on a.Customer_ID = c.Customer_ID where a.Posted = 1 and "
            "c.Mathod in (N'加盟', N'批发', N'代理') and b.Goods_No = ?");
        q.And(rights.cust("a.Customer_ID"));
        std::vector<dbutil::Value> args{std::string(goods_id)};
        args.insert(args.end(), q.args().begin(), q.args().end());
        return db.Query(q.sql(), args);
    };
    const auto out = sums(
        " from Delivery a inner join DeliveryGoods b on a.DeliveryID = b.DeliveryID and a.[Type] in (1, 2)",
        "UnitPrice");
    const ReturnTables ret = CustomerReturnTables();
    const auto in = sums(
        " from PuReceipt a inner join " + ret.lines + " b on a.PuReceiptID = b.PuReceiptID and a.[Type] = 3",
        "BalancePrice");
    const int64_t out_qty = FirstInt(out, "int1"), in_qty = FirstInt(in, "int1");
    const double out_amount = FirstDouble(out, "float1"), in_amount = FirstDouble(in, "float1");
    card["pf_outbound_quantity"] = out_qty;
    card["pf_outbound_amount"] = out_amount;
    card["pf_inbound_quantity"] = in_qty;
    card["pf_inbound_amount"] = in_amount;
    card["pf_outbound_net_quantity"] = out_qty - in_qty;
    // Subtracted as CardDecimal because doubles leave a rounding tail: 0.3 - 0.1 gives
    // 0.19999999999999998. The caller chooses whether the net is sent as text or as a number.
    const CardDecimal net = CardDecimal(out_amount) - CardDecimal(in_amount);
    if (net_amount_text)
        card["pf_outbound_net_amount"] = net.Text();
    else
        card["pf_outbound_net_amount"] = net.ToDouble();
}

// The numeric key is present only when true, so a text column lacks it instead of carrying false.
RptFieldDef OverviewColumn(std::string_view field, std::string_view title, bool numeric) {
    RptFieldDef d{{"field", field}, {"title", title}};
    if (numeric) d["numeric"] = true;
    d["fixedWidth"] = 100;
    return d;
}

// Hands the list definition to the shared report runner, then adds display settings and totals
// when the result is marked reset. The totals read the report table, so they must come before the
// drop at the end.
RptQueryResult OverviewRunnerList(dbutil::Db& db, const zucommon::model::RptQueryInput& in,
                                  const std::string& user_id, const OverviewListDef& def) {
    const RptQueryListVars vars = CommonRptQueryListVars(in, *def.columns, def.default_items, "a.");
    RptQueryCall call;
    call.user_id = user_id;
    call.api_name = def.api_name;
    call.procedure = def.procedure;
    call.columns = def.columns;
    call.default_columns = vars.definitions;
    call.filter_defs = def.filter_defs;
    call.orderby_columns = vars.orderby;
    call.erp_version = true;
    call.rows_body = true;
    // A bound of the date range and the filter's own member of that bound would name one
    // parameter twice, which fails the call: such a request is refused before any SQL.
    const auto [begin, end] = zucommon::util::FilterDateRangeDays(in.Filter);
    for (const auto& [key, bound] : {std::pair{"date_begin", begin}, std::pair{"date_end", end}})
        if (!bound.empty() && !zucommon::util::ClientDay(key, in.Filter.if_contains(key)).empty())
            throw zucommon::util::Error(zucommon::util::InvalidParamText(key), 400);
    // An open bound adds no argument at all, which leaves that parameter of the procedure unnamed
    // in the call.
    if (!begin.empty()) call.extra_args.push_back({"@date_begin = ?", dbutil::Value(begin)});
    if (!end.empty()) call.extra_args.push_back({"@date_end= ?", dbutil::Value(end)});

    RptQueryResult res = MssqlCommonRptQueryList(db, in, call);
    if (res.reset) {
        if (!in.NoColumns) {
            res.extra["showSn"] = true;
            res.extra["fixedLeftColumns"] = 2;
            res.extra["fixedLeftColumnsSm"] = 1;
            res.extra["allowSorting"] = false;
        }
        // Only the columns qty and times are totalled, and only if the list defines them; with
        // both, the text is "isnull(sum(qty),0) qty,isnull(sum(times),0) times". The exact
        // comparison also means no other field name gets into the SQL. This runs even with
        // NoColumns, which skips just the display settings.
        std::string sums;
        for (const RptFieldDef& d : vars.definitions) {
            const auto* field = d.if_contains("field");
            if (field == nullptr || !field->is_string()) continue;
            const std::string f(field->as_string());
            if (f != "qty" && f != "times") continue;
            sums += (sums.empty() ? "" : ",") + ("isnull(sum(" + f + "),0) " + f);
        }
        if (!sums.empty())
            res.extra["total"] =
                dbutil::BaseSQLRows2JsonArray(db.Query("select " + sums + " from " + res.table)).at(0);
    }
    // The list drops its report once read to the end; later pages of it never come.
    if (res.finished) {
        try {
            dbutil::DropTable(db, res.table);
        } catch (const dbutil::DbError&) {
            // A report left behind goes with the cleaning job.
        }
    }
    return res;
}

// Each bound is kept as text for the SQL conditions and as a civil day for filling the trend. A
// bound that comes back zero stays empty, and SourceLines then adds no condition for it. With no
// range given, the default period is returned before any year check.
OverviewPeriod OverviewPeriodOf(const std::optional<zucommon::util::JsonObject>& date_range) {
    OverviewPeriod p;
    if (!date_range) return p;
    zucommon::model::DateRangeResult d;
    BindRecord(zucommon::util::Json(*date_range), d);
    zucommon::util::RequireChosenYear(d.Dtype, d.Year);
    const auto day = [](const std::string& text) {
        // An unreadable day leaves the bound open.
        const auto d = zucommon::util::ReadClientDate(text);
        return d ? zucommon::util::ClientDateTime(*d) : zucommon::util::CastTime{};
    };
    const auto r = zucommon::util::GetDateRangeByDType(d.Dtype, d.Year, d.Month, day(d.Start), day(d.End));
    std::optional<std::chrono::sys_seconds> first, last;
    if (!r.from.IsZero()) {
        p.begin = zucommon::util::FormatDate(r.from, zucommon::util::kDateLayout);
        p.begin_day = zucommon::util::CivilDay(r.from);
        first = std::chrono::sys_seconds(std::chrono::seconds(r.from.unix_seconds));
    }
    if (!r.to.IsZero()) {
        p.end = zucommon::util::FormatDate(r.to, zucommon::util::kDateLayout);
        p.end_day = zucommon::util::CivilDay(r.to);
        last = std::chrono::sys_seconds(std::chrono::seconds(r.to.unix_seconds));
    }
    // An open bound is passed as nullopt, so TrendStepOf must cope with one or both missing.
    p.step = TrendStepOf(first, last);
    return p;
}

// Call this before OverviewIdTable, whose primary key fails on a repeated id. Each id is compared
// with those before it, so the later one of a pair is reported: for 7, 9, 7 the check stops at the
// third. The work grows with the square of the list, 4950 comparisons for 100 ids.
void CheckDistinctIds(const std::vector<std::string>& ids, std::string_view what) {
    common::dbutil::CheckIdTableIds(what, ids);
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            // Compared as the id table's key compares them, which would refuse the second.
            if (zucommon::util::FoldId(ids[k]) == zucommon::util::FoldId(ids[i]))
                throw zucommon::util::Error(std::string(what) + "中有重复的值: " + ids[i]);
}

// The ids are inserted one statement at a time, and an empty list gives an empty table. The name
// comes from the pivot, so the table belongs with the pivot's others.
std::string OverviewIdTable(SizePivot& pivot, const std::vector<std::string>& ids) {
    const std::string table = pivot.NewTable();
    pivot.Db().Exec("create table " + table + " (id varchar(100) not null primary key)");
    for (const std::string& id : ids)
        pivot.Db().Exec("insert into " + table + " (id) values (?)", id);
    return table;
}

namespace {

// The lines of one source under the terms and (with `dated`) the period, as "from … where …".
SqlTerm SourceLines(const SalesSource& src, const SqlTerm& terms, const OverviewPeriod* dated) {
    // The constant condition lets each term simply begin with " and". OverviewSales also searches
    // for this exact text to place its joins, so the two must change together. Arguments start
    // with those of the terms, which means src.from must hold no placeholder of its own.
    SqlTerm t{src.from + " where 1 = 1" + terms.sql, terms.args};
    if (dated != nullptr && !dated->begin.empty()) {
        t.sql += " and a." + src.date_column + " >= ?";
        t.args.emplace_back(dated->begin);
    }
    // The end day counts whole, whatever time of day its bills carry.
    if (dated != nullptr && !dated->end.empty()) {
        t.sql += " and cast(a." + src.date_column + " as date) <= ?";
        t.args.emplace_back(dated->end);
    }
    return t;
}

// The parentheses make the minus cover the whole expression, also when it is a sum of several
// terms.
std::string Signed(const SalesSource& src, const std::string& expr) {
    return src.negative ? "-(" + expr + ")" : expr;
}

// quantity and amount summed over every source: (quantity, delivered amount, returned amount).
struct SalesSums {
    int64_t quantity = 0;
    // The same signed total as amount_number, kept in decimal; OverviewSales picks one of the two
    // when it writes the amount.
    CardDecimal amount;
    double amount_number = 0;
};

// Runs one query per source and subtracts the negative ones: sales of 10 pieces for 500 and
// returns of 2 for 100 give 8 and 400. A null dated leaves the period out, which is how the
// all-time figures are made.
SalesSums Sums(dbutil::Session& db, const OverviewSalesAsk& ask, const SqlTerm& terms,
               const OverviewPeriod* dated) {
    SalesSums out;
    for (const SalesSource& src : ask.sources) {
        const SqlTerm lines = SourceLines(src, terms, dated);
        const auto rows = db.Query("select isnull(sum(b.Quantity), 0) as int1, isnull(sum(" + src.price +
                                       " * b.Quantity), 0) as float1 " + lines.sql,
                                   lines.args);
        const int64_t q = FirstInt(rows, "int1");
        const double a = FirstDouble(rows, "float1");
        out.quantity += src.negative ? -q : q;
        out.amount = src.negative ? out.amount - CardDecimal(a) : out.amount + CardDecimal(a);
        out.amount_number += src.negative ? -a : a;
    }
    return out;
}

}  // namespace

JsonObject OverviewSales(dbutil::Session& tx, SizePivot& pivot, const OverviewSalesAsk& ask) {
    JsonObject out;
    // With a single source there is nothing to add up, so the number read from the database is
    // passed on as it is. Several sources use the decimal total, which avoids the drift of adding
    // doubles.
    const auto amount = [&](const SalesSums& s) -> zucommon::util::Json {
        if (ask.amount_text) return zucommon::util::Json(s.amount.Text());
        return zucommon::util::Json(ask.sources.size() == 1 ? s.amount_number : s.amount.ToDouble());
    };
    // The two calls differ in their terms as well as in the period, so all_sales_qty need not
    // follow from period_terms.
    const SalesSums period = Sums(tx, ask, ask.period_terms, &ask.period);
    const SalesSums all = Sums(tx, ask, ask.all_terms, nullptr);
    out["sales_qty"] = period.quantity;
    out["sales_amount"] = amount(period);
    out["all_sales_qty"] = all.quantity;
    out["all_sales_amount"] = amount(all);

    // The trend: each source summed per bill day, then per step.
    std::string label;
    // Style 120 starts with yyyy-mm-dd, so cutting it to 10 characters gives the day and to 7 the
    // month. Both texts sort in time order, which the order by below relies on.
    switch (ask.period.step) {
        case TrendStep::kDay:
            label = "convert(char(10), x.bill_date, 120)";
            break;
        case TrendStep::kMonth:
            label = "convert(char(7), x.bill_date, 120)";
            break;
        default:
            label = "datepart(year, x.bill_date)";
            break;
    }
    std::string unions;
    std::vector<dbutil::Value> args;
    for (const SalesSource& src : ask.sources) {
        const SqlTerm lines = SourceLines(src, ask.period_terms, &ask.period);
        // Plain union would merge equal rows, so two sources with the same day, quantity and
        // amount would count once; union all keeps both. The arguments are appended in the same
        // order as the source texts.
        unions += std::string(unions.empty() ? "" : " union all ") + "select a." + src.date_column +
                  " bill_date, " + Signed(src, "sum(b.Quantity)") + " qty, " +
                  Signed(src, "sum(b.Quantity * " + src.price + ")") + " amount " + lines.sql +
                  " group by a." + src.date_column;
        args.insert(args.end(), lines.args.begin(), lines.args.end());
    }
    std::vector<TrendPoint> points;
    // The label expression is repeated in group by because SQL Server does not accept a select
    // alias there. A step is dropped only when quantity and amount are both 0, so one with equal
    // pieces but a price difference stays.
    for (const auto& row : tx.Query(
             "select " + label + " label, sum(x.qty) qty, sum(x.amount) amount from (" + unions +
                 ") x group by " + label + " having sum(x.qty) <> 0 or sum(x.amount) <> 0 order by " + label,
             args))
        points.push_back({row.Text("label"), row.Int("qty"), row.Double("amount")});
    out["sales_trend"] = TrendSeries(
        ask.period.step, FillTrend(ask.period.step, ask.period.begin_day, ask.period.end_day, points));

    // Colour x size: the detail rows of every source, then one row per size.
    const int n = pivot.SizeCount();
    std::string rows_sql;
    std::vector<dbutil::Value> rows_args;
    for (const SalesSource& src : ask.sources) {
        const SqlTerm lines = SourceLines(src, ask.period_terms, &ask.period);
        // For a negative source the minus goes on the size columns and the price stays positive. A
        // sale of 5 at 20 and a return of 1 at 20 thus end as quantity 4 and amount 80.
        const std::string sizes =
            dbutil::GetSizeFieldsJoinText(n, src.negative ? "-c." : "c.", false, true, "");
        // Union all matches columns by position, so every source must produce this same list in
        // this same order. The comma before the sizes is left out when there are no size columns.
        rows_sql +=
            std::string(rows_sql.empty() ? "" : " union all ") +
            "select b.Goods_No goods_no, g.Size_Class size_group_id, cast(0 as int) size_ordidx, c.ColorID "
            "colorid, isnull(clr.Color, '') color_name, " +
            src.price + " price" + (sizes.empty() ? "" : ", " + sizes) + " " + lines.sql;
        // The detail, goods and colour joins go in front of the conditions.
        const size_t where = rows_sql.rfind(" where 1 = 1");
        // The inserted text stands before the placeholders of the conditions and adds no
        // arguments, so detail_join must contain no placeholder. The colour join is a left join,
        // so lines whose colour has no entry still count, with an empty name.
        rows_sql.insert(
            where, src.detail_join +
                       " inner join Goods g with (nolock) on g.Goods_No = b.Goods_No left join vgoodscolor "
                       "clr on clr.goods_no = b.Goods_No and clr.ColorID = c.ColorID");
        rows_args.insert(rows_args.end(), lines.args.begin(), lines.args.end());
    }
    const std::string cells = pivot.Cells("select * into {rows} from (" + rows_sql + ") r", rows_args,
                                          {SizePlace::kFieldOrder, "size_group_id", "size_ordidx"});
    // size_ordidx is grouped only so that the rows can be ordered by it. Unlike the trend there is
    // no having, so a colour and size whose sales and returns cancel can appear with quantity 0.
    out["sales_detail"] = dbutil::BaseSQLRows2JsonArray(tx.Query(
        "select rtrim(colorid) color_id, color_name, [size], sum(quantity) qty, sum(price * quantity) amount "
        "from " +
        cells +
        " group by rtrim(colorid), color_name, [size], size_ordidx "
        "order by color_name, size_ordidx"));
    return out;
}

}  // namespace services

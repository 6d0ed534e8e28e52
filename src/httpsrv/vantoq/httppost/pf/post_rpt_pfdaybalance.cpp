/*
 * Builds the day balance as three JSON tables from two SQL statements. The handler fills a Scope
 * from the request, the user and the configuration, and BillFigures turns the kFigures rows into
 * one union statement whose results are stored by figure id. SalesTable and BillsTable both draw
 * on those figures, while TakingsTable runs its own query on payments. The temporary warehouse
 * table must exist before BillFigures runs and stay until it has finished.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_pfdaybalance.h"

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "httpsrv/vantoq/httppost/pf/sql/pfdaybalance_figure.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/home_card.h"
#include "services/report_def.h"
#include "zucommon/model/request.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/client_value.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = ::common::dbutil;
using services::CardDecimal;
using services::CardQuery;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// What one request counts: the period's days, the warehouse filter's id table, the walk-in
// customers and the user's warehouse rights.
struct Scope {
    std::string begin, end;  // yyyy-mm-dd; empty: open
    std::string warehouses;  // empty: every warehouse
    // Taken from the configuration. When it is empty, the left-out figures get no customer
    // condition and so cover all wholesale bills, while the walk-in figures are not queried and
    // stay zero.
    std::vector<std::string> walk_ins;
    services::RightsSql rights;
};

// Wholesale and self-run both switch on Group in the SQL template, and wholesale alone also
// switches on Wholesale. kAny leaves both blank.
enum class Group { kAny, kWholesale, kSelfRun };
enum class WalkIn { kAny, kLeftOut, kOnly };

// One figure of the bills: the number of posted bills of a kind, the quantity of their lines and,
// with a price column, the amount.
struct FigureQuery {
    // Doubles as the index into AllFigures, so it must be unique and below 12: a repeated id would
    // overwrite an earlier figure, and a larger one makes at() throw. The table builders read
    // figures by these numbers.
    int id;
    const char* bills;
    const char* lines;  // nullptr: the customer return lines of the ERP version
    const char* key;
    // A whole condition that already carries the alias a, or nullptr for none. The date field is a
    // bare column name and gets its alias in FigureStatement.
    const char* kind;
    const char* date;
    Group group;
    WalkIn walk_in;
    const char* price;  // nullptr: no amount
};

// clang-format off
constexpr FigureQuery kFigures[] = {
    {1, "Delivery", "DeliveryGoods", "DeliveryID", "a.[Type] in (1, 2)", "Delivery_Date", Group::kWholesale, WalkIn::kLeftOut, "UnitPrice"},
    {2, "Delivery", "DeliveryGoods", "DeliveryID", "a.[Type] in (1, 2)", "Delivery_Date", Group::kWholesale, WalkIn::kOnly, "UnitPrice"},
    {3, "Delivery", "DeliveryGoods", "DeliveryID", "a.[Type] in (1, 2)", "Delivery_Date", Group::kSelfRun, WalkIn::kAny, nullptr},
    {4, "PuReceipt", nullptr, "PuReceiptID", "a.[Type] = 3", "Receipt_Date", Group::kWholesale, WalkIn::kLeftOut, "BalancePrice"},
    {5, "PuReceipt", nullptr, "PuReceiptID", "a.[Type] = 3", "Receipt_Date", Group::kWholesale, WalkIn::kOnly, "BalancePrice"},
    {6, "PuReceipt", nullptr, "PuReceiptID", "a.[Type] = 3", "Receipt_Date", Group::kSelfRun, WalkIn::kAny, nullptr},
    {8, "PuReceipt", "PuReceiptGoods", "PuReceiptID", "a.[Type] = 1", "Receipt_Date", Group::kAny, WalkIn::kAny, nullptr},
    {9, "PuReturn", "PuReturnGoods", "PuReturnID", nullptr, "Receipt_Date", Group::kAny, WalkIn::kAny, nullptr},
    {10, "Delivery", "DeliveryGoods", "DeliveryID", "a.[Type] = 3", "Delivery_Date", Group::kAny, WalkIn::kAny, nullptr},
    {11, "PuReceipt", "PuReceiptGoods", "PuReceiptID", "a.[Type] = 2", "Receipt_Date", Group::kAny, WalkIn::kAny, nullptr},
};
// clang-format on

// Bills dated within the period, by calendar day: a bill of the last day counts whatever its time.
void InPeriod(CardQuery& q, const Scope& s, const std::string& column) {
    // The cast drops the time of day. With an end of 2024-03-31, a bill stamped 2024-03-31 18:40
    // compares as 2024-03-31 and is kept; uncast, it would be later than midnight and fall out.
    if (!s.begin.empty()) q.And("cast(" + column + " as date) >= ?", s.begin);
    if (!s.end.empty()) q.And("cast(" + column + " as date) <= ?", s.end);
}

// Fills the template with the table and column names of the figure, then appends conditions for
// kind, customers, period, warehouses and rights. Names go in as text and must come from kFigures
// or other code, while dates and customer ids travel as bound arguments.
CardQuery FigureStatement(const FigureQuery& f, const Scope& s) {
    const std::string key(f.key);
    // Only customer returns (ids 4 to 6) leave the line table open, since its name depends on the
    // ERP version.
    const std::string lines = f.lines != nullptr       ? f.lines
                              : dbutil::IsVersion635() ? "PuReceiptGoods"
                                                       : "PuReceiptSSGoods";
    CardQuery q(dbutil::ParseTplSql(sql::kPfdaybalanceFigure.raw,
                                    {{"Id", std::to_string(f.id)},
                                     {"Key", key},
                                     {"Price", f.price != nullptr ? f.price : ""},
                                     {"Bills", f.bills},
                                     {"Lines", lines},
                                     {"Group", f.group != Group::kAny ? "1" : ""},
                                     {"Wholesale", f.group == Group::kWholesale ? "1" : ""}}));
    if (f.kind != nullptr) q.And(f.kind);
    // Without walk-in ids the condition is skipped, as there would be nothing to put in the list.
    // BindList is sized by the number of ids so that placeholders and arguments agree.
    if (f.walk_in != WalkIn::kAny && !s.walk_ins.empty()) {
        const std::vector<dbutil::Value> ids(s.walk_ins.begin(), s.walk_ins.end());
        q.And(std::string("a.Customer_ID ") + (f.walk_in == WalkIn::kOnly ? "in " : "not in ") +
                  services::BindList(ids.size()),
              ids);
    }
    InPeriod(q, s, std::string("a.") + f.date);
    // The name is that of the temporary table the handler creates and fills, so this statement has
    // to run on the same open transaction.
    if (!s.warehouses.empty()) q.And("a.Warehouse_No in (select id from " + s.warehouses + ")");
    // Applied to every figure, with or without a warehouse filter, so a chosen warehouse adds to
    // the user's rights and does not replace them.
    q.And(s.rights.ware("a.Warehouse_No"));
    return q;
}

struct Figures {
    int64_t bills = 0;
    int64_t quantity = 0;
    CardDecimal amount;
};

// The figures of tables 1 and 3 by query id; zero for a query that did not run.
using AllFigures = std::array<Figures, 12>;

// Every figure in one statement; the walk-in figures only with walk-in customers.
AllFigures BillFigures(dbutil::Session& db, const Scope& s) {
    // Arguments are appended in the same order as the statements they belong to. The placeholders
    // are positional, so changing one order without the other would bind values to the wrong
    // conditions.
    std::string sql;
    std::vector<dbutil::Value> args;
    for (const FigureQuery& f : kFigures) {
        if (f.walk_in == WalkIn::kOnly && s.walk_ins.empty()) continue;
        const CardQuery q = FigureStatement(f, s);
        sql += (sql.empty() ? "" : " union all ") + q.sql();
        args.insert(args.end(), q.args().begin(), q.args().end());
    }
    AllFigures out;
    const dbutil::Rows rows = db.Query(sql, std::move(args));
    // Rows are placed by the id they carry, because a union all without an order by promises no
    // row order. Slots that no query fills, such as 0 and 7, keep their zeros.
    for (size_t i = 0; i < rows.size(); ++i)
        out.at(static_cast<size_t>(rows[i].Int("id"))) = {rows[i].Int("bills"), rows[i].Int("quantity"),
                                                          CardDecimal(rows[i].Double("amount"))};
    return out;
}

// Any name other than figure or count gives the header alignment. The arrays are static, so
// callers may keep a pointer to the result.
const JsonArray& Aligns(std::string_view which) {
    static const JsonArray kFigureRow{"center", "center", "right", "right"};
    static const JsonArray kCountRow{"center", "center", "right"};
    static const JsonArray kHeader{"center", "center", "center"};
    return which == "figure" ? kFigureRow : which == "count" ? kCountRow : kHeader;
}

// Both keys are optional in the reply: bgColor is sent only for a shaded row and textAligns only
// when a pointer is given. The alignment array is copied into the row.
JsonObject TableRow(JsonArray cells, const JsonArray* aligns, bool shaded = false) {
    JsonObject row;
    if (shaded) row["bgColor"] = "tableh";
    row["datas"] = std::move(cells);
    if (aligns != nullptr) row["textAligns"] = *aligns;
    return row;
}

JsonObject Table(JsonArray rows) {
    return JsonObject{{"datas", std::move(rows)}};
}

// Returns are stored as positive figures and turned negative here. With 10 bills out and 3 back,
// the rows show 10, -3 and a subtotal of 7; the last row adds the wholesale and walk-in subtotals.
// Self-run figures are not part of this table.
JsonObject SalesTable(const AllFigures& f) {
    const JsonArray* aligns = &Aligns("figure");
    const auto row = [&](const char* label, int64_t bills, int64_t quantity, const CardDecimal& amount,
                         bool shaded = false) {
        return TableRow(JsonArray{label, bills, quantity, amount.ToDouble()}, aligns, shaded);
    };
    // Amounts are subtracted from this zero to negate them, and stay CardDecimal until the cell is
    // written as a double.
    const CardDecimal zero;
    const Figures &out = f[1], &walk_in_out = f[2], &back = f[4], &walk_in_back = f[5];
    return Table(JsonArray{
        TableRow(JsonArray{"销售类型", "单数", "数量", "金额"}, nullptr, true),
        row("批发出货", out.bills, out.quantity, out.amount),
        row("批发退货", -back.bills, -back.quantity, zero - back.amount),
        row("批发小计", out.bills - back.bills, out.quantity - back.quantity, out.amount - back.amount, true),
        row("散客出货", walk_in_out.bills, walk_in_out.quantity, walk_in_out.amount),
        row("散客退货", -walk_in_back.bills, -walk_in_back.quantity, zero - walk_in_back.amount),
        row("散客小计", walk_in_out.bills - walk_in_back.bills, walk_in_out.quantity - walk_in_back.quantity,
            walk_in_out.amount - walk_in_back.amount, true),
        row("合计", out.bills + walk_in_out.bills - back.bills - walk_in_back.bills,
            out.quantity + walk_in_out.quantity - back.quantity - walk_in_back.quantity,
            out.amount - back.amount + walk_in_out.amount - walk_in_back.amount, true)});
}

// The receipts of the period by payment method. Receipt bills name no warehouse: they are
// counted for every warehouse.
JsonObject TakingsTable(dbutil::Session& db, const Scope& s) {
    // Null and blank payment methods both become an empty text, so they share one row. The group
    // by repeats the same expression to match the selected column.
    CardQuery q(
        "select isnull(rtrim(a.Payment), '') as method, count(distinct a.Payment_No) as bills, "
        "isnull(sum(a.Amount), 0) as amount from dbo.Payment a with (nolock) where a.Posted = 1");
    InPeriod(q, s, "a.Received_Date");
    q.Then(" group by isnull(rtrim(a.Payment), '') order by method");
    JsonArray rows{TableRow(JsonArray{"收款方式", "单数", "金额"}, &Aligns("header"))};
    int64_t bills = 0;
    CardDecimal amount;
    const dbutil::Rows methods = q.Run(db);
    for (size_t i = 0; i < methods.size(); ++i) {
        const CardDecimal one(methods[i].Double("amount"));
        rows.push_back(TableRow(JsonArray{methods[i].Text("method"), methods[i].Int("bills"), one.ToDouble()},
                                &Aligns("count")));
        bills += methods[i].Int("bills");
        // The total adds CardDecimal values rather than the doubles written to the cells.
        amount = amount + one;
    }
    // Added after the loop, so a period without receipts still shows a total row of zeros.
    rows.push_back(TableRow(JsonArray{"合计", bills, amount.ToDouble()}, &Aligns("count")));
    return Table(std::move(rows));
}

JsonObject BillsTable(const AllFigures& f) {
    JsonArray rows{TableRow(JsonArray{"单据类型", "单数", "数量"}, &Aligns("header"), true)};
    // A kind shows only when it had bills; returns count negative.
    const auto add = [&](const char* label, int64_t bills, int64_t quantity, bool back) {
        if (bills > 0)
            rows.push_back(TableRow(JsonArray{label, back ? -bills : bills, back ? -quantity : quantity},
                                    &Aligns("count")));
    };
    add("采购收货", f[8].bills, f[8].quantity, false);
    add("采购退货", f[9].bills, f[9].quantity, false);
    add("仓库调出", f[10].bills, f[10].quantity, false);
    add("仓库调入", f[11].bills, f[11].quantity, false);
    // Adds wholesale and walk-in together, which also holds without configured walk-in customers:
    // figure 2 is then zero and figure 1 already covers all wholesale bills.
    add("销售出货", f[1].bills + f[2].bills, f[1].quantity + f[2].quantity, false);
    add("销售退货", f[4].bills + f[5].bills, f[4].quantity + f[5].quantity, true);
    add("自营出货", f[3].bills, f[3].quantity, false);
    add("自营退货", f[6].bills, f[6].quantity, true);
    return Table(std::move(rows));
}

// The selector key warehouses must match the filter name that RptPfDayBalanceList reads, or the
// choice would not reach the query.
services::ReportDef FilterForm() {
    services::ReportDef d;
    d.base_items = {services::DateRangeItem()};
    d.selectors = {
        services::Selector("warehouses", "仓库", "warehouse.some", {.display_fields = {"id", "name"}})};
    return d;
}

}  // namespace

Reply RptPfDayBalanceList(Request& r) {
    const auto in = r.Bind<zucommon::model::RptQueryInput>();
    Scope s;
    s.rights.user_no = r.UserID();
    std::tie(s.begin, s.end) = services::ReportRangeDays(in.Filter);
    std::vector<std::string> warehouses;
    warehouses = zucommon::util::ClientFilterTexts("warehouses", in.Filter.if_contains("warehouses"));
    s.walk_ins = ::common::config::ReadConfig().custom.sanke_ids;

    // One connection for the warehouse id table; it goes before the transaction ends.
    auto tx = r.Db().Begin();
    // Declared after the transaction, so if something throws, the guard is destroyed first and
    // still has a live connection to work on.
    std::optional<dbutil::WorkTableGuard> drop;
    if (!warehouses.empty()) {
        // The ## prefix makes it a global temporary table in SQL Server. The guard is set before
        // the fill, so a failure while filling also passes through it.
        s.warehouses = dbutil::SQLNewTableName("##");
        drop.emplace(*tx, s.warehouses);
        dbutil::SQLFillFilterParamsTables(*tx, {{s.warehouses, {"id", warehouses}}});
    }
    // Queried once and used for two tables, so the sales and bill tables agree with each other.
    const auto figures = BillFigures(*tx, s);
    JsonArray tables{SalesTable(figures), TakingsTable(*tx, s), BillsTable(figures)};
    // Ends the guard by hand while the transaction is still open; left to the end of the function,
    // it would run after the commit.
    drop.reset();
    tx->Commit();
    return Reply::Ok(Json(std::move(tables)), Json(nullptr));
}

Reply RptPfDayBalanceFilterGet(Request& r) {
    static const services::ReportDef form = FilterForm();
    return ReportFilter(r, form);
}

}  // namespace httpsrv::vantoq::httppost::pf

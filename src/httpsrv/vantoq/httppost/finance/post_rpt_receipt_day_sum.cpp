/*
 * Reshapes the flat rows of a stored procedure, where a pay way's figures are columns, into one
 * object per row with a date and a list of pay-way items. Both endpoints pass the request and one
 * shared definition to the common report replies, and that definition carries two hooks. DayRows
 * rewrites the page's rows, while Footer has the database sum the pay-way columns of the run's
 * table and adds the result to the reply's extra members. Both go through PaywayItems, so days and
 * footer have items of the same shape.
 */
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt_day_sum.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/report_def.h"
#include "zucommon/util/cast.h"
#include "zucommon/util/json.h"

namespace httpsrv::vantoq::httppost::finance {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

// Parts a column name into pay way and figure. The literal in Footer's query must stay the same
// text, or the footer would sum other columns than those PaywayItems splits.
constexpr std::string_view kMark = "_$_";

// The row's "<pay way>_$_amount" and "<pay way>_$_billcount" as [pay way, amount, bill count], one
// per pay way in the order met; `all` keeps the items whose amount and count are 0.
JsonArray PaywayItems(const JsonObject& row, bool all) {
    std::vector<std::pair<std::string, std::pair<Json, Json>>> found;
    for (const auto& [key, value] : row) {
        const size_t at = key.find(kMark);
        if (at == std::string_view::npos || key.find(kMark, at + kMark.size()) != std::string_view::npos)
            continue;
        const std::string payway(key.substr(0, at));
        const std::string_view kind = key.substr(at + kMark.size());
        if (kind != "amount" && kind != "billcount") continue;
        auto it = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == payway; });
        // Both figures start at 0, so a pay way with one column missing still gives three values:
        // cash_$_amount = 120 alone becomes [cash, 120, 0], and with cash_$_billcount = 3 it
        // becomes [cash, 120, 3].
        if (it == found.end()) it = found.insert(found.end(), {payway, {Json(0), Json(0)}});
        (kind == "amount" ? it->second.first : it->second.second) = value.is_null() ? Json(0) : value;
    }
    JsonArray items;
    for (auto& [payway, figures] : found) {
        const auto whole = static_cast<int64_t>(zucommon::util::TryCastFloat64(figures.first).value_or(0));
        if (!all && whole == 0 && zucommon::util::TryCastInt64(figures.second).value_or(0) == 0) continue;
        items.push_back(JsonArray{Json(payway), std::move(figures.first), std::move(figures.second)});
    }
    return items;
}

// Each object row is replaced whole, so other columns don't reach the client. A day whose figures
// are all 0 stays, with an empty item list.
void DayRows(services::ReportRunFor& run, JsonArray& rows) {
    for (Json& row : rows) {
        if (!row.is_object()) continue;
        JsonObject day;
        const Json* date = row.as_object().if_contains("date");
        day["date"] = date != nullptr ? *date : Json(nullptr);
        day["items"] = PaywayItems(row.as_object(), false);
        row = std::move(day);
    }
    // The report has no column map.
    if (Json* columns = run.extra->if_contains("columns")) *columns = nullptr;
}

// The period's sums of every pay-way column, and the footer made of them.
void Footer(services::ReportRunFor& run) {
    std::string terms;
    for (const auto row : dbutil::QueryTableColumns(run.db, run.table,
                                                    "select name column_name from @columns where "
                                                    "charindex('_$_', name) > 0 order by name")) {
        // The quoted name is also the alias, so the sums keep the column names that PaywayItems
        // splits.
        const std::string quoted = dbutil::QuoteIdent(row.Text("column_name"));
        terms += (terms.empty() ? "" : ",") + ("sum(" + quoted + ") " + quoted);
    }
    // Without a pay-way column there is nothing to select, and neither footerDatas nor total is
    // set.
    if (terms.empty()) return;
    auto sums = dbutil::BaseSQLRows2JsonArray(run.db.Query("select " + terms + " from " + run.table));
    // Over an empty table the sums are null, which PaywayItems turns into 0. It must read the row
    // before the row is moved into total.
    if (sums.empty() || !sums[0].is_object()) return;
    (*run.extra)["footerDatas"] = PaywayItems(sums[0].as_object(), true);
    (*run.extra)["total"] = std::move(sums[0]);
}

const services::ReportDef& Def() {
    static const services::ReportDef def = [] {
        services::ReportDef d;
        d.list.api_name = "rpt_receipt_day_sum.list";
        d.list.procedure = "p_rpt_receipt_day_sum_list";
        d.list.refuse_malformed_tag = true;
        d.list.filters = {{"customers", "string_slice"}};
        d.rawoutfields = false;
        d.dates = services::ReportDates::kSingle;
        d.totals.kind = services::ReportTotalKind::kNone;
        d.page_rows = DayRows;
        d.first_page = Footer;
        d.base_items = {services::DateRangeItem()};
        d.selectors = {services::Selector("customers", "客户", "customer.some",
                                          {.auto_query = false, .display_fields = {"id", "abbrev"}})};
        return d;
    }();
    return def;
}

}  // namespace

Reply RptReceiptDaySumList(Request& r) {
    return ReportList(r, Def());
}

Reply RptReceiptDaySumFilterGet(Request& r) {
    return ReportFilter(r, Def());
}

}  // namespace httpsrv::vantoq::httppost::finance

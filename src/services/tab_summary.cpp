/*
 * Runs the summary reports that a TabSummaryDef declares. TabSummaryList reuses the caller's run
 * table or has BuildRun make one, then queries it twice, for the total row and for the groups, and
 * renders a chart from the first groups. SummaryTabOf comes before it, since it finds the tab to
 * pass in; TabSummaryPage renders the surrounding page and touches no run. The SQL fragments of a
 * definition are pasted into the statements as they stand, so they must come from program code and
 * not from a request. The last three functions help a report's build turn the request's filter
 * into conditions and named values.
 */
#include "services/tab_summary.h"

#include <algorithm>
#include <string>

#include "common/dbutil/names.h"
#include "common/dbutil/rowset.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "services/permission.h"
#include "services/report_def.h"
#include "services/rpt_runner.h"
#include "zucommon/model/bind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/json_writer.h"
#include "zucommon/util/text.h"
#include "zucommon/util/uuid.h"

namespace services {
namespace {

namespace dbutil = common::dbutil;
using zucommon::util::Error;
using zucommon::util::Json;
using zucommon::util::JsonArray;
using zucommon::util::JsonObject;

constexpr size_t kChartRows = 10;

// The figures as select items; a hidden money figure is null (the flag written as a digit).
std::string FigureItems(const TabSummaryDef& def, bool show_money) {
    std::string out;
    // The column stays in the result even when hidden, so the rows have the same keys for each
    // user. A hidden figure amount reads "case 0 when 1 then sum(a.amount) else null end amount".
    for (const TabFigure& f : def.figures) {
        out += ", ";
        out += f.money ? "case " + std::string(show_money ? "1" : "0") + " when 1 then " + f.expr +
                             " else null end"
                       : f.expr;
        out += " " + f.key;
    }
    return out;
}

// Shared by both queries, so a tab's row condition applies alike to the total and the groups.
std::string RowsWhere(const SummaryTab& tab) {
    return tab.rows.empty() ? std::string() : " where " + tab.rows;
}

std::string TotalSql(const TabSummaryDef& def, const SummaryTab& tab, const std::string& table,
                     bool show_money) {
    // With aggregate figures and no group by, this gives one row even when the run table is empty.
    // The tab's joins are left out, so figures and row conditions may refer only to the alias a.
    return "select N'合计' code, '' name" + FigureItems(def, show_money) + ", cast(1 as bit) _issum from " +
           table + " a" + RowsWhere(tab);
}

std::string GroupSql(const TabSummaryDef& def, const SummaryTab& tab, const std::string& table,
                     bool show_money) {
    // Without the money rule the order must not give the hidden amounts away.
    const std::string& order =
        !show_money && !def.order_without_money.empty() ? def.order_without_money : def.order;
    return "select " + tab.code + " code, " + tab.name + " name" + FigureItems(def, show_money) + " from " +
           table + " a " + tab.joins + RowsWhere(tab) + " group by " + tab.group_by + " order by " + order;
}

// When this is false, neither the figures nor the order depend on show_money, and TabSummaryList
// can spare the rights lookup.
bool NeedsMoneyRule(const TabSummaryDef& def) {
    return !def.order_without_money.empty() ||
           std::any_of(def.figures.begin(), def.figures.end(), [](const TabFigure& f) { return f.money; });
}

void BuildRun(dbutil::Session& tx, std::string_view user_id, const TabSummaryDef& def,
              const TabSummaryRequest& in, const std::string& tag) {
    tx.Exec("insert into " + dbutil::FullTableName("rpttable") + " (id,name,cuserid) values (?,?,?)", tag,
            def.api_name, std::string(user_id));
    // A filter that is not a JSON object reaches the build as a null pointer, so each build has to
    // allow for null.
    TabBuildFor run{tx, user_id, in.Filter.is_object() ? &in.Filter.get_object() : nullptr,
                    dbutil::RptDataTableName(tag)};
    def.build(run);
    // The run table must exist by now, so the indexes can only follow def.build.
    for (const auto& [suffix, column] : def.indexes)
        tx.Exec("create index idx_" + tag + "_" + suffix + " on " + run.table + "(" + column + ")");
}

}  // namespace

void BindRecord(const Json& value, TabSummaryRequest& out) {
    zucommon::model::RecordReader r(value, "TabSummaryRequest");
    r.Any("Filter", "filter", out.Filter);
    r.Text("RptTag", "rpttag", out.RptTag);
    r.Bool("Reload", "reload", out.Reload);
    r.Finish();
}

const SummaryTab& SummaryTabOf(const TabSummaryDef& def, std::string_view sum, const TabSummaryRequest& in) {
    const auto it =
        std::find_if(def.tabs.begin(), def.tabs.end(), [&](const SummaryTab& t) { return t.sum == sum; });
    if (it == def.tabs.end()) throw Error("无效参数" + zucommon::util::ShownValue(sum), 400);
    if (def.refuse_malformed_tag && !in.RptTag.empty() && !IsServerRptTag(in.RptTag))
        throw zucommon::util::BindError("无效的请求");
    // The reference points into def.tabs, so the definition must outlive its use.
    return *it;
}

JsonObject TabSummaryList(dbutil::Db& db, std::string_view user_id, const TabSummaryDef& def,
                          const SummaryTab& tab, const TabSummaryRequest& in) {
    UserRights rights{std::string(user_id)};
    const bool show_money = NeedsMoneyRule(def) && rights.Has(db, def.module, def.money_rule).granted;
    // Checked before any run is dropped or built, so a refused request changes nothing.
    if (tab.supplier && !rights.Has(db, def.module, def.supplier_rule).granted)
        throw Error(def.supplier_refused);

    // A tag reaches SQL text only in the server's form, and only the caller's own run is read or
    // dropped; any other tag starts a new run.
    std::string tag;
    if (IsServerRptTag(in.RptTag) && IsOwnRun(db, in.RptTag, user_id)) tag = in.RptTag;
    // This happens outside the transaction begun below, so a failed build does not bring the old
    // run back. Clearing the tag is what leads to the new build.
    if (in.Reload && !tag.empty()) {
        db.Exec("delete from " + dbutil::FullTableName("rpttable") + " where id = ?", tag);
        dbutil::DropTable(db, dbutil::RptDataTableName(tag));
        tag.clear();
    }

    auto tx = db.Begin();
    // A reused run keeps the filter it was built with; a changed filter takes effect only with a
    // reload or without a tag.
    if (tag.empty()) {
        tag = zucommon::util::NewUUID(true);
        BuildRun(*tx, user_id, def, in, tag);
    }
    const std::string table = dbutil::RptDataTableName(tag);
    // Both queries go through tx because a run built just now is not committed yet.
    JsonArray datas = dbutil::BaseSQLRows2JsonArray(tx->Query(TotalSql(def, tab, table, show_money)));
    const JsonArray groups = dbutil::BaseSQLRows2JsonArray(tx->Query(GroupSql(def, tab, table, show_money)));
    Json top(nullptr);
    // Without groups there is no chart and topWidget stays null.
    if (!groups.empty()) {
        // Copies the rows, as the groups are needed again for the reply. Of 25 groups the chart
        // gets 10, of 7 it gets all 7.
        JsonArray chart(groups.begin(),
                        groups.begin() + static_cast<std::ptrdiff_t>(std::min(groups.size(), kChartRows)));
        JsonArray colors;
        for (const std::string& c : httpsrv::srvbase::GetUIConfigChartColors())
            colors.emplace_back(c);
        JsonObject data;
        data["datas"] = std::move(chart);
        data["colors"] = std::move(colors);
        top = httpsrv::srvbase::GetUIConfigJsonData(def.ui + ".topWidget.tpl", Json(std::move(data)));
    }
    // Committed only after the chart is rendered, so that a template error also discards a new
    // run.
    tx->Commit();

    // datas already holds the total row, so the groups land behind it.
    for (const Json& g : groups)
        datas.push_back(g);
    JsonObject out;
    out["datas"] = std::move(datas);
    out["rpttag"] = tag;
    out["topWidget"] = std::move(top);
    return out;
}

Json TabSummaryPage(dbutil::Session& db, std::string_view user_id, const TabSummaryDef& def) {
    UserRights rights{std::string(user_id)};
    const bool show_money = rights.Has(db, def.module, def.money_rule).granted;
    const bool show_supplier = rights.Has(db, def.module, def.supplier_rule).granted;
    // The form is passed to both templates as JSON text, not as a nested object.
    std::string filter = zucommon::util::ToJson(Json(def.filter_form(show_money, show_supplier)));
    if (filter.empty()) filter = "{}";
    JsonObject item;
    item["filter"] = filter;
    item[def.money_key] = show_money;
    item["showSupplier"] = show_supplier;
    JsonObject page;
    page["filter"] = filter;
    page["showSupplier"] = show_supplier;
    // Rendered first because its text is itself a value in the page template's data.
    page["itemWidget"] =
        httpsrv::srvbase::GetUIConfigJsonStr(def.ui + ".itemWidget.tpl", Json(std::move(item)));
    return httpsrv::srvbase::GetUIConfigJsonData(def.ui + ".tpl", Json(std::move(page)));
}

std::string TabInConditions(const JsonObject* filter,
                            const std::vector<std::pair<std::string_view, std::string_view>>& keys,
                            std::string_view right, dbutil::SqlArgs& args) {
    std::vector<std::string> conditions;
    for (const auto& [key, column] : keys)
        dbutil::SQLFillFilterInParams(conditions, args, filter, key, column);
    // Added as it stands with nothing bound, so it must be SQL made by the server.
    if (!right.empty()) conditions.emplace_back(right);
    std::string out;
    // The leading " and " means the result can only be appended to a query that already has a
    // where condition.
    for (const std::string& c : conditions)
        out += " and " + c;
    return out;
}

dbutil::SqlArgs TabDateBounds(const JsonObject* filter) {
    dbutil::SqlArgs bounds;
    if (filter == nullptr) return bounds;
    for (RptProcArg& a : ReportDateArgs(*filter, ReportDates::kSingle)) {
        // "@date_begin = ?" → the named value date_begin
        bounds.push_back({a.text.substr(1, a.text.find(' ') - 1), std::move(*a.value)});
    }
    return bounds;
}

std::string TabDateWhere(std::string_view column, const dbutil::SqlArgs& bounds) {
    std::string out;
    for (const dbutil::SqlArg& b : bounds) {
        // A bound with any name but date_begin becomes the upper limit. Since the column is cast
        // to a date, a row of 18:00 on the end day still counts.
        const char* op = b.name == "date_begin" ? " >= @" : " <= @";
        out += " and cast(" + std::string(column) + " as date)" + op + b.name;
    }
    return out;
}

}  // namespace services

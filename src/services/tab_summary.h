#pragma once

// Summary tab reports declared as data: one request sums the report's movements into a run table
// kxrpt.r<tag>, registered in rpttable for the caller; that request and every later one that sends
// the tag regroup the table by one tab (the URL query `sum`) into a total row ("合计", `_issum`)
// followed by the groups, largest first, with a chart widget over the first ten groups. The page
// and its widgets come from the uiconfig templates "<ui>.tpl", "<ui>.itemWidget.tpl" and
// "<ui>.topWidget.tpl", the chart colours from chart_colors.json. A report is one entry:
//
//   const services::TabSummaryDef& kRptPurchaseSum = ...;   // tabs, figures, build, filter form
//   Reply RptPurchaseSumList(Request& r) { return TabSummaryList(r, kRptPurchaseSum); }
//   Reply RptPurchaseSumTabListUI(Request& r) { return TabSummaryUI(r, kRptPurchaseSum); }

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/filter_params.h"
#include "zucommon/util/json.h"

namespace services {

/// The body of a tab list: `filter` (read only when a run is built), `rpttag`, `reload`.
struct TabSummaryRequest {
    zucommon::util::Json Filter;
    std::string RptTag;
    bool Reload = false;
};
void BindRecord(const zucommon::util::Json& value, TabSummaryRequest& out);

/// One figure of the rows: `key` = `expr`, an aggregate over the run table `a`. A money figure is
/// null unless the user holds the report's money rule.
struct TabFigure {
    std::string key;
    std::string expr;
    bool money = false;
};

/// One tab: the group key and second text as SQL over the run table `a` and its `joins`.
struct SummaryTab {
    std::string sum;        // the value of the URL query `sum`
    std::string code;       // SQL of `code`
    std::string name;       // SQL of `name`
    std::string joins;      // after "from <run table> a"
    std::string group_by;   // SQL of the grouping
    std::string rows;       // a condition on `a` that picks the rows of the groups and the total
    bool supplier = false;  // needs the supplier right (administrators hold it)
};

/// What the build of a new run is given: it fills `table` inside the run's transaction.
struct TabBuildFor {
    common::dbutil::Session& db;
    std::string_view user_id;
    const zucommon::util::JsonObject* filter;  // null when the body has no filter object
    std::string table;                         // kxrpt.r<tag>
};

struct TabSummaryDef {
    std::string api_name;    // the rpttable name of a run: "rpt_purchase_sum.list"
    std::string module;      // perm id of the rules
    std::string money_rule;  // "show_amount", "show_cost": shows the money figures
    std::string money_key;   // that flag's key in the item widget's data: "showAmount", "showCost"
    std::string supplier_rule = "show_supplier";
    std::string supplier_refused = "没有显示供应商权限";
    std::string ui;  // the templates' common name: "rpt_purchase_sum.tab.list.ui"
    std::vector<TabFigure> figures;
    std::string order;                // of the group rows: "sum(a.amount) desc"
    std::string order_without_money;  // when the money figures are hidden (empty: `order`)
    std::vector<SummaryTab> tabs;
    // Indexes of a new run table: (name suffix, column) → idx_<tag>_<suffix> on the column.
    std::vector<std::pair<std::string, std::string>> indexes;
    void (*build)(TabBuildFor& run) = nullptr;
    // The filter form {datas, cache} for the two flags.
    zucommon::util::JsonObject (*filter_form)(bool money, bool supplier) = nullptr;
    // A non-empty tag not of the server's form is refused with 400 "无效的请求" in place of
    // starting a new run.
    bool refuse_malformed_tag = false;
};

/// The checks made before the session: the tab of `sum` (Error 400 "无效参数<sum>" for any other
/// value), then, for a report that refuses them, a malformed tag (Error 400 "无效的请求").
const SummaryTab& SummaryTabOf(const TabSummaryDef& def, std::string_view sum, const TabSummaryRequest& in);

/// The reply data {datas, rpttag, topWidget} of `tab`: with a tag of the caller's own run (32
/// lower-case hex digits and its rpttable row) that run is regrouped; otherwise, or after `reload`
/// (which first drops the caller's own run of the tag), a new run is built. Building, grouping and
/// the chart run in one transaction: a failure leaves no new run behind. Throws the refusal of the
/// supplier tab, the template and database errors.
zucommon::util::JsonObject TabSummaryList(common::dbutil::Db& db, std::string_view user_id,
                                          const TabSummaryDef& def, const SummaryTab& tab,
                                          const TabSummaryRequest& in);

/// The page: the item widget rendered with {filter, <money_key>, showSupplier}, then the page
/// template with {filter, showSupplier, itemWidget}, decoded as JSON.
zucommon::util::Json TabSummaryPage(common::dbutil::Session& db, std::string_view user_id,
                                    const TabSummaryDef& def);

// ---- helpers of the builds

/// " and "-joined conditions, led by " and " ("" when none): for each (filter key, column) whose
/// list is not empty "<column> in (@<key>_0,…)" with its values appended to `args`, then `right`
/// when not empty.
std::string TabInConditions(const zucommon::util::JsonObject* filter,
                            const std::vector<std::pair<std::string_view, std::string_view>>& keys,
                            std::string_view right, common::dbutil::SqlArgs& args);

/// The named values @date_begin and @date_end (yyyy-mm-dd) of `filter.date_range` when it holds
/// `dtype` (GetDateRangeByDType); a bound at the zero time is left out.
common::dbutil::SqlArgs TabDateBounds(const zucommon::util::JsonObject* filter);
/// " and cast(<column> as date) >= @date_begin" and/or "… <= @date_end" for the bounds present.
std::string TabDateWhere(std::string_view column, const common::dbutil::SqlArgs& bounds);

}  // namespace services

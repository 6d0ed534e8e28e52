#pragma once

// A paged report declared as data: the list (over the report runner, as a ListDef), its filter
// form, its row UI and its output-column chooser, with what every report family adds to a list:
// columns trimmed by rights, forced bare columns, date parameters, extra parameters from the
// configuration, the first-page layout, the totals, the order rules and the UI footer. A report is
// one entry; its handlers are one line each (httpsrv/vantoq/report_reply.h):
//
//   const services::ReportDef& kRptShopPerf = ...;
//   Reply RptShopPerfList(Request& r) { return ReportList(r, kRptShopPerf); }
//
// A quirk of one report is a hook of its entry, not a flag of the kit.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/list_def.h"
#include "zucommon/model/ui.h"
#include "zucommon/util/retry_once.h"

namespace services {

/// The columns a right keeps: without `rule` on the report's module (and not an administrator)
/// the user sees none of `ids`, nor any of the report's columns whose id ends in `suffix`.
struct RightTrim {
    std::string rule;
    std::vector<std::string> ids;
    std::string suffix;
};

/// The cost columns: "cost_amount", "gross_profit", "gross_margin", "cost_price", "purchase_price".
const std::vector<std::string>& CostColumnIds();
/// The supplier columns: "supplier_code", "supplier_abbrev".
const std::vector<std::string>& SupplierColumnIds();

/// Which date parameters a report takes from `filter.date_range`.
enum class ReportDates {
    kNone,
    // @date_begin, @date_end, @shangqi_begin, @shangqi_end, @tongqi_begin, @tongqi_end
    kRange6,
    // @date_begin, @date_end of the current range (GetDateRangesByDType)
    kRange2,
    // @date_begin, @date_end of the one range of GetDateRangeByDType
    kSingle,
    // billdate_begin, billdate_end of the filter from its date_type (ApplyReportDateRange)
    kBillDates,
    // kBillDates with the previous and the year-ago periods (ApplyReportDateRangeCompared)
    kBillDatesCompared,
    // begin_date, end_date of the filter from its date_type (ApplyReportBeginEndRange)
    kBeginEndDates,
};

/// The first-page layout keys (showSn, fixedLeftColumns, fixedLeftColumnsSm, allowSorting) of a
/// new run, unless the request says nocolumns.
struct ReportLayout {
    bool keys = true;  // false: no layout keys at all
    bool show_sn = true;
    int fixed_left = 1;
    int fixed_left_sm = 1;
    // Non-empty: the two counts come from this report id of uiconfig/settings.json (a key that is
    // missing or not a number gives 0; no readable file or no such object gives 1 and 1).
    std::string settings_key;
    std::optional<bool> allow_sorting = false;  // no key when unset
};

struct ReportDef;

/// What a hook of a report sees.
struct ReportRunFor {
    common::dbutil::Session& db;
    std::string_view user_id;
    zucommon::model::RptQueryInput& in;
    const ReportDef& def;
    const std::vector<std::string>& items;  // the output items of the run
    std::string table;                      // the result table (kxrpt.[r<tag>]); empty before the run
    std::string rpttag;
    zucommon::util::JsonObject* extra = nullptr;  // the reply's extra (after the run)
};

/// How the totals of a new run are made.
enum class ReportTotalKind {
    kNone,
    // sum(<id>) for each output item of `sums`, over the result table; null sums of no rows
    kSumSet,
    // `statement` over the result table ("{table}" stands for its quoted name), first row
    kStatement,
};

struct ReportTotals {
    ReportTotalKind kind = ReportTotalKind::kSumSet;
    std::string statement;
    bool rptcount = false;        // the total also carries rptcount
    bool with_rows_only = false;  // a new run without rows has no total
    // Completes the total (ratios of its sums, derived keys).
    void (*hook)(ReportRunFor& run, zucommon::util::JsonObject& total) = nullptr;
};

/// The footer of the row UI.
enum class ReportFooter {
    kNone,
    // extraFooterWidget: a Row of title/placeholder Text pairs of the sum fields among `outitems`
    kExtraFooterWidget,
    // footerWidget: "记录数:" and the sum fields among `outitems`
    kFooterWidget,
    // extraFooterWidget of the sum fields among the allowed ids, whatever `outitems` says
    kExtraFooterOfAllowed,
};

/// The row UI: the built item widget (DefaultCommonUIV2GetBase with these flags) or a fixed card.
struct ReportUi {
    bool expanded = true;
    bool audit_texts = true;
    bool title_label = true;
    bool title_value = true;
    bool body_label = false;
    bool body_value = false;
    ReportFooter footer = ReportFooter::kExtraFooterWidget;
    // A fixed card: the reply is {itemWidget, itemTotalWidget (when set), itemnontap, cache}.
    std::string card_item_widget;
    std::string card_item_total_widget;
    // A card made for the allowed ids: the reply is {itemWidget, itemnontap, the footer, cache}.
    std::string (*card)(const std::vector<std::string>& allowed) = nullptr;
    // Rows the user may delete: with `delete_rule` on the report's module the descriptor offers
    // the delete slide and column action on rows that match `delete_condition`; without the right
    // both are null. Empty rule: no delete actions and no keys of theirs.
    std::string delete_rule;
    zucommon::util::JsonObject delete_condition;
    // Further keys of the descriptor, as they stand.
    zucommon::util::JsonObject keys;
    bool item_nontap = true;  // itemnontap true: the client opens nothing on a row tap
    // Without a delete rule: the row-action keys all the same, with null actions.
    bool action_keys = false;
};

/// The bill a row links to: on a new run whose output items hold `bill_code`, a user with `get`
/// on `module` (or an administrator) gets extra.bill_id_field "bill_code" and extra.detail_page
/// `page`; a failed permission query counts as not granted.
struct ReportDetailLink {
    std::string module;
    std::string page;
};

/// Ids that join the output items when `id` is output (figures a column is made from).
struct ReportCompanions {
    std::string id;
    std::vector<std::string> with;
};

/// A selector of the filter form offered only with `rule` on the report's module.
struct SelectorRule {
    std::string id;
    std::string rule;
};

/// One sort rule of `filter.order_rule`: the list's orderby becomes {field, order}.
struct ReportOrderRule {
    std::string rule;
    std::string name;  // the menu text
    std::string field;
    int order = 1;
};

/// Extra procedure arguments of a report, made from the configuration and the request.
using ReportArgBuilder = void (*)(const ReportRunFor& run, std::vector<RptProcArg>& args);

/// @PriceFieldSql: the shop's operating mode picks the price column of a retail line (each of the
/// four custom.*_price_field keys read as BalancePrice or DiscountPrice).
void PriceFieldSqlArg(const ReportRunFor& run, std::vector<RptProcArg>& args);
/// @exclude_retail_order_id = 1 with custom.retail_rpt_exclude_retail_order_id on a third
/// generation ERP.
void ExcludeRetailOrderIdArg(const ReportRunFor& run, std::vector<RptProcArg>& args);
/// @jameng_cost_price_when_no_outbound = the setting, when it is set.
void JamengCostPriceArg(const ReportRunFor& run, std::vector<RptProcArg>& args);
/// The @PriceFieldSql text for the four price columns.
std::string PriceFieldSql();

/// The days (yyyy-mm-dd; empty for an open side) of the one range GetDateRangeByDType gives
/// `filter.date_range`; both open without a `dtype`.
std::pair<std::string, std::string> ReportRangeDays(const zucommon::util::JsonObject& filter);

/// The date parameters of `mode` from `filter.date_range`: none without a `dtype`, and none for a
/// bound that is the zero time.
std::vector<RptProcArg> ReportDateArgs(const zucommon::util::JsonObject& filter, ReportDates mode);

/// What a paged report's `own` hook adds to one run: arguments that go with the items (a new run, or
/// every page unless `reset_only`), arguments on every page, and keys of the reply's extra on every
/// page.
struct ReportPagedOwn {
    std::vector<RptProcArg> item_args;
    std::vector<RptProcArg> page_args;
    zucommon::util::JsonObject extra;
};

/// The paged report protocol (the wholesale and purchase analyses; services::RptPagedList): the
/// list's api name, procedure, column map, default items, filters, @erp_version and
/// @customer_abbrev_as_name, with the period of `dates`, these totals and the cost right.
struct ReportPaged {
    bool on = false;
    std::string registry_name;  // the rpttable name when it is not the list's api name
    std::vector<RptPagedTotal> totals;
    // show_cost on the report's module, asked on every page: without it the cost columns leave the
    // rows and columns and the right-bound totals are left out; extra.show_cost on a new run.
    bool cost_right = false;
    bool reset_only = false;            // RptPagedCall::reset_only
    bool register_after_items = false;  // RptPagedCall::register_after_items
    bool columns_on_reset = false;      // RptPagedCall::columns_on_reset
    // The layout keys of `ReportDef::layout` go with the columns of a new run (not with nocolumns).
    bool layout = false;
    // A new run without rows has neither `total` nor `keys`.
    bool with_rows_only = false;
    // Further keys of a new run's extra; a `prepare_for` hook may set them for the run.
    zucommon::util::JsonObject keys;
    // A grid report: @orderby from the request's items on the column map's fields ("a.<field>",
    // " desc" for -1), and on a new run, unless nocolumns, these grid keys after `columns`.
    std::optional<ListGrid> grid;
    // Asked once before the run, with the request and the user: the report's flags from rights
    // and settings. May throw to refuse the request.
    void (*own)(ReportRunFor& run, ReportPagedOwn& own) = nullptr;
    // After a new run's registration (and on every later page), before the items: may refuse.
    void (*check)(ReportRunFor& run) = nullptr;
    bool layout_keys = false;     // `layout`'s keys on a new run, unless nocolumns
    bool total_rptcount = false;  // the total leads with rptcount
    bool no_total = false;        // RptPagedCall::no_total
    bool pass_extra = true;       // a non-empty request extra goes as @extra
    // Non-empty: @columns names only the outfields that are among these page columns.
    std::vector<std::string> page_columns;
};

struct ReportDef {
    // The list: api name, procedure, column map, default items (the report's columns in order),
    // filters, runner flags. The kit fills its output-item rules (only the output items reach the
    // report, plus `bare_columns`), the rights trim and its own argument hook.
    ListDef list;
    std::string module;            // perm id of the trims and of showCost
    std::vector<RightTrim> trims;  // administrators keep all
    std::vector<std::string> sums;
    // The footer label of a sum id; none or empty: the column's title.
    std::map<std::string, std::string, std::less<>> sum_labels;
    ReportDetailLink detail;  // no page: no link
    // Ids the result table always holds as bare columns ("a.shop_code") when not output.
    std::vector<std::string> bare_columns;
    // Allowed ids that join the output items (columns, @rawoutfields, totals) with another.
    std::vector<ReportCompanions> companions;
    bool rawoutfields = true;  // the procedure takes @rawoutfields (the output items' column texts)
    ReportDates dates = ReportDates::kNone;
    std::vector<ReportArgBuilder> arg_builders;
    ReportLayout layout;
    ReportTotals totals;
    ReportPaged paged;            // on: the report runs the paged protocol instead of the kit's list
    bool show_cost_flag = false;  // extra.showCost on a new run
    std::vector<ReportOrderRule> order_rules;
    // Before anything else (and before any statement): may refuse the request or pick another
    // procedure; `def` is the run's own copy.
    void (*prepare)(zucommon::model::RptQueryInput& in, ReportDef& def) = nullptr;
    // After `prepare`, with the database and the user: a report whose columns follow the request
    // and the user's rights sets them here.
    void (*prepare_for)(common::dbutil::Session& db, std::string_view user_id,
                        zucommon::model::RptQueryInput& in, ReportDef& def) = nullptr;
    // After the run, on a new run: further first-page keys of `extra` (the paged protocol too,
    // after its count and totals).
    void (*first_page)(ReportRunFor& run) = nullptr;
    // After the run, on every page and before the last page's table goes: completes the page's rows
    // (the paged protocol too).
    void (*page_rows)(ReportRunFor& run, zucommon::util::JsonArray& rows) = nullptr;
    // The procedure keeps a side table beside the run's table (<table>_tmp, read by page_rows); the
    // drop after the last page takes it too.
    bool side_table = false;

    // ---- the filter form: the "base" group ("常用") of these items, then the selectors
    std::vector<zucommon::model::WidgetItem> base_items;
    // The form's query parameter `extra` that cannot be URL-unescaped is refused, as one that is no
    // JSON object is; else it holds nothing.
    bool bad_extra_escape_refused = false;
    std::vector<zucommon::model::FilterWidget> selectors;
    std::vector<SelectorRule> selector_rules;
    // ---- the row UI
    ReportUi ui;
};

/// A report whose column map, output ids and sums (with their footer labels) an installation may
/// replace from the UI-configuration file `file` ("fields", "outfields", "sumfields", each
/// replacing the built-in value whole): read at first use, by one caller at a time, and kept for
/// the life of the process; a file that cannot be read fails that caller (zucommon::util::Error)
/// and is read again by the next. The filter form is always the built-in one.
class ConfiguredReport {
public:
    ConfiguredReport(std::string file, ReportDef (*built_in)())
        : file_(std::move(file)), built_in_(built_in) {}
    const ReportDef& BuiltIn();
    const ReportDef& Get();
    void Reset() { configured_.Reset(); }

private:
    std::string file_;
    ReportDef (*built_in_)();
    zucommon::util::RetryOnce<ReportDef> built_;
    zucommon::util::RetryOnce<ReportDef> configured_;
};

/// `filter._type_` is "select": the list serves a picker.
bool ReportSelectMode(const zucommon::model::RptQueryInput& in);
/// @for_select = 1 in select mode.
void ForSelectArg(const ReportRunFor& run, std::vector<RptProcArg>& args);
/// The per-pay-way columns of the run's table ("_m_<name>_m_", GetFactVertFieldListFromRpt): their
/// sums under their own names appended to the comma-separated select items `terms`, and with
/// `columns` a number column each, titled by the name.
void AddPaywaySums(ReportRunFor& run, std::string& terms, zucommon::util::JsonArray* columns);

/// The date item of a filter form's base group: date_range, MySelectDateRangeField "日期", value 0.
zucommon::model::WidgetItem DateRangeItem();
/// The order-rule menu item ("排序规则") of `rules`, with `value` as default.
zucommon::model::WidgetItem OrderRuleItem(const std::vector<ReportOrderRule>& rules, std::string_view value);

/// A selector of a filter form: keywords_filter, query_count 50.
struct SelectorOpts {
    bool auto_query = true;
    bool empty_option = false;  // add_ev_when_ek with ev = EmptyOptionValue
    std::vector<std::string> display_fields;
    zucommon::util::JsonArray items;
};
zucommon::model::FilterWidget Selector(std::string_view id, std::string_view name, std::string_view query_api,
                                       SelectorOpts opts = {});
/// A clearable item of a filter form's base group; an empty `type` is the plain input.
zucommon::model::WidgetItem FilterItem(std::string_view id, std::string_view type, std::string_view label);
/// A state menu "全部" (-1) / `no` (0) / `yes` (1), hidden once the client fixes it.
zucommon::model::WidgetItem StateMenuItem(std::string_view id, std::string_view label, std::string_view no,
                                          std::string_view yes);
/// The operating-mode selector "经营方式" of the four shop modes.
zucommon::model::FilterWidget OpnModesSelector();

/// A column definition {field = id, title, fixedWidth (when > 0)}; a number column also has
/// numeric true and valueStyle "color":"primary", and with `lt0` lt0TextColor "error".
struct ColumnOpts {
    bool numeric = false;
    bool lt0 = false;
};
RptFieldDef ReportColumn(std::string_view id, std::string_view title, int width, ColumnOpts opts = {});
/// A 0/1 check column of width 90 that the row card names `label`.
RptFieldDef CheckColumn(std::string_view id, std::string_view title, std::string_view label);
/// The column map of `defs`, keyed by field, and their ids in order.
RptFieldMap ColumnMap(const std::vector<RptFieldDef>& defs);
std::vector<std::string> ColumnIds(const std::vector<RptFieldDef>& defs);

/// ReportAllowedIds: the report's columns less those of each trim whose rule the user lacks.
std::vector<std::string> ReportAllowedIds(common::dbutil::Session& db, std::string_view user_id,
                                          const ReportDef& def);

/// RunReport: one page of the report for `user_id`: `prepare`, the allowed ids, the output items
/// (the request's choice among them), the date and extra arguments, the runner, then on a new run
/// the layout keys, showCost, the totals and `first_page`; the result table goes after the last
/// page (not for a negative limit). Throws what the hooks, the rights check and the runner throw.
/// With PageRows::kBody the rows go into the page's body as they are fetched, unless the report
/// looks at its rows (page_rows, the cost right of a paged report): those come as values.
ListPage RunReport(common::dbutil::Db& db, const zucommon::model::RptQueryInput& in, std::string_view user_id,
                   const ReportDef& def, PageRows rows = PageRows::kValues);

/// The filter form {datas, cache} less what `held` (the page's fixed filters) holds non-null and
/// less the selectors whose rule `has_rule` denies (asked only for a selector that is offered).
zucommon::util::JsonObject ReportFilterForm(const ReportDef& def, const zucommon::util::JsonObject& held,
                                            const std::function<bool(std::string_view rule)>& has_rule);

/// The row UI of the report for `outitems` (empty: the allowed ids) among `allowed`; `may_delete`:
/// the user holds the UI's `delete_rule`.
zucommon::util::JsonObject ReportUiDescriptor(const ReportDef& def, const std::vector<std::string>& outitems,
                                              const std::vector<std::string>& allowed,
                                              bool may_delete = false);

}  // namespace services

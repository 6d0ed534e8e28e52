/*
 * Describes the wholesale goods ranking as one report definition and answers its four requests
 * from it. Rank() fills in the procedure, columns, filters, rights and layout; RankDef() keeps the
 * result, and the list, filter form, row UI and output chooser handlers pass it to the shared
 * report replies. The card text is built separately by rptGoodsPfRankUI, which the definition
 * refers to as a callback.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_goods_pf_rank.h"

#include "httpsrv/vantoq/httppost/pf/sales_grid_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/goods_rank_report.h"
#include "services/list_filters.h"
#include "services/permission.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

services::ReportDef Rank() {
    const auto columns = services::GoodsRankColumns({});
    services::ReportDef d;
    d.list.api_name = "rpt_goods_pf_rank.list";
    d.list.procedure = "p_rpt_goods_pf_rank_list";
    d.list.columns = services::ColumnMap(columns);
    d.list.default_items = {"goods_code",   "goods_name",      "avatar_url",     "mnemonic_code",
                            "csgoods_code", "avg_price",       "unit_price",     "brand",
                            "category",     "supplier_abbrev", "sales_quantity", "sales_amount",
                            "unit_amount",  "avg_discount",    "cost_price",     "gross_profit",
                            "gross_margin", "put_days",        "put_date",       "goods_created_at"};
    // The periods come from the date ranges.
    d.list.filters = services::FiltersNamed(
        services::RptGoodsPfRankListFilters(),
        {"order_rule", "max_count", "opn_modes", "customers", "customer_groups", "regions", "provinces",
         "cities", "goodses", "brands", "categories", "years", "seasons", "suppliers", "goods_name"});
    d.module = "rpt_goods_pf_rank";
    // Ties the cost and supplier columns to the user's rights. A new column that reveals either
    // must be among the ids these helpers return, or it will not be trimmed.
    d.trims = {{std::string(services::rule::kShowCost), services::CostColumnIds()},
               {std::string(services::rule::kShowSupplier), services::SupplierColumnIds()}};
    d.sums = {"sales_quantity", "sales_amount", "unit_amount", "cost_amount", "gross_profit"};
    d.bare_columns = {"goods_code"};
    d.dates = services::ReportDates::kRange2;
    d.arg_builders = {services::GoodsInputDateArgs};
    d.layout = {.fixed_left = 2, .fixed_left_sm = 2, .allow_sorting = std::nullopt};
    d.first_page = services::NoSortingOnFirstPage;

    d.base_items = services::GoodsRankBaseItems("单据日期");
    for (const char* id : {"opn_modes", "customer_groups", "customers", "regions", "provinces", "cities",
                           "goodses", "suppliers", "brands", "categories", "years", "seasons"})
        d.selectors.push_back(SalesGridSelector(id));
    // Index 3 is "regions" in the list above, counted from 0. Adding or moving an id before it
    // would rename a different selector.
    d.selectors[3].Name = "区域";
    // The supplier selector hangs on the same right as the supplier columns, so the form does not
    // offer a filter on something the list withholds.
    d.selector_rules = {{"suppliers", std::string(services::rule::kShowSupplier)}};
    d.ui.card = rptGoodsPfRankUI;
    d.ui.footer = services::ReportFooter::kExtraFooterOfAllowed;
    return d;
}

// One definition serves all users and requests, so nothing that depends on a user may be stored in
// it; the card gets the allowed ids as an argument.
const services::ReportDef& RankDef() {
    static const services::ReportDef def = Rank();
    return def;
}

}  // namespace

// The button text is JSON assembled from raw strings around the label from CardText, so the braces
// must balance across the pieces. {{id}} stays in the text as a placeholder for the row's id.
std::string rptGoodsPfRankUI(const std::vector<std::string>& allowed) {
    return services::GoodsRankCard(
        allowed, {.stock_button = R"({"widget":"TextButton","child":)" + services::CardText("库存详情") +
                                  R"(,"onPressed":{"actionName":"routeToNamed","actionParams":{"pageName":)"
                                  R"("rpt_pfgoods_overview_detail","arguments":{"id":"{{id}}"}}}})"});
}

Reply RptGoodsPfRankList(Request& r) {
    return ReportList(r, RankDef());
}
Reply RptGoodsPfRankFilterGet(Request& r) {
    return ReportFilter(r, RankDef());
}
Reply RptGoodsPfRankUIGet(Request& r) {
    return ReportUI(r, RankDef());
}
Reply RptGoodsPfRankOutput(Request& r) {
    return ReportOutput(r, RankDef());
}

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Defines the goods retail-sales ranking once and lets the list, filter form, UI and output
 * handlers run the shared report functions over that same definition. The definition names a
 * stored procedure, the filters it takes and the builders that add further arguments. Cost and
 * supplier columns are tied to permission rules, and the supplier filter to the same supplier
 * rule. The row card is handed over as a function and built from the allowed ids it receives.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_rank.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/goods_rank_report.h"
#include "services/permission.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {

std::string RptGoodsRetailsalesRankUI(const std::vector<std::string>& allowed) {
    // The button is JSON joined as text: CardText gives the child widget, and {{ id }} stays in as
    // a placeholder for the row's id.
    return services::GoodsRankCard(
        allowed, {.extra_rows = {services::CardTextAndAutoSize("首次到店: {{ first_inshop_date }}",
                                                               "最后到店: {{ last_inshop_date }}")},
                  .stock_button =
                      R"({"widget":"TextButton","child":)" + services::CardText("销存详情") +
                      R"(,"onPressed":{"actionName":"NavToRetailStock","actionParams":{"id":"{{ id }}"}}})"});
}

const services::ReportDef& RptGoodsRetailsalesRankDef() {
    // Built on the first call and shared by the later ones, so nothing that depends on a user or a
    // request may be put in here.
    static const services::ReportDef def = [] {
        const auto columns =
            services::GoodsRankColumns({services::ReportColumn("first_inshop_date", "首次到店", 120),
                                        services::ReportColumn("last_inshop_date", "最后到店", 120)});
        services::ReportDef d;
        d.list.api_name = "rpt_goods_retailsales_rank.list";
        d.list.procedure = "p_rpt_goods_retailsales_rank_list";
        d.list.columns = services::ColumnMap(columns);
        d.list.default_items = {"goods_code",       "goods_name",      "avatar_url",     "mnemonic_code",
                                "csgoods_code",     "avg_price",       "unit_price",     "brand",
                                "category",         "supplier_abbrev", "sales_quantity", "sales_amount",
                                "unit_amount",      "avg_discount",    "cost_price",     "gross_profit",
                                "gross_margin",     "put_days",        "put_date",       "first_inshop_date",
                                "last_inshop_date", "goods_created_at"};
        // The periods come from the date ranges.
        d.list.filters = services::FiltersNamed(
            services::RptGoodsRetailsalesRankListFilters(),
            {"order_rule", "max_count", "opn_modes", "shops", "shop_groups", "regions", "provinces", "cities",
             "goodses", "brands", "categories", "years", "seasons", "suppliers", "goods_name"});
        d.module = "rpt_goods_retailsales_rank";
        // Each pair ties a permission rule to the column ids it governs; a new cost or supplier
        // column has to be known to these id functions to fall under the rule.
        d.trims = {{std::string(services::rule::kShowCost), services::CostColumnIds()},
                   {std::string(services::rule::kShowSupplier), services::SupplierColumnIds()}};
        d.sums = {"sales_quantity", "sales_amount", "unit_amount", "cost_amount", "gross_profit"};
        d.bare_columns = {"goods_code"};
        d.dates = services::ReportDates::kRange2;
        d.arg_builders = {services::PriceFieldSqlArg, services::ExcludeRetailOrderIdArg,
                          services::GoodsInputDateArgs};
        d.layout = {.fixed_left = 2, .fixed_left_sm = 2, .allow_sorting = std::nullopt};
        d.first_page = services::NoSortingOnFirstPage;

        d.base_items = services::GoodsRankBaseItems("零售日期");
        d.bad_extra_escape_refused = true;
        d.selectors = ShopSelectors();
        // Relabelled by position, so the shop group selector must stay second in ShopSelectors.
        d.selectors[1].Name = "店铺组";
        d.selectors.push_back(services::Selector("goodses", "货品", "goods.some",
                                                 {.auto_query = false, .display_fields = {"id", "name"}}));
        d.selectors.push_back(services::Selector("suppliers", "供应商", "supplier.some",
                                                 {.auto_query = false, .empty_option = true}));
        auto goods = GoodsSelectors();
        // Copied from the second entry on, which leaves out the first goods selector.
        // GoodsSelectors must not return an empty list, as begin() + 1 would then be past the end.
        d.selectors.insert(d.selectors.end(), goods.begin() + 1, goods.end());
        // Ties the filter to the rule that also governs the supplier columns in trims.
        d.selector_rules = {{"suppliers", std::string(services::rule::kShowSupplier)}};
        d.ui.card = RptGoodsRetailsalesRankUI;
        d.ui.footer = services::ReportFooter::kExtraFooterOfAllowed;
        return d;
    }();
    return def;
}

Reply RptGoodsRetailsalesRankList(Request& r) {
    return ReportList(r, RptGoodsRetailsalesRankDef());
}
Reply RptGoodsRetailsalesRankFilterGet(Request& r) {
    return ReportFilter(r, RptGoodsRetailsalesRankDef());
}
Reply RptGoodsRetailsalesRankUIGet(Request& r) {
    return ReportUI(r, RptGoodsRetailsalesRankDef());
}
Reply RptGoodsRetailsalesRankOutput(Request& r) {
    return ReportOutput(r, RptGoodsRetailsalesRankDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

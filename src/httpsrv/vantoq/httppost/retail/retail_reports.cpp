/*
 * Builds the parts that shop performance reports and other retail filter forms have in common:
 * column definitions, the ids to total, two groups of filter selectors and a filled report
 * definition. A report passes its column list to ShopPerfFamily, which derives the field map and
 * the default order from it and adds the total ids, the cost trim, the date handling and the SQL
 * argument builders. The functions run no query and keep no state besides one constant list of
 * ids, so they can be called in any order. Column ids tie the parts together: the same spelling
 * has to appear in the columns, the totals and the procedure's result.
 */
#include "httpsrv/vantoq/httppost/retail/retail_reports.h"

#include "services/permission.h"

namespace httpsrv::vantoq::httppost::retail {

// The order of this list matters, because ShopPerfFamily takes the default items from it in
// sequence. Just the two leading shop columns have widths set by the caller; the others are fixed
// here. A new figure that should be totalled also needs its id in ShopPerfSumFields, since nothing
// derives one list from the other.
std::vector<services::RptFieldDef> ShopPerfColumns(int shop_code_width, int shop_abbrev_width) {
    using services::ReportColumn;
    // Both option sets mark a column as numeric, and kFigure sets lt0 as well. The choice does not
    // follow the name kCount strictly: rates and averages such as liandailv, avg_discount and
    // kedanjia use it too, while gross_margin uses kFigure.
    constexpr services::ColumnOpts kFigure{.numeric = true, .lt0 = true};
    constexpr services::ColumnOpts kCount{.numeric = true};
    return {ReportColumn("shop_code", "店铺编号", shop_code_width),
            ReportColumn("shop_abbrev", "店铺简称", shop_abbrev_width),
            ReportColumn("quantity", "销售数量", 90, kFigure),
            ReportColumn("nongiveawayqty", "非赠送数量", 90, kFigure),
            ReportColumn("sales_amount", "销售额", 100, kFigure),
            ReportColumn("cost_amount", "成本额", 100, kFigure),
            ReportColumn("unit_amount", "吊牌额", 100, kFigure),
            ReportColumn("gross_profit", "毛利", 100, kFigure),
            ReportColumn("gross_margin", "毛利率", 100, kFigure),
            ReportColumn("bill_count", "总单数", 90, kCount),
            ReportColumn("bill_over1_count", "总单数(>1)", 90, kCount),
            ReportColumn("skc_count", "SKC个数", 90, kCount),
            ReportColumn("total_skc_count", "总SKC个数", 90, kCount),
            ReportColumn("received_amount", "实收金额", 100, kFigure),
            ReportColumn("backed_amount", "实退金额", 100, kFigure),
            ReportColumn("vip_amount", "会员消费", 100, kFigure),
            ReportColumn("vip_add_amount", "充值金额", 100, kFigure),
            ReportColumn("vip_add_amount_bill_count", "充值单数", 90, kCount),
            ReportColumn("same_compare", "同比", 100, kFigure),
            ReportColumn("ring_compare", "环比", 100, kFigure),
            ReportColumn("shangqi_quantity", "上期销售数量", 100, kFigure),
            ReportColumn("shangqi_sales_amount", "上期销售金额", 100, kFigure),
            ReportColumn("tongqi_quantity", "同期销售数量", 100, kFigure),
            ReportColumn("tongqi_sales_amount", "同期销售金额", 100, kFigure),
            ReportColumn("liandailv", "连带率", 100, kCount),
            ReportColumn("ldv_quantity", "连带数量", 90, kCount),
            ReportColumn("ldv_bill_count", "连带单数", 90, kCount),
            ReportColumn("sales_target_amount", "销售目标", 100, kCount),
            ReportColumn("sales_target_wcl", "目标完成率", 100, kCount),
            ReportColumn("avg_discount", "平均折扣", 90, kCount),
            ReportColumn("vip_pct", "会员占比", 90, kCount),
            ReportColumn("received_money", "资金收入", 100, kFigure),
            ReportColumn("dongxiaolv", "动销率", 100, kCount),
            ReportColumn("kedanjia", "客单价", 90, kCount),
            ReportColumn("jiandanjia", "件单价", 90, kCount),
            ReportColumn("liandanlv", "联单率", 100, kCount),
            ReportColumn("shop_name", "店铺名称", 120),
            ReportColumn("opn_mode", "经营方式", 90),
            ReportColumn("region", "区域", 90),
            ReportColumn("shop_group", "店铺组", 90),
            ReportColumn("province", "省份", 90),
            ReportColumn("city", "城市", 90)};
}

// Holds the ids that can be added up across shops. Ratios and averages such as gross_margin,
// avg_discount and kedanjia stay out because their sum means nothing: a shop with profit 50 on
// sales of 100 and one with 60 on 300 have margins of 50% and 20%, but together 110 on 400, which
// is 27.5% and not 70%. skc_count and total_skc_count are left out as well.
const std::vector<std::string>& ShopPerfSumFields() {
    // Built once on the first call and shared afterwards, so the returned reference stays valid
    // for the rest of the program.
    static const std::vector<std::string> ids = {"quantity",
                                                 "sales_amount",
                                                 "sales_target_amount",
                                                 "nongiveawayqty",
                                                 "cost_amount",
                                                 "unit_amount",
                                                 "gross_profit",
                                                 "bill_count",
                                                 "bill_over1_count",
                                                 "received_amount",
                                                 "backed_amount",
                                                 "vip_amount",
                                                 "vip_add_amount",
                                                 "vip_add_amount_bill_count",
                                                 "shangqi_quantity",
                                                 "shangqi_sales_amount",
                                                 "tongqi_quantity",
                                                 "tongqi_sales_amount",
                                                 "ldv_quantity",
                                                 "ldv_bill_count",
                                                 "received_money"};
    return ids;
}

std::vector<zucommon::model::FilterWidget> GoodsSelectors() {
    using services::Selector;
    // The goods selector is the one here that turns auto_query off and names its display fields;
    // the other four instead offer an empty option.
    return {
        Selector("goodses", "货品", "goods.some", {.auto_query = false, .display_fields = {"id", "name"}}),
        Selector("brands", "品牌", "brand.some", {.empty_option = true}),
        Selector("categories", "类别", "goods_base_category.some", {.empty_option = true}),
        Selector("years", "年份", "goods_base_year.some", {.empty_option = true}),
        Selector("seasons", "季节", "goods_base_season.some", {.empty_option = true})};
}

std::vector<zucommon::model::FilterWidget> ShopSelectors() {
    using services::Selector;
    // Operating modes come ready-made from the services layer. Shops, like goods above, switch
    // auto_query off, and they show the abbreviation instead of the name; regions alone get an
    // empty option.
    return {services::OpnModesSelector(),
            Selector("shop_groups", "客户组", "customer_group.some"),
            Selector("shops", "店铺", "shop.some", {.auto_query = false, .display_fields = {"id", "abbrev"}}),
            Selector("regions", "区域", "region.some", {.empty_option = true}),
            Selector("provinces", "省份", "province.some"),
            Selector("cities", "城市", "city.some")};
}

services::ReportDef ShopPerfFamily(std::string api_name, std::string procedure, std::string module,
                                   const std::vector<services::RptFieldDef>& columns,
                                   const std::vector<services::FilterDecl>& filters) {
    // The strings arrive by value and are moved into the definition, whereas `columns` is read
    // twice and therefore stays a const reference.
    services::ReportDef d;
    d.list.api_name = std::move(api_name);
    d.list.procedure = std::move(procedure);
    d.list.columns = services::ColumnMap(columns);
    // Each column passed in is also a default item, so a report that wants one hidden at first has
    // to change default_items on the returned definition.
    d.list.default_items = services::ColumnIds(columns);
    d.list.filters = filters;
    d.module = std::move(module);
    d.trims = {{std::string(services::rule::kShowCost), services::CostColumnIds()}};
    // The totals do not follow the `columns` argument: a report passing a shorter list still asks
    // for the same 21 ids.
    d.sums = ShopPerfSumFields();
    d.dates = services::ReportDates::kRange6;
    d.arg_builders = {services::PriceFieldSqlArg, services::ExcludeRetailOrderIdArg};
    d.base_items = {services::DateRangeItem()};
    return d;
}

}  // namespace httpsrv::vantoq::httppost::retail

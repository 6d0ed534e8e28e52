/*
 * Describes the per-shop sales-target report and answers its list, filter and UI requests. One
 * definition holds the columns, filters, procedure, totals and UI settings, and the three handlers
 * pass that same object to the shared report functions, so a change to it reaches them together.
 * NumberColumn and DetailBackUi also serve the rpt_retail_ztxszd.list report, so a change to
 * either affects both reports.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_retail_zrxszz.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {

// The numeric key is written after ReportColumn returns, so a column made here carries it whatever
// `styled` is. With `styled` false, as for sales_amount, the column is still marked as a number,
// but ReportColumn's own numeric option stays off.
services::RptFieldDef NumberColumn(std::string_view id, std::string_view title, int width, bool styled) {
    auto c = services::ReportColumn(id, title, width, {.numeric = styled});
    c["numeric"] = true;
    return c;
}

services::ReportUi DetailBackUi() {
    services::ReportUi ui{.expanded = true, .audit_texts = false, .footer = services::ReportFooter::kNone};
    ui.keys["replaceWhenDetailBack"] = false;
    ui.keys["reloadWhenDetailBack"] = false;
    return ui;
}

// Built on the first call and kept until the program ends; C++ runs the initialiser once even when
// first requests arrive together. The totals add up only the target, the two sales amounts and the
// quantity, because rates and averages cannot be added across shops: 50 sold of a target of 100
// and 30 of 50 are 50% and 60%, yet together 80 of 150, about 53%.
const services::ReportDef& RptRetailZRXSZZDef() {
    static const services::ReportDef def = [] {
        using services::ReportColumn;
        const std::vector<services::RptFieldDef> columns = {
            ReportColumn("shop_code", "店铺编号", 150),
            ReportColumn("shop_name", "店铺名称", 150),
            NumberColumn("sales_target", "销售目标", 90, false),
            NumberColumn("sales_amount", "销售金额", 100, false),
            NumberColumn("sales_target_wcl", "达成率", 100, true),
            NumberColumn("tongqi_sales_amount", "同期销售", 100, false),
            NumberColumn("zengzhanglv", "增长率", 100, true),
            NumberColumn("zhekoulv", "折扣率", 100, true),
            NumberColumn("tongqi_zhekoulv", "同期折扣率", 100, true),
            NumberColumn("kaidanshu", "开单数", 100, false),
            NumberColumn("huiyuandanshu", "会员单数", 100, false),
            NumberColumn("kedanjia", "客单价", 100, false),
            NumberColumn("quantity", "销售数量", 90, false),
            NumberColumn("jiandanjia", "件单价", 100, false),
            NumberColumn("qty1zhanbi", "1件单占比", 100, false),
            NumberColumn("qty2zhanbi", "2件单占比", 100, false),
            NumberColumn("qty3zhanbi", "3件单占比", 100, false),
            NumberColumn("qty4zhanbi", "4件单占比", 100, false),
            NumberColumn("qty5zhanbi", "5件单占比", 100, false),
            NumberColumn("xinkezhanbi", "新客占比", 100, false),
            NumberColumn("laokezhanbi", "老客占比", 100, false)};
        services::ReportDef d;
        d.list.api_name = "rpt_retail_zrxszz.list";
        d.list.procedure = "p_rpt_retail_zrxszz_list";
        d.list.columns = services::ColumnMap(columns);
        // Written out by hand because shop_name comes before shop_code here, the reverse of
        // `columns`. A column added above must be added here too if it is to be a default one.
        d.list.default_items = {"shop_name",        "shop_code",           "sales_target",  "sales_amount",
                                "sales_target_wcl", "tongqi_sales_amount", "zengzhanglv",   "zhekoulv",
                                "tongqi_zhekoulv",  "kaidanshu",           "huiyuandanshu", "kedanjia",
                                "quantity",         "jiandanjia",          "qty1zhanbi",    "qty2zhanbi",
                                "qty3zhanbi",       "qty4zhanbi",          "qty5zhanbi",    "xinkezhanbi",
                                "laokezhanbi"};
        d.list.filters = services::RptRetailShopListFilters();
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange2;
        // Whatever the output columns and the row count.
        d.totals = {.kind = services::ReportTotalKind::kStatement,
                    .statement =
                        "select sum(sales_target) sales_target, sum(sales_amount) sales_amount, "
                        "sum(tongqi_sales_amount) tongqi_sales_amount, sum(quantity) quantity from {table}"};
        d.base_items = {services::DateRangeItem()};
        d.bad_extra_escape_refused = true;
        d.selectors = ShopSelectors();
        d.ui = DetailBackUi();
        return d;
    }();
    return def;
}

Reply RptRetailZRXSZZList(Request& r) {
    return ReportList(r, RptRetailZRXSZZDef());
}
Reply RptRetailZRXSZZFilterGet(Request& r) {
    return ReportFilter(r, RptRetailZRXSZZDef());
}
Reply RptRetailZRXSZZUIGet(Request& r) {
    return ReportUI(r, RptRetailZRXSZZDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

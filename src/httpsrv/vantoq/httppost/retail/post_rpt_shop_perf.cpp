/*
 * Serves the list, filter, UI and output requests of one report from a static definition that
 * starts as the shared family definition and is then adjusted. The adjustments come after the
 * family call because they extend or replace what it returned.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_shop_perf.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {

const services::ReportDef& RptShopPerfDef() {
    static const services::ReportDef def = [] {
        services::ReportDef d = ShopPerfFamily("rpt_shop_perf.list", "p_rpt_shop_perf_list", "rpt_shop_perf",
                                               ShopPerfColumns(120, 120), services::RptShopPerfListFilters());
        d.bare_columns = {"shop_code"};
        d.layout.settings_key = "rpt_shop_perf";
        d.arg_builders.push_back(services::JamengCostPriceArg);
        d.selectors = ShopSelectors();
        // Puts the brand selector in fourth place, behind the first three shop selectors.
        // ShopSelectors must return at least three entries, otherwise this position lies past the
        // end.
        d.selectors.insert(d.selectors.begin() + 3,
                           services::Selector("shop_brands", "店铺品牌", "brand.some"));
        return d;
    }();
    return def;
}

Reply RptShopPerfList(Request& r) {
    return ReportList(r, RptShopPerfDef());
}
Reply RptShopPerfFilterGet(Request& r) {
    return ReportFilter(r, RptShopPerfDef());
}
Reply RptShopPerfUIGet(Request& r) {
    return ReportUI(r, RptShopPerfDef());
}
Reply RptShopPerfOutput(Request& r) {
    return ReportOutput(r, RptShopPerfDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

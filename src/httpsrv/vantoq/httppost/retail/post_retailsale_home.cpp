/*
 * Serves the home page's filter form from one definition, built on first use and shared by later
 * requests; its selectors come from the trend form, so a change there shows here too.
 */
#include "httpsrv/vantoq/httppost/retail/post_retailsale_home.h"

#include "httpsrv/vantoq/httppost/retail/post_retailsale_trend.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::retail {

const services::ReportDef& RetailsaleHomeFilterDef() {
    static const services::ReportDef def = [] {
        services::ReportDef d;
        d.base_items = {services::DateRangeItem()};
        d.selectors = TrendSelectors();
        return d;
    }();
    return def;
}

Reply RetailsaleHomeFilterGet(Request& r) {
    return ReportFilterOpen(r, RetailsaleHomeFilterDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

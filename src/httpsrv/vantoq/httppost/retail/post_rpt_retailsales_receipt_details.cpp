/*
 * Describes one retail report as a single static definition and serves both the list and the
 * filter request from that object, so the two replies share the same procedure, filters and
 * selectors. The definition is built on first use and then stays constant; what varies per request
 * goes through the prepare hook.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_retailsales_receipt_details.h"

#include "httpsrv/vantoq/httppost/retail/retail_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

// Every row on the first page, whatever the request asks.
void OnePage(zucommon::model::RptQueryInput& in, services::ReportDef&) {
    // Overwrites the client's limit rather than capping it: a request for 20 rows also runs with
    // 100000.
    in.Limit = 100000;
}

}  // namespace

const services::ReportDef& RptRetailsalesReceiptDetailsDef() {
    static const services::ReportDef def = [] {
        services::ReportDef d;
        d.list.api_name = "rpt_retailsales_receipt_details.list";
        d.list.procedure = "p_rpt_retailsales_receipt_details_list";
        d.list.filters = services::RptRetailShopListFilters();
        d.rawoutfields = false;
        d.dates = services::ReportDates::kRange6;
        d.prepare = OnePage;
        d.layout.keys = false;
        d.totals.kind = services::ReportTotalKind::kNone;
        d.base_items = {services::DateRangeItem()};
        d.selectors = ShopSelectors();
        return d;
    }();
    return def;
}

Reply RptRetailsalesReceiptDetailsList(Request& r) {
    return ReportList(r, RptRetailsalesReceiptDetailsDef());
}
Reply RptRetailsalesReceiptDetailsFilterGet(Request& r) {
    return ReportFilter(r, RptRetailsalesReceiptDetailsDef());
}

}  // namespace httpsrv::vantoq::httppost::retail

#include "httpsrv/vantoq/httppost/pf/post_rpt_pfgoods_overview.h"

#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

// No column choice: every page has the procedure's own columns; the footer is the listed stock.
services::ReportDef Overview() {
    services::ReportDef d;
    d.list.api_name = "rpt_pfgoods_overview.list";
    d.list.procedure = "p_rpt_pfgoods_overview_list";
    // mnemonic_code is not sent: the procedure matches the mnemonic code by code and keywords.
    for (const char* key :
         {"keywords", "code", "name", "category_id", "brand_id", "sex_id", "item_id", "style_id", "year_id",
          "season_id", "series_id", "supplier_id", "barcode", "order_type"})
        d.list.filters.push_back({key});
    d.rawoutfields = false;
    d.dates = services::ReportDates::kSingle;
    d.totals = {.kind = services::ReportTotalKind::kStatement,
                .statement = "select sum(stock) stock from {table}",
                .rptcount = true,
                .with_rows_only = true};
    return d;
}

}  // namespace

Reply RptPfGoodsOverviewList(Request& r) {
    static const services::ReportDef overview = Overview();
    return ReportList(r, overview);
}

}  // namespace httpsrv::vantoq::httppost::pf

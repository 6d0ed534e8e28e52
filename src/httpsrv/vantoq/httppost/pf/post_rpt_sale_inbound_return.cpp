/*
 * Serves the report of customer return lines by filling in what sets it apart and leaving the
 * common columns, filters and form to SaleLineReport; its four handlers pass the same definition
 * to the shared report functions.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_inbound_return.h"

#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

const services::ReportDef& CustomerReturnLines() {
    // Built on the first call and kept for the life of the program, so all requests share one
    // constant definition; initialisation of a local static is thread-safe.
    static const services::ReportDef def = SaleLineReport({
        .id = "rpt_sale_inbound_return",
        .bill_title = "收退货单号",
        .date_label = "出货日期",
        .mode_title = "退货方式",
        .links = {services::ReportColumn("return_code", "客户退货单", 120)},
        .link_items = {services::FilterItem("return_code", "", "客户退货单号")},
        .detail = {"sale_inbound_return", "/client_sale_inbound_return_detail"},
        .filters = services::RptSaleInboundReturnListFilters(),
    });
    return def;
}

}  // namespace

Reply RptSaleInboundReturnList(Request& r) {
    return ReportList(r, CustomerReturnLines());
}
Reply RptSaleInboundReturnFilterGet(Request& r) {
    return ReportFilter(r, CustomerReturnLines());
}
Reply RptSaleInboundReturnUIGet(Request& r) {
    return ReportUI(r, CustomerReturnLines());
}
Reply RptSaleInboundReturnOutput(Request& r) {
    return ReportOutput(r, CustomerReturnLines());
}

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Answers the list, filter, UI and output requests of the sale outbound report from a single
 * definition, which SaleLineReport derives from the id, titles and links given here.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_outbound.h"

#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

const services::ReportDef& SaleOutboundLines() {
    // The two links need matching entries in link_items: the columns put dist_code and order_code
    // among the filters the report binds, and the items put them on the form. The order within
    // each list is the order they appear in.
    static const services::ReportDef def = SaleLineReport({
        .id = "rpt_sale_outbound",
        .bill_title = "出货单号",
        .date_label = "出货日期",
        .mode_title = "出货方式",
        .links = {services::ReportColumn("dist_code", "配货单号", 100),
                  services::ReportColumn("order_code", "订货单号", 100)},
        .link_items = {services::FilterItem("dist_code", "", "配货单号"),
                       services::FilterItem("order_code", "", "订货单号")},
        .detail = {"sale_outbound", "/client_sale_outbound_detail"},
        .filters = services::RptSaleOutboundListFilters(),
    });
    return def;
}

}  // namespace

Reply RptSaleOutboundList(Request& r) {
    return ReportList(r, SaleOutboundLines());
}
Reply RptSaleOutboundFilterGet(Request& r) {
    return ReportFilter(r, SaleOutboundLines());
}
Reply RptSaleOutboundUIGet(Request& r) {
    return ReportUI(r, SaleOutboundLines());
}
Reply RptSaleOutboundOutput(Request& r) {
    return ReportOutput(r, SaleOutboundLines());
}

}  // namespace httpsrv::vantoq::httppost::pf

/*
 * Serves the distribution lines report by filling in the shared sale line report with its own
 * titles, link columns, filter items and detail page. All four handlers pass the same definition
 * to the shared report code.
 */
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_distribute.h"

#include "httpsrv/vantoq/httppost/pf/sale_line_reports.h"
#include "httpsrv/vantoq/report_reply.h"
#include "services/list_filters.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

// Built on the first call and kept for the life of the process, with no configuration file in
// between. The filter form therefore comes from the same definition as the list, and a change here
// reaches the list, form, row UI and output chooser together.
const services::ReportDef& DistributionLines() {
    static const services::ReportDef def = SaleLineReport({
        .id = "rpt_sale_distribute",
        .bill_title = "配货单号",
        .date_label = "配货日期",
        .mode_title = "出货方式",
        .links = {services::CheckColumn("finished", "已完成", "完成状态"),
                  services::ReportColumn("outbound_code", "出货单号", 100),
                  services::ReportColumn("order_code", "订货单号", 100)},
        .link_items = {services::FilterItem("outbound_code", "", "出货单号"),
                       services::FilterItem("order_code", "", "订货单号"),
                       services::StateMenuItem("finished", "完成状态", "未完成", "已完成")},
        .detail = {"sale_distribute", "/client_sale_distribute_detail"},
        .filters = services::RptSaleDistributeListFilters(),
    });
    return def;
}

}  // namespace

Reply RptSaleDistributeList(Request& r) {
    return ReportList(r, DistributionLines());
}
Reply RptSaleDistributeFilterGet(Request& r) {
    return ReportFilter(r, DistributionLines());
}
Reply RptSaleDistributeUIGet(Request& r) {
    return ReportUI(r, DistributionLines());
}
Reply RptSaleDistributeOutput(Request& r) {
    return ReportOutput(r, DistributionLines());
}

}  // namespace httpsrv::vantoq::httppost::pf

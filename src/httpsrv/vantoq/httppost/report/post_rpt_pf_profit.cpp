/*
 * The five profit handlers share one path: a fixed key goes to PagedReport, and ReportList turns
 * its result and the request into the reply. No handler reads the request itself, so a new
 * grouping needs just another key and function.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_profit.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPfProfitByGoodsList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_profit_by_goods.list"));
}
Reply RptPfProfitByCustomerList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_profit_by_customer.list"));
}
Reply RptPfProfitBySupplierList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_profit_by_supplier.list"));
}
Reply RptPfProfitBySalesmanList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_profit_by_salesman.list"));
}
Reply RptPfProfitByBrandList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_profit_by_brand.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

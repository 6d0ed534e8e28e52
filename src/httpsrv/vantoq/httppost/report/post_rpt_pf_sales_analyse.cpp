/*
 * Seven wholesale sales handlers, five analyses and two details, each hand the request unchanged
 * to ReportList with the result of PagedReport for a fixed key. The key is the one thing that sets
 * a handler apart, so a key must stay in step with the definition it names. Nothing is shared
 * between the calls.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_sales_analyse.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPfSalesAnalyseByGoodsList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_analyse_by_goods.list"));
}
Reply RptPfSalesAnalyseByCustomerList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_analyse_by_customer.list"));
}
Reply RptPfSalesAnalyseBySupplierList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_analyse_by_supplier.list"));
}
Reply RptPfSalesAnalyseBySalesmanList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_analyse_by_salesman.list"));
}
Reply RptPfSalesAnalyseByBrandList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_analyse_by_brand.list"));
}
Reply RptPfSalesDetailByBrandList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_detail_by_brand.list"));
}
Reply RptPfSalesDetailByGoodsList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_sales_detail_by_goods.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

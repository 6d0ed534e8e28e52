/*
 * Each wholesale goods handler passes its own fixed key to PagedReport and returns what ReportList
 * makes of the request and that result, so the handlers differ in nothing but the key.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_goods.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptGoodsPfSalesRankList(Request& r) {
    return ReportList(r, PagedReport("rpt_goods_pf_sales_rank.list"));
}
Reply RptPfGoodsBestSellersList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_goods_best_sellers.list"));
}
Reply RptPfGoodsUnsalableList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_goods_unsalable.list"));
}
Reply RptPfGoodsPsiList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_goods_psi.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

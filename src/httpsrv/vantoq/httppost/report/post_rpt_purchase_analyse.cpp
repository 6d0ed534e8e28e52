/*
 * The purchase analyses and details are answered by ReportList, which gets the untouched request
 * and the PagedReport result for the handler's fixed key. The brand and goods details use keys of
 * their own, apart from those of the analyses.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_analyse.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPurchaseAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_analyse.list"));
}
Reply RptPurchaseBrandAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_brand_analyse.list"));
}
Reply RptPurchaseGoodsAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_goods_analyse.list"));
}
Reply RptPurchaseBrandDetailList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_brand_detail.list"));
}
Reply RptPurchaseGoodsDetailList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_goods_detail.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

/*
 * Both receipt handlers hand the request to ReportList together with what PagedReport returns for
 * their own fixed key, and keep no state.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_pf_receipt.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPfReceiptSumList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_receipt_sum.list"));
}
Reply RptPfReceiptDetailList(Request& r) {
    return ReportList(r, PagedReport("rpt_pf_receipt_detail.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

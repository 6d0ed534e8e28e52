/*
 * Serves the two balance summaries by passing ReportList the definition that PagedReport finds
 * under each fixed api name, which must exist.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_account_sum.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptPayableSumList(Request& r) {
    return ReportList(r, PagedReport("rpt_payable_sum.list"));
}
Reply RptReceivableSumList(Request& r) {
    return ReportList(r, PagedReport("rpt_receivable_sum.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

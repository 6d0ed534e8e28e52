/*
 * The one handler passes its fixed key through PagedReport to ReportList, which builds the reply.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_salesman_analyse.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptSalesmanAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_salesman_analyse.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

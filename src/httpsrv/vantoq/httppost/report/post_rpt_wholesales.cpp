#include "httpsrv/vantoq/httppost/report/post_rpt_wholesales.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptWholesalesAnalyseList(Request& r) {
    return ReportList(r, PagedReport("rpt_wholesales_analyse.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

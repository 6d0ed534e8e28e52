/*
 * Serves the sales ranking through ReportList, with the definition looked up by its fixed api
 * name.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_sales_rank.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptGoodsSalesRankList(Request& r) {
    return ReportList(r, PagedReport("rpt_goods_sales_rank.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

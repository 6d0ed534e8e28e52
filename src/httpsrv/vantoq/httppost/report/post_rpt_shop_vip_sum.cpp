/*
 * Answers the member summary by handing the request to the shared paged report runner under its
 * registered name.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_shop_vip_sum.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptShopVipSumList(Request& r) {
    return ReportList(r, PagedReport("rpt_shop_vip_sum.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

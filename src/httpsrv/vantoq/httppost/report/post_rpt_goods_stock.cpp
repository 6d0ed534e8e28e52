/*
 * Looks up the stock report's definition by api name and leaves the whole reply to ReportList.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_goods_stock.h"

#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {

Reply RptGoodsStockList(Request& r) {
    return ReportList(r, PagedReport("rpt_goods_stock.list"));
}

}  // namespace httpsrv::vantoq::httppost::report

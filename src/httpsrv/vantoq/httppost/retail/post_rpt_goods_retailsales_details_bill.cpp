/*
 * Answers with the retail bill lines behind one goods of a detail run by handing the shared
 * drilldown helper the columns, the joins and the cell query; the left join keeps lines without a
 * matching salesman, whose name is then null.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_bill.h"

#include "httpsrv/vantoq/httppost/retail/goods_drilldown.h"
#include "httpsrv/vantoq/httppost/retail/sql/rpt_goods_retailsales_details_bill_cells.h"

namespace httpsrv::vantoq::httppost::retail {

Reply RptGoodsRetailsalesDetailsBillGet(Request& r) {
    return DrilldownReply(
        r,
        "a.CheckID bill_code, convert(varchar(16), a.CheckTime, 120) bill_time, b.DiscountPrice price, "
        "g.UnitPrice unit_price, rtrim(a.Vip_Card) vip_code, bm.Name salesman_name",
        "from vn_Check a with (nolock) inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID "
        "left join BuisnessMan bm with (nolock) on b.BusiManID = bm.BuisnessManID",
        sql::kRptGoodsRetailsalesDetailsBillCells);
}

}  // namespace httpsrv::vantoq::httppost::retail

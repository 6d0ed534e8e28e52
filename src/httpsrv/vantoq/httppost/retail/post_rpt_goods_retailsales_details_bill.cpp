#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_bill.h"

#include "httpsrv/vantoq/httppost/retail/goods_drilldown.h"

namespace httpsrv::vantoq::httppost::retail {

Reply RptGoodsRetailsalesDetailsBillGet(Request& r) {
    return DrilldownReply(
        r,
        "a.CheckID bill_code, convert(varchar(16), a.CheckTime, 120) bill_time, b.DiscountPrice price, "
        "g.UnitPrice unit_price, rtrim(a.Vip_Card) vip_code, bm.Name salesman_name",
        "from vn_Check a with (nolock) inner join vn_CheckGoods b with (nolock) on a.CheckID = b.CheckID "
        "left join BuisnessMan bm with (nolock) on b.BusiManID = bm.BuisnessManID",
        "select bill_time, bill_code, vip_code, salesman_name, price, unit_price, "
        "case when isnull(unit_price, 0) = 0 then 0 else cast(price / unit_price as decimal(18, 2)) end "
        "discount, "
        "color, [size], size_index, sum(quantity) qty, sum(price * quantity) amount from {cells} "
        "group by bill_time, bill_code, vip_code, salesman_name, price, unit_price, color, [size], "
        "size_index "
        "order by bill_time, bill_code, color, size_index");
}

}  // namespace httpsrv::vantoq::httppost::retail

/*
 * Splits the quantities of one goods by sign for each colour and size through the shared drilldown
 * helper: lines of 3, 2 and -1 in one size give qty 5 and neg_qty -1, so returns stay negative.
 */
#include "httpsrv/vantoq/httppost/retail/post_rpt_goods_retailsales_details_colorsize.h"

#include "httpsrv/vantoq/httppost/retail/goods_drilldown.h"

namespace httpsrv::vantoq::httppost::retail {

Reply RptGoodsRetailsalesDetailsColorSizeGet(Request& r) {
    // Sales and returns apart; sizes without either drop out.
    return DrilldownReply(
        r, "b.CheckID", "from vn_CheckGoods b with (nolock)",
        "select color, [size], size_index, sum(case when quantity > 0 then quantity else 0 end) qty, "
        "sum(case when quantity < 0 then quantity else 0 end) neg_qty from {cells} "
        "where quantity <> 0 group by color, [size], size_index order by color, size_index");
}

}  // namespace httpsrv::vantoq::httppost::retail

/*
 * Maps each common endpoint's path to its handler, wrapped in Open or Gated. The table is a
 * function-local static, built on the first call and handed out by reference after that.
 */
#include "httpsrv/vantoq/httppost/common/routes.h"

#include "httpsrv/vantoq/httppost/common/post_common.h"
#include "httpsrv/vantoq/httppost/common/post_rpt_table.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::common {

const RouteList& Routes() {
    static const RouteList routes = {
        // Open: the handler checks the tag before the session.
        {"/rpt_table.dispose", Open<RptTableDispose>},
        {"/copy_bill.list", Gated<CopyBillList>},
        {"/required_fields.list", Gated<RequiredFieldsList>},
        {"/billattachment.updateimages", Gated<BillAttachmentUpdateImages>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::common

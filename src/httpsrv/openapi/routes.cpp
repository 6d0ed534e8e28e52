#include "httpsrv/openapi/routes.h"

#include "httpsrv/openapi/post_account_config.h"
#include "httpsrv/openapi/post_bill.h"
#include "httpsrv/openapi/ticket.h"

namespace httpsrv::openapi {

// Each route checks its ticket first (Ticket<F, keys>). The lookups and receivables routes
// (/customer.get, /supplier.get, /goods.some, /customer_receivable_sum.get,
// /customer_receivable_detail.list) are not served yet and answer 404.
const RouteList& Routes() {
    static const RouteList routes = {
        {"/account_config.get", Ticket<AccountConfigGet, kAccountConfigTicket>},
        {"/mpbilldetail.get", Ticket<MpBillDetailGet, kBillTicket>},
    };
    return routes;
}

}  // namespace httpsrv::openapi

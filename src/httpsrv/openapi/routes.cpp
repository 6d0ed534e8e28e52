/*
 * Maps each open-API path to its handler wrapped in the ticket check. The key set beside a handler
 * decides which ticket members must have text before that handler runs, so the two must be changed
 * together.
 */
#include "httpsrv/openapi/routes.h"

#include "httpsrv/openapi/post_account_config.h"
#include "httpsrv/openapi/post_bill.h"
#include "httpsrv/openapi/post_lookup.h"
#include "httpsrv/openapi/post_receivable.h"
#include "httpsrv/openapi/ticket.h"

namespace httpsrv::openapi {

// Each route checks its ticket first (Ticket<F, keys>).
const RouteList& Routes() {
    // Built on the first call; the returned reference stays valid afterwards.
    static const RouteList routes = {
        {"/account_config.get", Ticket<AccountConfigGet, kAccountConfigTicket>},
        {"/mpbilldetail.get", Ticket<MpBillDetailGet, kBillTicket>},
        {"/customer.get", Ticket<CustomerGet, kPartyTicket>},
        {"/supplier.get", Ticket<SupplierGet, kPartyTicket>},
        {"/goods.some", Ticket<GoodsSome, kGoodsSomeTicket>},
        {"/customer_receivable_sum.get", Ticket<CustomerReceivableSumGet, kReceivableSumTicket>},
        {"/customer_receivable_detail.list", Ticket<CustomerReceivableDetailList, kReceivableDetailTicket>},
    };
    return routes;
}

}  // namespace httpsrv::openapi

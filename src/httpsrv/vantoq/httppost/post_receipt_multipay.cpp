/*
 * Hands the request to the shared multipay code, with the customer as the paying party.
 */
#include "httpsrv/vantoq/httppost/post_receipt_multipay.h"

#include "httpsrv/vantoq/money_bill_reply.h"

namespace httpsrv::vantoq::httppost {

Reply ReceiptMultipayAdd(Request& r) {
    return MoneyMultipayAdd(r, MultipayParty::kCustomer);
}

}  // namespace httpsrv::vantoq::httppost

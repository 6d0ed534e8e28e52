/*
 * Hands a payment made in several ways to the shared multipay code, with the supplier as party.
 */
#include "httpsrv/vantoq/httppost/post_payment_multipay.h"

#include "httpsrv/vantoq/money_bill_reply.h"

namespace httpsrv::vantoq::httppost {

Reply PaymentMultipayAdd(Request& r) {
    return MoneyMultipayAdd(r, MultipayParty::kSupplier);
}

}  // namespace httpsrv::vantoq::httppost

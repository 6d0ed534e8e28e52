#pragma once

// A payment to a supplier in several ways at once: one posted payment per pay way, the
// rounded-off amount as a posted payable fee.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply PaymentMultipayAdd(Request& r);

}  // namespace httpsrv::vantoq::httppost

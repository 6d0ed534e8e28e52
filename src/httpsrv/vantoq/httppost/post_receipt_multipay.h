#pragma once

// A customer's payment in several ways at once: one posted receipt per pay way, the rounded-off
// amount and the express fee as posted receivable fees.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply ReceiptMultipayAdd(Request& r);

}  // namespace httpsrv::vantoq::httppost

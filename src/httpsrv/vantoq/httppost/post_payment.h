#pragma once

// Supplier payments (ERP Payments, letter L): list, get, add, set, del, print data and the print
// counter.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply PaymentList(Request& r);
Reply PaymentGet(Request& r);
Reply PaymentAdd(Request& r);
Reply PaymentSet(Request& r);
Reply PaymentDel(Request& r);
Reply PaymentPrintData(Request& r);
Reply PaymentPrint(Request& r);

}  // namespace httpsrv::vantoq::httppost

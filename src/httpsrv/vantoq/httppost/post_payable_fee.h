#pragma once

// Payable fee bills (ERP PayCharge, letter F): list, get, add, set, del and print data.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply PayableFeeList(Request& r);
Reply PayableFeeGet(Request& r);
Reply PayableFeeAdd(Request& r);
Reply PayableFeeSet(Request& r);
Reply PayableFeeDel(Request& r);
Reply PayableFeePrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

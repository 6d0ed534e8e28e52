#pragma once

// Receivable fee bills (ERP Charges, letter F) under /receivable_fee.* and
// /companyreceivable_fee.*: list, get, add, set, del and print data.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost {

Reply ReceivableFeeList(Request& r);
Reply ReceivableFeeGet(Request& r);
Reply ReceivableFeeAdd(Request& r);
Reply ReceivableFeeSet(Request& r);
Reply ReceivableFeeDel(Request& r);
Reply ReceivableFeePrintData(Request& r);

}  // namespace httpsrv::vantoq::httppost

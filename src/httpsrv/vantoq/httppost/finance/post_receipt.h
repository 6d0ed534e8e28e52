#pragma once

// Customer receipts (ERP Payment, letter M) under /receipt.* and /companyreceipt.*: list, get,
// add, set, del, print data and the print counter.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace httpsrv::vantoq::httppost::finance {

Reply ReceiptList(Request& r);
Reply ReceiptGet(Request& r);
Reply ReceiptAdd(Request& r);
Reply ReceiptSet(Request& r);
Reply ReceiptDel(Request& r);
Reply ReceiptPrintData(Request& r);
Reply ReceiptPrint(Request& r);

}  // namespace httpsrv::vantoq::httppost::finance

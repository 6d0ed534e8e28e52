#pragma once

// The second-generation receipt grid: rows of customer receipts (ERP Payment) with one amount
// column per pay way, its filter form, row UI, detail UI and output-column chooser.

#include "httpsrv/vantoq/reply.h"
#include "httpsrv/vantoq/request.h"

namespace services {
struct ReportDef;
}

namespace httpsrv::vantoq::httppost::finance {

Reply ReceiptV2List(Request& r);
Reply ReceiptFilterV2Get(Request& r);
Reply ReceiptUIV2Get(Request& r);
Reply ReceiptDetailUIV2Get(Request& r);
Reply ReceiptV2Output(Request& r);

/// The grid's report entry, which the receipt report starts from.
const services::ReportDef& ReceiptGridDef();

}  // namespace httpsrv::vantoq::httppost::finance

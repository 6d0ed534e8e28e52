#include "httpsrv/vantoq/httppost/finance/routes.h"

#include "httpsrv/vantoq/httppost/finance/post_receipt.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::finance {

const RouteList& Routes() {
    static const RouteList routes = {
        // customer receipts; the company family has no print counter
        {"/receipt.list", Gated<ReceiptList>},
        {"/companyreceipt.list", Gated<ReceiptList>},
        {"/receipt.get", Gated<ReceiptGet>},
        {"/companyreceipt.get", Gated<ReceiptGet>},
        {"/receipt.add", Gated<ReceiptAdd>},
        {"/companyreceipt.add", Gated<ReceiptAdd>},
        {"/receipt.set", Gated<ReceiptSet>},
        {"/companyreceipt.set", Gated<ReceiptSet>},
        {"/receipt.del", Gated<ReceiptDel>},
        {"/companyreceipt.del", Gated<ReceiptDel>},
        {"/receipt.print_data", Gated<ReceiptPrintData>},
        {"/companyreceipt.print_data", Gated<ReceiptPrintData>},
        {"/receipt.print", Gated<ReceiptPrint>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::finance

/*
 * Ties request paths to the finance handlers for receipts, receipt reports and bank accounts. Each
 * row names a handler as the template argument of Gated or Open, and that choice decides whether
 * the session is checked before the handler runs. Under Open a handler that needs a session must
 * see to it itself, as the summary list does. A new endpoint needs its handler's header included
 * above and a row for each path it answers.
 */
#include "httpsrv/vantoq/httppost/finance/routes.h"

#include "httpsrv/vantoq/httppost/finance/post_accounts.h"
#include "httpsrv/vantoq/httppost/finance/post_receipt.h"
#include "httpsrv/vantoq/httppost/finance/post_receipt_v2.h"
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt.h"
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt_day_sum.h"
#include "httpsrv/vantoq/httppost/finance/post_rpt_receipt_sum.h"
#include "httpsrv/vantoq/route.h"

namespace httpsrv::vantoq::httppost::finance {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Paths of the receipt and companyreceipt families share one handler per action, so a
// change to such a handler reaches both families. The print row has no company twin and must not
// be given one for symmetry's sake.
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
        // the receipt grid and reports; the detail UI is empty and needs no session
        {"/receipt_v2.list", Gated<ReceiptV2List>},
        {"/receipt_filter_v2.get", Gated<ReceiptFilterV2Get>},
        {"/receipt_ui_v2.get", Gated<ReceiptUIV2Get>},
        {"/receipt_detail_ui_v2.get", Open<ReceiptDetailUIV2Get>},
        {"/receipt_v2.output", Gated<ReceiptV2Output>},
        {"/rpt_receipt.list", Gated<RptReceiptList>},
        {"/rpt_receipt_filter.get", Gated<RptReceiptFilterGet>},
        {"/rpt_receipt_ui.get", Gated<RptReceiptUIGet>},
        {"/rpt_receipt.output", Gated<RptReceiptOutput>},
        {"/rpt_receipt_day_sum.list", Gated<RptReceiptDaySumList>},
        {"/rpt_receipt_day_sum_filter.get", Gated<RptReceiptDaySumFilterGet>},
        // The summary list checks `sum` before the session, then the session itself.
        {"/rpt_receipt_sum.tab.list.ui", Gated<RptReceiptSumTabListUI>},
        {"/rpt_receipt_sum.list", Open<RptReceiptSumList>},
        // bank accounts
        {"/accounts.list", Gated<AccountsList>},
        {"/accounts_filter.get", Gated<AccountsFilterGet>},
        {"/accounts_ui.get", Gated<AccountsUIGet>},
    };
    return routes;
}

}  // namespace httpsrv::vantoq::httppost::finance

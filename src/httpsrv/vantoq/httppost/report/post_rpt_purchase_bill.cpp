/*
 * Purchase receipts and returns are served in two ways. The list handlers go through ReportList
 * with a fixed report key, while the detail handlers call BillDetail with a BillTables value that
 * names the bill, goods and detail tables to read.
 */
#include "httpsrv/vantoq/httppost/report/post_rpt_purchase_bill.h"

#include "httpsrv/vantoq/httppost/report/bill_detail.h"
#include "httpsrv/vantoq/httppost/report/paged_reports.h"
#include "httpsrv/vantoq/report_reply.h"

namespace httpsrv::vantoq::httppost::report {
namespace {

// A detail opens only what its list shows: receipts of kind 1 there, every bill of the return table.
BillTables ReceiptBill() {
    // The values are positional, so their order must follow the fields of BillTables. The last one
    // is SQL text that brings its own leading "and".
    return {"dbo.PuReceipt",
            "PuReceiptID",
            "Receipt_Date",
            "UnitPrice",
            {"dbo.PuReceiptGoods", "dbo.PuReceiptDetail", "PuReceiptGoodsID", "PuReceiptID", ""},
            SupplierParty(),
            " and a.[Type] = 1"};
}

BillTables ReturnBill() {
    return {"dbo.PuReturn",
            "PuReturnID",
            "Receipt_Date",
            "UnitPrice",
            {"dbo.PuReturnGoods", "dbo.PuReturnDetail", "PuReturnGoodsID", "PuReturnID", ""},
            SupplierParty(),
            ""};
}

}  // namespace

Reply RptPurchaseInboundBillList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_inbound_bill.list"));
}
Reply RptPurchaseReturnBillList(Request& r) {
    return ReportList(r, PagedReport("rpt_purchase_return_bill.list"));
}
Reply RptPurchaseInboundBillDetailGet(Request& r) {
    return BillDetail(r, ReceiptBill());
}
Reply RptPurchaseReturnBillDetailGet(Request& r) {
    return BillDetail(r, ReturnBill());
}

}  // namespace httpsrv::vantoq::httppost::report

#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

// The installer objects of the customer return receipts: the list procedure, its money
// functions and the columns the return bill needs on the ERP and own tables.
namespace tools::initdb::app {

void RegisterCustomerReturnObjects(Registry& registry);

/// PuReceipt.Saleman varchar(100), then sale_inbound_return.pay_datas varchar(max), each when missing.
void CreateSaleInboundReturnPatch(Installer& installer);

/// Payment.PureceiptID varchar(20), Payment.SortingID varchar(20) and Payment.Saleman varchar(100),
/// each when missing: the receipt rows of return refunds and distribution bills link their bill.
void CreateReceiptPatch(Installer& installer);

}  // namespace tools::initdb::app

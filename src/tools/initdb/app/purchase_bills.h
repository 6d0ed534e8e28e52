#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

// The installer objects of the warehouse purchase receipts and returns: their list procedures, the
// money functions their reads show, and the columns their supplier payments need.
namespace tools::initdb::app {

void RegisterPurchaseBillObjects(Registry& registry);

/// Payments.PureceiptID, PureturnID, ShopTinID and DealereturnID varchar(20), each when missing:
/// the supplier payment a purchase bill's save writes names its bill.
void CreatePaymentPatch(Installer& installer);

}  // namespace tools::initdb::app

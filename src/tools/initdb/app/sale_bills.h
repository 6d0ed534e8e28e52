#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

namespace tools::initdb::app {

/// The sale outbound list procedure, its three money functions and the patch steps of the
/// outbound bill and of the receipt and fee rows that bills write.
void RegisterSaleOutboundObjects(Registry& registry);

/// Delivery.Saleman, then sale_outbound.pay_datas, each when missing.
void CreateSaleOutboundPatch(Installer& installer);

/// Charges.DeliveryID, Charges.SortingID, Charges.PuReceiptID, Charges.Saleman, each when missing:
/// the bill columns of the fee rows that bills write.
void CreateReceivableFeePatch(Installer& installer);

}  // namespace tools::initdb::app

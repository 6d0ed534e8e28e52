#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

namespace tools::initdb::app {

/// The list procedures of the return notices and of the combined wholesale lists, and the two
/// patches that give Renotice its order and salesman columns.
void RegisterWholesaleListObjects(Registry& registry);

/// CreateRenoticePatch: Renotice.OrderID, the sales order a notice was made from.
void CreateRenoticePatch(Installer& installer);
/// CreateCustomerReturnNoticePatch: Renotice.Saleman, the notice's salesman.
void CreateCustomerReturnNoticePatch(Installer& installer);

}  // namespace tools::initdb::app

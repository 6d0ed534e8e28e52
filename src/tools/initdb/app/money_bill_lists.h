#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the money bills: the list procedures of receipts, supplier payments
// and receivable and payable fees, and the account statements.
namespace tools::initdb::app {

void RegisterMoneyBillObjects(Registry& registry);

}  // namespace tools::initdb::app

#pragma once

namespace tools::initdb {
class Registry;
}

namespace tools::initdb::app {

/// The paged report procedures of the purchase analyses and details and of the payable and
/// receivable summaries, with the blocks they share.
void RegisterPurchaseReportObjects(Registry& registry);

}  // namespace tools::initdb::app

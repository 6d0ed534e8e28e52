#pragma once

namespace tools::initdb {
class Registry;
}

namespace tools::initdb::app {

/// The paged report procedures of the shop and stock reports and the blocks they share.
void RegisterShopStockReportObjects(Registry& registry);

}  // namespace tools::initdb::app

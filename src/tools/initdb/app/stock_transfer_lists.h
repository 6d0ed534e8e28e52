#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the warehouse transfer and stocktaking bills: their list procedures.
namespace tools::initdb::app {

void RegisterStockTransferObjects(Registry& registry);

}  // namespace tools::initdb::app

#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the shop goods bills: their list procedures.
namespace tools::initdb::app {

void RegisterShopBillObjects(Registry& registry);

}  // namespace tools::initdb::app

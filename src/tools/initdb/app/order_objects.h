#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the sales orders.
namespace tools::initdb::app {

void RegisterOrderObjects(Registry& registry);

}  // namespace tools::initdb::app

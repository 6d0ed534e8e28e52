#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the goods overviews: the buyer lists and the wholesale sums of one goods.
namespace tools::initdb::app {

void RegisterGoodsOverviewObjects(Registry& registry);

}  // namespace tools::initdb::app

#pragma once

namespace tools::initdb {
class Registry;
}

// The installer objects of the goods archive: the goods list and the picture gallery procedures.
namespace tools::initdb::app {

void RegisterGoodsListObjects(Registry& registry);

}  // namespace tools::initdb::app

#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the un-audit workflow: the list procedures of the applications and of
// the bill kinds an application may name.
namespace tools::initdb::app {

void RegisterUnauditObjects(Registry& registry);

}  // namespace tools::initdb::app

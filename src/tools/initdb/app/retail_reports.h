#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the retail reports.
namespace tools::initdb::app {

void RegisterRetailReportObjects(Registry& registry);

}  // namespace tools::initdb::app

#pragma once

namespace tools::initdb {
class Registry;
}

namespace tools::initdb::app {

/// The list procedures of the wholesale grid reports and the blocks they share.
void RegisterWholesaleGridReportObjects(Registry& registry);

}  // namespace tools::initdb::app

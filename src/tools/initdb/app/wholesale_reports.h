#pragma once

namespace tools::initdb {
class Registry;
}

namespace tools::initdb::app {

/// The paged report procedures of the wholesale analyses and the blocks they share.
void RegisterWholesaleReportObjects(Registry& registry);

}  // namespace tools::initdb::app

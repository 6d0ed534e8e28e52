#pragma once

namespace tools::initdb {
class Registry;
}  // namespace tools::initdb

// The installer objects of the receipt grid and reports and of the bank account list.
namespace tools::initdb::app {

void RegisterReceiptReportObjects(Registry& registry);

}  // namespace tools::initdb::app

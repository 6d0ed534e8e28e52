#pragma once

#include <memory>
#include <vector>

namespace common::dbutil {
class IDBModel;
}

namespace tools::initdb {

using TableList = std::vector<std::unique_ptr<common::dbutil::IDBModel>>;

/// The records of the base tables, in creation order (15 entries; static_file twice).
const TableList& BaseTables();

/// The records of the application tables, in creation order (31 entries; shop twice).
const TableList& AppTables();

}  // namespace tools::initdb

#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

namespace tools::initdb::app {

/// The distribution bill list, its money functions and its patch step.
void RegisterSaleDistributeObjects(Registry& registry);

/// Sorting.Saleman on the ERP table, then sale_distribute.pay_datas on the own table, each when
/// missing.
void CreateSaleDistributePatch(Installer& installer);

}  // namespace tools::initdb::app

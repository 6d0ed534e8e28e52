#pragma once

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

namespace tools::initdb::app {

/// CreatePfSalesmanPatch: creates the ERP's wholesale salesman dictionary dbo.DictSaleMan when the
/// database lacks dbo.DictSaleman. Throws the database's error.
void CreatePfSalesmanPatch(Installer& installer);

/// The list procedures of warehouses and the patch step of the wholesale salesmen.
void RegisterCustomerObjects(Registry& registry);

}  // namespace tools::initdb::app

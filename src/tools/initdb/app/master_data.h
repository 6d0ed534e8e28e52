#pragma once

#include <span>
#include <string_view>

namespace tools::initdb {
class Registry;
struct Installer;
}  // namespace tools::initdb

// The installer objects of the master-data areas that the shared views and the sign-on
// already need: the user and supplier views, and the patches of the ERP's goods, customer,
// supplier and operator tables.
namespace tools::initdb::app {

void RegisterMasterDataObjects(Registry& registry);

/// An ERP column that a patch adds when it is missing.
struct ErpColumnPatch {
    std::string_view table, column, type;
};

/// Every ERP column the goods and customer patches may add, in the order they add them.
std::span<const ErpColumnPatch> MasterDataErpColumns();

/// Goods.SafeCategory and Goods.DpPart, each when missing.
void CreateGoodsPatch(Installer& installer);
/// Customer.District; on generations other than 635 and 820 also Input_Date, Modi_Operator
/// and Modi_OperatorTime; then the delete trigger that removes the customers' own rows.
void CreateCustomerPatch(Installer& installer);
/// The delete trigger on the ERP suppliers that removes their own rows.
void CreateSupplyPatch(Installer& installer);
/// [Right].FindBillDays, the later ztuser columns, and the end of an old ztuser trigger.
void CreateUserPatch(Installer& installer);

}  // namespace tools::initdb::app

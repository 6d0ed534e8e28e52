/*
 * Lists the table records of the installer in creation order, one list for the base tables and one
 * for the application tables. Each list is built on first use and then shared read-only.
 */
#include "tools/initdb/tables.h"

#include "dbmodel/app_tree.h"
#include "dbmodel/custom/bills.h"
#include "dbmodel/custom/goods.h"
#include "dbmodel/custom/partners.h"
#include "dbmodel/custom/places.h"
#include "dbmodel/service_tables.h"
#include "dbmodel/settings.h"
#include "dbmodel/users.h"

namespace tools::initdb {

namespace {

// The fold runs from left to right, so the order of the template arguments is the creation order.
// An initializer list would not do, since unique_ptr cannot be copied.
template <class... Records>
TableList Make() {
    TableList tables;
    (tables.push_back(std::make_unique<Records>()), ...);
    return tables;
}

}  // namespace

// Append or move records with care: the position in the argument list decides when a table is
// created.
const TableList& BaseTables() {
    using namespace dbmodel;
    // static_file is asked for a second time; it exists by then and nothing happens.
    static const TableList tables =
        Make<DeletedData, StaticFile, RptTable, ZtUser, ZtUserAuth, AppTree, HomeApp, AppTreeSuit,
             AppPermRule, PermRule, PermRole, PermRoleDetail, ZtUserRole, StaticFile, OperationLog>();
    return tables;
}

// The spelled-out dbmodel::custom names select those records whatever the other using directive
// brings in.
const TableList& AppTables() {
    using namespace dbmodel;
    using namespace dbmodel::custom;
    // shop is asked for a second time; it exists by then and nothing happens.
    static const TableList tables =
        Make<OptionSettingGroup, OptionSetting, PrintSetting, CustomerBaseCategory, CustomerBaseTag, Shop,
             dbmodel::custom::Customer, CustomerTag, dbmodel::custom::Goods, GoodsSize, GoodsColorImage,
             GoodsSupplier, Shop, ShopUser, Supplier, dbmodel::custom::Warehouse, Brand, SaleOutbound,
             SaleDistribute, SaleInboundReturn, PurchaseInbound, PurchaseOutboundReturn, ShopPurchaseInbound,
             ShopPurchaseOutboundReturn, Salesman, UnauditBillType, OutputField, GlobalOutputField,
             UserOutputField, CategorySetting, CustomDppriceSetting>();
    return tables;
}

}  // namespace tools::initdb

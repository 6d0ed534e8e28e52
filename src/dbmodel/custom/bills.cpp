/*
 * Describes the extension tables of seven bill kinds with two column lists, one for sales and one
 * for purchases. The bill structs add no members of their own, so member pointers of the shared
 * base serve them all, and only the table name differs. A column added to a helper therefore
 * reaches every table built from it.
 */
#include "dbmodel/custom/bills.h"

namespace dbmodel::custom {

using common::dbutil::Col;

namespace {

RecordSchema SaleBillSchema(const char* table) {
    using R = SaleBillExt;
    // Returned by value, with the static left to the callers. A static in here would be built once
    // with the first caller's name, and sale_distribute could then be served as "sale_outbound".
    // pay_datas is varchar(max) because varchar(n) ends at 8000 bytes; SQL Server takes no such
    // column as an index key.
    return RecordSchema{table,
                        {
                            Col<&R::id>("id").Type("varchar(100)").Key(),
                            Col<&R::salesman_id>("salesman_id").Index(),
                            Col<&R::balance_account_id>("balance_account_id"),
                            Col<&R::balance_account_name>("balance_account_name"),
                            Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()").Index(),
                            Col<&R::pay_datas>("pay_datas").Type("varchar(max)"),
                        }};
}

RecordSchema PurchaseBillSchema(const char* table) {
    using R = PurchaseBillExt;
    return RecordSchema{table,
                        {
                            Col<&R::id>("id").Type("varchar(100)").Key(),
                            Col<&R::balance_account_id>("balance_account_id"),
                            Col<&R::balance_account_name>("balance_account_name"),
                            Col<&R::created_at>("created_at").NotNull().DefaultExpr("getdate()").Index(),
                        }};
}

}  // namespace

const RecordSchema& SaleOutbound::Schema() const {
    static const RecordSchema s = SaleBillSchema("sale_outbound");
    return s;
}
const RecordSchema& SaleDistribute::Schema() const {
    static const RecordSchema s = SaleBillSchema("sale_distribute");
    return s;
}
const RecordSchema& SaleInboundReturn::Schema() const {
    static const RecordSchema s = SaleBillSchema("sale_inbound_return");
    return s;
}
const RecordSchema& PurchaseInbound::Schema() const {
    static const RecordSchema s = PurchaseBillSchema("purchase_inbound");
    return s;
}
const RecordSchema& PurchaseOutboundReturn::Schema() const {
    static const RecordSchema s = PurchaseBillSchema("purchase_outbound_return");
    return s;
}
// The key holds per table, so one bill number may stand in both purchase_inbound and
// shop_purchase_inbound.
const RecordSchema& ShopPurchaseInbound::Schema() const {
    static const RecordSchema s = PurchaseBillSchema("shop_purchase_inbound");
    return s;
}
const RecordSchema& ShopPurchaseOutboundReturn::Schema() const {
    static const RecordSchema s = PurchaseBillSchema("shop_purchase_outbound_return");
    return s;
}

}  // namespace dbmodel::custom

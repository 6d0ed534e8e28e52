#include "services/bill_names.h"

#include <algorithm>
#include <map>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

struct NamedTable {
    std::string_view scope;
    std::string_view exists;  // one row when the code names a record; fixed text
    std::string_view title;
};

const NamedTable& TableOf(NamedKind kind) {
    static const NamedTable customer{"dbo.Customer.Customer_ID",
                                     "select 1 n from Customer where Customer_ID = ?", "客户"};
    static const NamedTable supplier{"dbo.Supply.Supply_No", "select 1 n from Supply where Supply_No = ?",
                                     "供应商"};
    static const NamedTable warehouse{"dbo.Warehouse.Warehouse_No",
                                      "select 1 n from Warehouse where Warehouse_No = ?", "仓库"};
    static const NamedTable shop{"dbo.Customer.Customer_ID", "select 1 n from Customer where Customer_ID = ?",
                                 "店铺"};
    static const NamedTable brand{"DictBrand", "select 1 n from DictBrand where Brand = ?", "品牌"};
    switch (kind) {
        case NamedKind::kCustomer:
            return customer;
        case NamedKind::kSupplier:
            return supplier;
        case NamedKind::kWarehouse:
            return warehouse;
        case NamedKind::kShop:
            return shop;
        case NamedKind::kBrand:
            break;
    }
    return brand;
}

bool Blank(std::string_view code) {
    return code.find_first_not_of(' ') == std::string_view::npos;
}

// Customers and shops are rows of one table: a code is in use wherever either names it.
NamedKind RowKind(NamedKind kind) {
    return kind == NamedKind::kShop ? NamedKind::kCustomer : kind;
}

using K = NamedKind;
constexpr NamingColumn kNamingColumns[] = {
    // Customers and shops.
    {K::kCustomer, "Delivery", "Customer_ID"},
    {K::kCustomer, "Sorting", "Customer_ID"},
    {K::kCustomer, "PuReceipt", "Customer_ID"},
    {K::kCustomer, "Renotice", "Customer_ID"},
    {K::kCustomer, "Orders", "Customer_ID"},
    {K::kCustomer, "PdStock", "Customer_ID"},
    {K::kCustomer, "Balance", "Customer_ID"},
    {K::kCustomer, "ShopTin", "Customer_ID"},
    {K::kCustomer, "ShopTin", "TinShop"},
    {K::kCustomer, "ShopTin", "ToutShop"},
    {K::kCustomer, "ShopTout", "ToutShop"},
    {K::kCustomer, "ShopTout", "TinShop"},
    {K::kCustomer, "ShopApplyout", "ToutShop"},
    {K::kCustomer, "ShopApplyout", "TinShop"},
    {K::kCustomer, "DealeReturn", "Customer_ID"},
    {K::kCustomer, "Check", "Customer_ID"},
    {K::kCustomer, "CheckL", "Customer_ID"},
    {K::kCustomer, "ChargesEx", "Customer_ID"},
    {K::kCustomer, "Charges", "Customer_ID"},
    {K::kCustomer, "Payment", "Customer_ID"},
    {K::kCustomer, "Payments", "Customer_ID"},
    {K::kCustomer, "CStock", "Customer_ID"},
    // Suppliers.
    {K::kSupplier, "Purchase", "Supply_No"},
    {K::kSupplier, "PuReceipt", "Supply_No"},
    {K::kSupplier, "PuReturn", "Supply_No"},
    {K::kSupplier, "ShopTin", "Supply_No"},
    {K::kSupplier, "DealeReturn", "Supply_No"},
    {K::kSupplier, "Payments", "Supply_No"},
    {K::kSupplier, "PayCharge", "Supply_No"},
    // Warehouses.
    {K::kWarehouse, "Delivery", "Warehouse_No"},
    {K::kWarehouse, "Delivery", "ToWarehouse_No"},
    {K::kWarehouse, "Sorting", "Warehouse_No"},
    {K::kWarehouse, "PuReceipt", "Warehouse_No"},
    {K::kWarehouse, "PuReceipt", "FmWarehouse_No"},
    {K::kWarehouse, "Renotice", "Warehouse_No"},
    {K::kWarehouse, "PuReturn", "Warehouse_No"},
    {K::kWarehouse, "Applyout", "ToutWarehouse_No"},
    {K::kWarehouse, "Applyout", "TinWarehouse_No"},
    {K::kWarehouse, "PdStock", "Warehouse_No"},
    {K::kWarehouse, "Balance", "Warehouse_No"},
    {K::kWarehouse, "ShopTin", "FmWarehouse_No"},
    {K::kWarehouse, "DealeReturn", "Warehouse_No"},
    {K::kWarehouse, "Stock", "Warehouse_No"},
};

// "select case when exists (...) or ... then 1 else 0 end used" over the kind's columns; fixed
// names of the table above, one bound code for each.
std::string NamedBySql(NamedKind kind) {
    std::string tests;
    for (const NamingColumn& c : kNamingColumns) {
        if (c.kind != kind) continue;
        tests += std::string(tests.empty() ? "" : " or ") + "exists (select 1 from dbo.[" + std::string(c.table) +
                 "] where " + std::string(c.column) + " = ?)";
    }
    return tests.empty() ? std::string() : "select case when " + tests + " then 1 else 0 end used";
}

}  // namespace

std::string_view NamedScope(NamedKind kind) {
    return TableOf(kind).scope;
}

std::string NamedNotFoundText(NamedKind kind, std::string_view code) {
    return std::string(TableOf(kind).title) + "[" + std::string(code) + "]不存在";
}

bool NamedRecordExists(common::dbutil::Session& db, const NamedRecord& record) {
    return db.QueryScalar(std::string(TableOf(record.kind).exists), record.code).has_value();
}

void HoldNamedRecords(common::dbutil::Session& tx, const std::vector<NamedRecord>& records) {
    // One call per scope, so that the keys of a scope are taken in the lock's one order; the
    // scopes in the order of their names, as every writer takes them.
    std::map<std::string_view, std::vector<std::string>> by_scope;
    for (const NamedRecord& r : records)
        if (!Blank(r.code)) by_scope[NamedScope(r.kind)].push_back(r.code);
    for (auto& [scope, codes] : by_scope)
        common::dbutil::HoldSharedKeyLock(tx, scope, std::move(codes));
    for (const NamedRecord& r : records) {
        if (Blank(r.code) || !r.must_exist) continue;
        if (!NamedRecordExists(tx, r)) throw zucommon::util::Error(NamedNotFoundText(r.kind, r.code));
    }
}

std::span<const NamingColumn> NamingColumns() {
    return kNamingColumns;
}

bool NamedByBills(common::dbutil::Session& db, NamedKind kind, std::string_view code) {
    static const std::map<NamedKind, std::string> statements = [] {
        std::map<NamedKind, std::string> out;
        for (const NamedKind k : {K::kCustomer, K::kSupplier, K::kWarehouse})
            out.emplace(k, NamedBySql(k));
        return out;
    }();
    const auto found = statements.find(RowKind(kind));
    if (found == statements.end() || found->second.empty()) return false;
    const auto marks = std::count(found->second.begin(), found->second.end(), '?');
    std::vector<common::dbutil::Value> args(static_cast<size_t>(marks), common::dbutil::Value(std::string(code)));
    return db.QueryScalar(found->second, std::move(args)).value_or("0") == "1";
}

}  // namespace services

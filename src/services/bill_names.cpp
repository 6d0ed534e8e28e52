#include "services/bill_names.h"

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
        if (Blank(r.code)) continue;
        if (!NamedRecordExists(tx, r)) throw zucommon::util::Error(NamedNotFoundText(r.kind, r.code));
    }
}

}  // namespace services

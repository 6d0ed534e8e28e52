#include "services/bill_names.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "services/bill_kind.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

struct NamedTable {
    std::string_view scope;
    std::string_view exists;  // the record's own code (one row) when the code names one; fixed text
    std::string_view title;
};

const NamedTable& TableOf(NamedKind kind) {
    static const NamedTable customer{"dbo.Customer.Customer_ID",
                                     "select rtrim(Customer_ID) text1 from Customer where Customer_ID = ?", "客户"};
    static const NamedTable supplier{"dbo.Supply.Supply_No", "select rtrim(Supply_No) text1 from Supply where Supply_No = ?",
                                     "供应商"};
    static const NamedTable warehouse{"dbo.Warehouse.Warehouse_No",
                                      "select rtrim(Warehouse_No) text1 from Warehouse where Warehouse_No = ?", "仓库"};
    static const NamedTable shop{"dbo.Customer.Customer_ID", "select rtrim(Customer_ID) text1 from Customer where Customer_ID = ?",
                                 "店铺"};
    static const NamedTable brand{"DictBrand", "select rtrim(Brand) text1 from DictBrand where Brand = ?", "品牌"};
    static const NamedTable company{"dbo.Company.Company_ID", "select rtrim(Company_ID) text1 from Company where Company_ID = ?",
                                    "公司"};
    static const NamedTable goods{kGoodsStructureScope, "select rtrim(Goods_No) text1 from Goods where Goods_No = ?", "货品"};
    static const NamedTable color{kGoodsStructureScope, "select rtrim(ColorID) text1 from DictColor where ColorID = ?", "颜色"};
    static const NamedTable size_group{kGoodsStructureScope,
                                       "select top 1 rtrim(Size_Class) text1 from DictSize where Size_Class = ?", "尺码组"};
    static const NamedTable salesman{"BuisnessMan", "select rtrim(BuisnessManID) text1 from BuisnessMan where BuisnessManID = ?",
                                     "业务员"};
    static const NamedTable pay_way{"DictPayway", "select rtrim(Payway) text1 from DictPayway where Payway = ?", "付款方式"};
    switch (kind) {
        case NamedKind::kCustomer:
            return customer;
        case NamedKind::kSupplier:
            return supplier;
        case NamedKind::kWarehouse:
            return warehouse;
        case NamedKind::kShop:
            return shop;
        case NamedKind::kCompany:
            return company;
        case NamedKind::kGoods:
            return goods;
        case NamedKind::kColor:
            return color;
        case NamedKind::kSizeGroup:
            return size_group;
        case NamedKind::kSalesman:
            return salesman;
        case NamedKind::kPayWay:
            return pay_way;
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
constexpr NamingColumn kHeaderColumns[] = {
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
    // The stock ledgers that audits post.
    {K::kGoods, "Stock", "Goods_No"},
    {K::kGoods, "CStock", "Goods_No"},
    {K::kColor, "StockDetail", "ColorID"},
    {K::kColor, "CStockDetail", "ColorID"},
    // The shop transfer notices the order operations make (no bill kind of the server).
    {K::kGoods, "ShopApplyoutGoods", "Goods_No"},
    {K::kColor, "ShopApplyoutDetail", "ColorID"},
    // The goods themselves and the places.
    {K::kColor, "GoodsColor", "ColorID"},
    {K::kSizeGroup, "Goods", "Size_class"},
    {K::kBrand, "Goods", "Brand"},
    // A warehouse names its company, and nothing checks that the company exists (the warehouse
    // list left-joins it, so a warehouse of an unknown company loses nothing): held, not required.
    // A company's delete still counts its warehouses.
    {K::kCompany, "Warehouse", "Company_ID", false,
     "nothing checks that a warehouse's company exists: its writes hold the company, never require it"},
    // Salesmen and pay ways.
    {K::kSalesman, "Check", "BuisnessManID"},
    {K::kSalesman, "CheckL", "BuisnessManID"},
    {K::kSalesman, "ShopTin", "BuisnessManID"},
    {K::kSalesman, "ShopTout", "BuisnessManID"},
    {K::kPayWay, "CheckPay", "PaymentID"},
    // Written beside the bills by their audits and saves: counted through the bills.
    {K::kCustomer, "Accounting", "RegistrationID", true},
    {K::kSupplier, "Accounting", "RegistrationID", true},
    {K::kGoods, "AccountingList", "Goods_No", true},
};

constexpr NamingColumn kOwnedColumns[] = {
    {K::kGoods, "GoodsColor", "Goods_No"},       {K::kGoods, "GoodsLong", "Goods_No"},
    {K::kGoods, "Plan", "Goods_No"},             {K::kGoods, "goods", "id"},
    {K::kGoods, "goods_color_image", "goods_id"}, {K::kGoods, "goods_size", "goods_id"},
    {K::kGoods, "goods_supplier", "goods_id"},   {K::kWarehouse, "warehouse", "id"},
    {K::kSupplier, "supplier", "id"},            {K::kCustomer, "customer", "id"},
    {K::kCustomer, "shop", "id"},
    // A shop's memberships and a customer's tags, moved by its rename and removed by its delete.
    {K::kCustomer, "shop_user", "shop_id"},      {K::kCustomer, "customer_tag", "customer_id"},
    // The goods' pictures by colour, written and removed beside its GoodsColor rows.
    {K::kColor, "goods_color_image", "color_id"},
};

// Named as texts the server leaves unchecked both ways: nothing looks the record up when
// they are written, and its rename and delete leave them as they are.
constexpr std::string_view kUserDefaultsLeft =
    "a user's bill-entry defaults are stored as sent texts; the record's delete counts only bills";
constexpr std::string_view kGoodsSuppliersLeft =
    "a goods names its suppliers as sent (the goods record reads an unknown supplier's name as null); a "
    "supplier's delete counts only the bills that name it";
constexpr NamingColumn kLeftColumns[] = {
    {K::kCustomer, "CustomerAddress", "customer_id", false,
     "an address is added without its customer being looked up; the address list shows only the addresses of "
     "customers that exist, and a customer's delete leaves its addresses"},
    {K::kCustomer, "customer", "shop_id", false,
     "a customer's shop is stored as sent; a shop's delete counts only the bills that name it"},
    {K::kCustomer, "BuisnessMan", "CustomerID", false,
     "a shop assistant's add and set do not check that its shop exists; one whose shop is gone shows no shop name"},
    {K::kCustomer, "ztuser", "default_customer_id", false, kUserDefaultsLeft},
    {K::kWarehouse, "ztuser", "default_warehouse_id", false, kUserDefaultsLeft},
    {K::kSupplier, "ztuser", "default_supplier_id", false, kUserDefaultsLeft},
    {K::kGoods, "GoodsPicture", "Goods_No", false,
     "a goods picture is added without its goods being looked up, and a goods' delete leaves its barcodes and "
     "pictures"},
    {K::kGoods, "Barcode", "Goods_No", false, "a goods' delete leaves its barcodes and pictures"},
    {K::kSupplier, "Goods", "Supply_No", false, kGoodsSuppliersLeft},
    {K::kSupplier, "goods_supplier", "supplier_id", false, kGoodsSuppliersLeft},
    {K::kCustomer, "PosDayBalance", "Customer_ID", false,
     "a shop's day-end closing is recorded without the shop being looked up, and nothing else reads the "
     "closed days: a shop's delete leaves them"},
};

constexpr UncheckedKind kUncheckedKinds[] = {
    {K::kBrand,
     "a brand's delete leaves the goods their brand text and a rename carries the new text to them; "
     "both are held beside a goods save"},
    {K::kSalesman, "a salesman's delete removes the row only: bills keep the salesman they were made with"},
    {K::kPayWay, "a pay way is a name dictionary: its delete removes the name, payments keep the text"},
};

// The header columns above, then each goods and size table of every bill kind (its lines and its
// staging tables): the goods of the line and the colour of each size row, and the salesman of
// the lines that carry one.
std::vector<NamingColumn> BuildNamingColumns() {
    std::vector<NamingColumn> out(std::begin(kHeaderColumns), std::end(kHeaderColumns));
    const auto add = [&](NamedKind kind, std::string_view table, std::string_view column, bool mirror = false) {
        for (const NamingColumn& c : out)
            if (c.kind == kind && c.table == table && c.column == column) return;
        out.push_back({kind, table, column, mirror});
    };
    for (const BillKind& kind : BillKinds()) {
        for (const LineTables* lines : {&kind.lines, &kind.staging}) {
            if (lines->empty()) continue;
            const bool mirror = lines == &kind.staging;
            add(K::kGoods, lines->goods_table, "Goods_No", mirror);
            add(K::kColor, lines->detail_table, "ColorID", mirror);
            if (!kind.salesman_column.empty() && lines == &kind.lines)
                add(K::kSalesman, lines->goods_table, kind.salesman_column);
        }
    }
    return out;
}

const std::vector<NamingColumn>& AllNamingColumns() {
    static const std::vector<NamingColumn> columns = BuildNamingColumns();
    return columns;
}

// "select case when exists (...) or ... then 1 else 0 end used" over the kind's columns; fixed
// names of the table above, one bound code for each.
std::string NamedBySql(NamedKind kind) {
    std::string tests;
    for (const NamingColumn& c : AllNamingColumns()) {
        if (c.kind != kind || c.mirror) continue;
        tests += std::string(tests.empty() ? "" : " or ") + "exists (select 1 from dbo.[" + std::string(c.table) +
                 "] where " + std::string(c.column) + " = ?)";
    }
    return tests.empty() ? std::string() : "select case when " + tests + " then 1 else 0 end used";
}

}  // namespace

bool IsGoodsDimension(NamedKind kind) {
    return kind == K::kGoods || kind == K::kColor || kind == K::kSizeGroup;
}

std::string_view NamedScope(NamedKind kind) {
    return TableOf(kind).scope;
}

std::string NamedHoldKey(NamedKind kind, std::string_view code) {
    return IsGoodsDimension(kind) ? std::string(kGoodsStructureKey) : std::string(code);
}

std::string NamedNotFoundText(NamedKind kind, std::string_view code) {
    return std::string(TableOf(kind).title) + "[" + zucommon::util::ShownValue(code) + "]不存在";
}

bool NamedRecordExists(common::dbutil::Session& db, const NamedRecord& record) {
    return FoundNamedCode(db, record).has_value();
}

std::optional<std::string> FoundNamedCode(common::dbutil::Session& db, const NamedRecord& record) {
    return db.QueryScalar(std::string(TableOf(record.kind).exists), record.code);
}

const FoundName& FoundNames::Of(NamedKind kind, std::string_view code) const {
    for (const FoundName& n : names_)
        if (n.named.kind == kind && n.named.code == code) return n;
    throw std::logic_error("the write names no such record: " + std::string(code));
}

void RequireNamedRecords(common::dbutil::Session& db, const std::vector<NamedRecord>& records) {
    for (const NamedRecord& r : records)
        if (r.must_exist && !NamedRecordExists(db, r))
            throw zucommon::util::Error(NamedNotFoundText(r.kind, r.code));
}

void FindNamedRecords(common::dbutil::Session& db, std::vector<NamedRecord>& records) {
    for (NamedRecord& r : records) {
        if (Blank(r.code)) continue;
        if (auto found = FoundNamedCode(db, r))
            r.code = std::move(*found);
        else if (r.must_exist)
            throw zucommon::util::Error(NamedNotFoundText(r.kind, r.code));
    }
}

FoundNames HoldNamedRecords(common::dbutil::Session& tx, const std::vector<NamedRecord>& records) {
    // One call per scope, so that the keys of a scope are taken in the lock's one order; the
    // scopes in the order of their names, as every writer takes them.
    std::map<std::string_view, std::vector<std::string>> by_scope;
    for (const NamedRecord& r : records)
        if (!Blank(r.code)) by_scope[NamedScope(r.kind)].push_back(NamedHoldKey(r.kind, r.code));
    for (auto& [scope, codes] : by_scope)
        common::dbutil::HoldSharedKeyLock(tx, scope, std::move(codes));
    std::vector<FoundName> found;
    found.reserve(records.size());
    for (const NamedRecord& r : records) {
        // A record the write names twice (a customer that is also the shop …) is looked up once.
        const auto same = std::find_if(found.begin(), found.end(), [&](const FoundName& n) {
            return TableOf(n.named.kind).exists == TableOf(r.kind).exists && n.named.code == r.code;
        });
        std::optional<std::string> own = Blank(r.code)         ? std::nullopt
                                         : same != found.end() ? same->own
                                                               : FoundNamedCode(tx, r);
        if (!own && !Blank(r.code) && r.must_exist) throw zucommon::util::Error(NamedNotFoundText(r.kind, r.code));
        found.push_back({r, std::move(own)});
    }
    return FoundNames(std::move(found));
}

void HoldNamedForChange(common::dbutil::Session& tx, NamedKind kind, std::string_view code) {
    common::dbutil::HoldKeyLock(tx, NamedScope(kind), {NamedHoldKey(kind, code)});
}

void HoldGoodsStructure(common::dbutil::Session& tx) {
    common::dbutil::HoldSharedKeyLock(tx, kGoodsStructureScope, {std::string(kGoodsStructureKey)});
}

std::span<const NamingColumn> NamingColumns() {
    return AllNamingColumns();
}

std::span<const NamingColumn> OwnedColumns() {
    return kOwnedColumns;
}

std::span<const NamingColumn> LeftColumns() {
    return kLeftColumns;
}

std::span<const UncheckedKind> UncheckedKinds() {
    return kUncheckedKinds;
}

bool IsCheckedKind(NamedKind kind) {
    for (const UncheckedKind& u : kUncheckedKinds)
        if (u.kind == kind) return false;
    return true;
}

bool NamedByBills(common::dbutil::Session& db, NamedKind kind, std::string_view code) {
    static const std::map<NamedKind, std::string> statements = [] {
        std::map<NamedKind, std::string> out;
        for (const NamedKind k :
             {K::kCustomer, K::kSupplier, K::kWarehouse, K::kCompany, K::kGoods, K::kColor, K::kSizeGroup})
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

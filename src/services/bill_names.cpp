/*
 * Maps kinds of master records (customers, goods, colours and so on) to the SQL that finds them,
 * the lock scope they share and the title shown in errors. A write passes its records to
 * HoldNamedRecords inside its transaction: it takes shared locks first, then looks each code up,
 * and FoundNames answers later questions from that result without another query. A change to a
 * record goes through HoldNamedForChange, which builds its scope and key with the same helpers, so
 * both sides meet on one lock. NamedByBills answers whether a referencing column still holds a
 * code.
 */
#include "services/bill_names.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "services/bill_kind.h"
#include "services/references.h"
#include "zucommon/util/error.h"
#include "zucommon/util/text.h"

namespace services {
namespace {

struct NamedTable {
    std::string_view scope;
    // Selects one text column and binds one code. The text also serves as the identity of the
    // lookup: HoldNamedRecords treats two kinds with equal text as the same record.
    std::string_view exists;  // the record's own code (one row) when the code names one; fixed text
    std::string_view title;
};

// The entries are function statics, so the returned reference and the views in it stay valid for
// the whole run. HoldNamedRecords relies on this when it keys a map by scope views.
const NamedTable& TableOf(NamedKind kind) {
    static const NamedTable customer{"dbo.Customer.Customer_ID",
                                     "select rtrim(Customer_ID) text1 from Customer where Customer_ID = ?",
                                     "客户"};
    static const NamedTable supplier{
        "dbo.Supply.Supply_No", "select rtrim(Supply_No) text1 from Supply where Supply_No = ?", "供应商"};
    static const NamedTable warehouse{
        "dbo.Warehouse.Warehouse_No",
        "select rtrim(Warehouse_No) text1 from Warehouse where Warehouse_No = ?", "仓库"};
    // Same scope and statement as the customer entry, so a code named as shop and as customer
    // shares one lock and one lookup; only the title in the error text differs.
    static const NamedTable shop{"dbo.Customer.Customer_ID",
                                 "select rtrim(Customer_ID) text1 from Customer where Customer_ID = ?",
                                 "店铺"};
    static const NamedTable brand{"DictBrand", "select rtrim(Brand) text1 from DictBrand where Brand = ?",
                                  "品牌"};
    static const NamedTable company{
        "dbo.Company.Company_ID", "select rtrim(Company_ID) text1 from Company where Company_ID = ?", "公司"};
    static const NamedTable goods{kGoodsStructureScope,
                                  "select rtrim(Goods_No) text1 from Goods where Goods_No = ?", "货品"};
    static const NamedTable color{kGoodsStructureScope,
                                  "select rtrim(ColorID) text1 from DictColor where ColorID = ?", "颜色"};
    // `top 1` because a size class can span several DictSize rows, while the callers need a single
    // value.
    static const NamedTable size_group{
        kGoodsStructureScope, "select top 1 rtrim(Size_Class) text1 from DictSize where Size_Class = ?",
        "尺码组"};
    static const NamedTable salesman{
        "dbo.BuisnessMan.BuisnessManID",
        "select rtrim(BuisnessManID) text1 from BuisnessMan where BuisnessManID = ?", "导购"};
    static const NamedTable user{"dbo.[Right].UserNo",
                                 "select rtrim(UserNo) text1 from [Right] where UserNo = ?", "员工"};
    static const NamedTable pay_way{
        "DictPayway", "select rtrim(Payway) text1 from DictPayway where Payway = ?", "付款方式"};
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
        case NamedKind::kUser:
            return user;
        case NamedKind::kBrand:
            // Brand leaves the switch to reach the final return, which gives every path a value. A
            // new kind without its own case would also end there and be looked up as a brand.
            break;
    }
    return brand;
}

bool Blank(std::string_view code) {
    // True for an empty code as well as one of spaces alone, since both give npos. Other
    // whitespace, such as a tab, counts as content.
    return code.find_first_not_of(' ') == std::string_view::npos;
}

// Customers and shops are rows of one table: a code is in use wherever either names it.
NamedKind RowKind(NamedKind kind) {
    return kind == NamedKind::kShop ? NamedKind::kCustomer : kind;
}

using K = NamedKind;

// "select case when exists (...) or ... then 1 else 0 end used" over the kind's columns; fixed
// names of the table above, one bound code for each.
std::string NamedBySql(NamedKind kind) {
    std::string tests;
    for (const Reference& c : References()) {
        // Only columns that name this kind and refuse its removal are tested; mirror columns are
        // left out.
        if (!c.Names(kind) || !c.Refuses() || c.mirror) continue;
        tests += std::string(tests.empty() ? "" : " or ") + "exists (select 1 from " + ReferenceTableName(c) +
                 " where " + std::string(c.column) + " = ?)";
    }
    // An empty result means no column qualifies; NamedByBills then answers false without a query.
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
    // Goods, colours and size groups all lock one common key, so a hold on goods "G7" also covers
    // every colour and size group. Other kinds lock their own code, for example "C01".
    return IsGoodsDimension(kind) ? std::string(kGoodsStructureKey) : std::string(code);
}

std::string NamedNotFoundText(NamedKind kind, std::string_view code) {
    return std::string(TableOf(kind).title) + "[" + zucommon::util::ShownValue(code) + "]不存在";
}

bool NamedRecordExists(common::dbutil::Session& db, const NamedRecord& record) {
    return FoundNamedCode(db, record).has_value();
}

std::optional<std::string> FoundNamedCode(common::dbutil::Session& db, const NamedRecord& record) {
    // Yields the code as the table stores it, right-trimmed, which may be spelled differently from
    // the one sent if the database compares them as equal. No row gives nullopt.
    return db.QueryScalar(std::string(TableOf(record.kind).exists), record.code);
}

const FoundName& FoundNames::Of(NamedKind kind, std::string_view code) const {
    // The match is exact on kind and text: the code must be spelled as it was passed to
    // HoldNamedRecords, and a record held as a shop is not found as a customer. A miss is a
    // programming error, hence logic_error.
    for (const FoundName& n : names_)
        if (n.named.kind == kind && n.named.code == code) return n;
    throw std::logic_error("the write names no such record: " + std::string(code));
}

void RequireNamedRecords(common::dbutil::Session& db, const std::vector<NamedRecord>& records) {
    // Blank codes and records without `must_exist` pass unqueried. No lock is taken here, so the
    // answer can be outdated by the time of the write; HoldNamedRecords checks again under its
    // locks.
    for (const NamedRecord& r : records)
        if (r.must_exist && !Blank(r.code) && !NamedRecordExists(db, r))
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
    // Customer "S1" and shop "S1" land in one scope, and a goods code with a colour adds the
    // structure key twice to another.
    for (const NamedRecord& r : records)
        if (!Blank(r.code)) by_scope[NamedScope(r.kind)].push_back(NamedHoldKey(r.kind, r.code));
    for (auto& [scope, codes] : by_scope)
        common::dbutil::HoldSharedKeyLock(tx, scope, std::move(codes));
    // Lookups start only after all locks are held, so a change that takes the same lock cannot
    // slip in between the check and the write.
    std::vector<FoundName> found;
    found.reserve(records.size());
    for (const NamedRecord& r : records) {
        // A record the write names twice (a customer that is also the shop …) is looked up once.
        const auto same = std::find_if(found.begin(), found.end(), [&](const FoundName& n) {
            return TableOf(n.named.kind).exists == TableOf(r.kind).exists && n.named.code == r.code;
        });
        // A repeated record reuses the earlier answer, including a "not found" one; `must_exist`
        // is still judged for each record below, with that record's own title.
        std::optional<std::string> own = Blank(r.code)         ? std::nullopt
                                         : same != found.end() ? same->own
                                                               : FoundNamedCode(tx, r);
        if (!own && !Blank(r.code) && r.must_exist)
            throw zucommon::util::Error(NamedNotFoundText(r.kind, r.code));
        // Each input record gets an entry, in input order; blank and missing optional ones carry
        // an empty `own`.
        found.push_back({r, std::move(own)});
    }
    return FoundNames(std::move(found));
}

void HoldNamedForChange(common::dbutil::Session& tx, NamedKind kind, std::string_view code) {
    // Scope and key must come from the same two helpers as in HoldNamedRecords, otherwise the
    // change and the writes naming the record would not wait for each other.
    common::dbutil::HoldKeyLock(tx, NamedScope(kind), {NamedHoldKey(kind, code)});
}

void HoldGoodsStructure(common::dbutil::Session& tx) {
    // Takes the same scope and key that HoldNamedRecords takes for any goods, colour or size
    // group, for callers with no single code to name.
    common::dbutil::HoldSharedKeyLock(tx, kGoodsStructureScope, {std::string(kGoodsStructureKey)});
}

bool IsCheckedKind(NamedKind kind) {
    // Mirror references count here, although NamedBySql leaves them out of its test.
    for (const Reference& r : References())
        if (r.Names(kind) && r.Refuses()) return true;
    return false;
}

bool NamedByBills(common::dbutil::Session& db, NamedKind kind, std::string_view code) {
    // Built once, on the first call, from References(). Shop is absent because RowKind turns it
    // into customer before the lookup; any other kind missing from this list would be reported as
    // unused.
    static const std::map<NamedKind, std::string> statements = [] {
        std::map<NamedKind, std::string> out;
        for (const NamedKind k : {K::kCustomer, K::kSupplier, K::kWarehouse, K::kCompany, K::kGoods,
                                  K::kColor, K::kSizeGroup, K::kBrand, K::kSalesman, K::kPayWay, K::kUser})
            out.emplace(k, NamedBySql(k));
        return out;
    }();
    const auto found = statements.find(RowKind(kind));
    if (found == statements.end() || found->second.empty()) return false;
    // Each tested column has one `?`, so three columns need three copies of the code. This count
    // holds only while no table or column name contains a question mark.
    const auto marks = std::count(found->second.begin(), found->second.end(), '?');
    std::vector<common::dbutil::Value> args(static_cast<size_t>(marks),
                                            common::dbutil::Value(std::string(code)));
    return db.QueryScalar(found->second, std::move(args)).value_or("0") == "1";
}

}  // namespace services

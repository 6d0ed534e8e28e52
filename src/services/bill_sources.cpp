#include "services/bill_sources.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/references.h"
#include "zucommon/util/error.h"

#include <map>
#include <stdexcept>

namespace services {
namespace {

// The kinds an un-audit application names (unaudit_bill_type.id) and the bill kinds they are.
constexpr std::pair<std::string_view, std::string_view> kUnauditKinds[] = {
    {"sale_distribute", "sale_distribute"},
    {"sale_outbound", "sale_outbound"},
    {"sale_inbound_return", "sale_inbound_return"},
    {"receipt", "receipt"},
    {"receivable_fee", "receivable_fee"},
    {"purchase_inbound", "purchase_receipt"},
    {"purchase_outbound_return", "purchase_return"},
    {"payment", "payment"},
    {"payable_fee", "payable_fee"},
    {"shop_return", "shop_return"},
};

constexpr std::string_view kUnauditTypes = "{unaudit_bill_type}";

std::vector<BillNumberColumn> BuildNumberColumns() {
    std::vector<BillNumberColumn> out;
    // A pending application is processed later against whatever bill then has its number, so it
    // holds the bill; a processed one is the record of an un-audit done, which nothing processes
    // again, and the bill it un-audited may go.
    for (const auto& [type, kind] : kUnauditKinds)
        out.push_back({"UnPostApply", "BillNo", kind, NumberRule::kHolds,
                       "UnPostedDate is null and BillType in (select name from " +
                           std::string(kUnauditTypes) + " where id = '" + std::string(type) + "')",
                       "UnPostApplyID", "反审核申请单",
                       "processing a pending application un-audits the bill that has its number then"});
    // The print count of a bill is the bill's own: the kind's list shows it as printed.
    for (const BillKind& kind : BillKinds())
        if (!kind.print_type.empty())
            out.push_back({"BillPrint",
                           "BillNo",
                           kind.name,
                           NumberRule::kOwn,
                           "BillType = '" + std::string(kind.print_type) + "'",
                           {},
                           {},
                           "the kind's list and print data show the count as the bill's"});
    return out;
}

const std::vector<BillNumberColumn>& NumberColumns() {
    static const std::vector<BillNumberColumn> columns = BuildNumberColumns();
    return columns;
}

// The row condition with the application schema's tables named; fixed text of the table above.
std::string ConditionSql(const BillNumberColumn& c) {
    std::string sql = c.condition;
    if (const auto at = sql.find(kUnauditTypes); at != std::string::npos)
        sql.replace(at, kUnauditTypes.size(), common::dbutil::FullTableName("unaudit_bill_type"));
    return sql;
}

bool NamesTable(const Reference& c, const BillKind& kind) {
    return GetBillKind(c.source_kind).header_table == kind.header_table;
}

bool Blank(std::string_view id) {
    return id.find_first_not_of(' ') == std::string_view::npos;
}

bool IsSource(const BillKind& kind) {
    for (const Reference& c : SourceReferences())
        if (NamesTable(c, kind)) return true;
    for (const BillNumberColumn& c : NumberColumns())
        if (c.bill_kind == kind.name) return true;
    return false;
}

// The header bill that names bill `id` through column `c`, the source's own rows left out.
std::optional<std::string> NamingThrough(common::dbutil::Session& db, const Reference& c,
                                         std::string_view id) {
    const BillKind& naming = GetBillKind(c.naming_kind);
    if (c.own_mark.empty()) return BillNamingSource(db, naming, c.column, id);
    const std::string key(naming.bill_id_column);
    // Fixed names of the table above; the number is bound.
    return db.QueryScalar("select top 1 rtrim(" + key + ") text1 from [" + std::string(naming.header_table) +
                              "] where " + std::string(c.column) + " = ? and isnull(" +
                              std::string(c.own_mark) + ",'') <> ?",
                          id, id);
}

// The row of a holding number column that names bill `id` of `kind`, as "<title>[<number>]".
std::optional<std::string> NumberRowNaming(common::dbutil::Session& db, const BillKind& kind,
                                           std::string_view id) {
    for (const BillNumberColumn& c : NumberColumns()) {
        if (c.bill_kind != kind.name || c.rule != NumberRule::kHolds) continue;
        if (auto row = db.QueryScalar("select top 1 rtrim(" + std::string(c.key_column) +
                                          ") text1 from dbo.[" + std::string(c.table) + "] where " +
                                          std::string(c.column) + " = ? and " + ConditionSql(c),
                                      id))
            return std::string(c.naming_title) + "[" + *row + "]";
    }
    return std::nullopt;
}

}  // namespace

std::optional<NamingBill> BillNamingAsSource(common::dbutil::Session& db, const BillKind& kind,
                                             std::string_view id) {
    for (const Reference& c : SourceReferences()) {
        if (!NamesTable(c, kind)) continue;
        if (auto other = NamingThrough(db, c, id)) return NamingBill{&c, std::move(*other)};
    }
    return std::nullopt;
}

std::string SourceNamedDeleteText(const BillKind& kind, const NamingBill& naming) {
    return "此" + std::string(kind.title) + "已经被" +
           std::string(GetBillKind(naming.column->naming_kind).title) + "[" + naming.id + "]引用，不能删除";
}

const BillKind* UnauditedBillKind(std::string_view kind_id) {
    for (const auto& [type, kind] : kUnauditKinds)
        if (type == kind_id) return &GetBillKind(kind);
    return nullptr;
}

std::string_view UnauditTypeOf(const BillKind& kind) {
    for (const auto& [type, name] : kUnauditKinds)
        if (name == kind.name) return type;
    return {};
}

std::span<const BillNumberColumn> BillNumberColumns() {
    return NumberColumns();
}

std::string HoldExistingBill(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    if (Blank(id)) throw zucommon::util::Error(BillNotFoundText(kind, id));
    HoldSourceBill(tx, kind.header_table, {std::string(id)});
    auto found = FoundBillNumber(tx, kind, id);
    if (!found) throw zucommon::util::Error(BillNotFoundText(kind, id));
    return std::move(*found);
}

void DeleteOwnNumberRows(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    for (const BillNumberColumn& c : NumberColumns())
        if (c.bill_kind == kind.name && c.rule == NumberRule::kOwn)
            tx.Exec("delete from dbo.[" + std::string(c.table) + "] where " + std::string(c.column) +
                        " = ? and " + ConditionSql(c),
                    std::string(id));
}

std::vector<NamedSource> SourcesFromRequest(const BillKind& kind,
                                            const std::function<std::string(std::string_view key)>& text) {
    std::vector<NamedSource> out;
    for (const Reference& c : SourceReferences())
        if (c.naming_kind == kind.name && !c.request_key.empty())
            out.push_back({c.column, text(c.request_key)});
    return out;
}

std::vector<std::string> HoldNamedSources(common::dbutil::Session& tx, const BillKind& kind,
                                          const std::vector<NamedSource>& sources) {
    // One call per source table, the tables in the order of their names, as every writer takes them.
    std::map<std::string_view, std::vector<std::string>> by_table;
    std::vector<const BillKind*> kinds;
    for (const NamedSource& s : sources) {
        const Reference* column = nullptr;
        for (const Reference& c : SourceReferences())
            if (c.naming_kind == kind.name && c.column == s.column) column = &c;
        if (column == nullptr)
            throw std::logic_error("no source column " + std::string(s.column) + " of " +
                                   std::string(kind.name));
        const BillKind& source = GetBillKind(column->source_kind);
        by_table[source.header_table].push_back(s.id);
        kinds.push_back(&source);
    }
    for (auto& [table, ids] : by_table)
        HoldSourceBill(tx, table, std::move(ids));
    // Under the holds: a source deleted first is gone here, and the write is refused rather than
    // left naming it (or naming the next bill that takes its number).
    std::vector<std::string> found;
    found.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const NamedSource& s = sources[i];
        std::optional<std::string> own;
        if (Blank(s.id)) {
            // A number of blanks only names no bill: it is kept as no number at all, never
            // compared with the numbers of the table (where it would equal an empty one).
            own = std::string();
        } else if (s.must_exist) {
            own = FoundBillNumber(tx, *kinds[i], s.id);
            if (!own) throw zucommon::util::Error(BillNotFoundText(*kinds[i], s.id));
        }
        found.push_back(own ? std::move(*own) : s.id);
    }
    return found;
}

void StoreFoundSources(common::dbutil::Session& tx, const BillKind& kind, std::string_view id,
                       const std::vector<NamedSource>& sources, const std::vector<std::string>& found) {
    for (size_t i = 0; i < sources.size() && i < found.size(); ++i) {
        if (found[i] == sources[i].id) continue;
        // Fixed names of the table above; the numbers are bound.
        const std::string column(sources[i].column);
        tx.Exec("update [" + std::string(kind.header_table) + "] set " + column + " = ? where " +
                    std::string(kind.bill_id_column) + " = ? and " + column + " = ?",
                found[i], std::string(id), sources[i].id);
    }
}

void HoldAsSource(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    if (IsSource(kind)) HoldSourceBill(tx, kind.header_table, {std::string(id)});
}

void RequireSourceUnnamed(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    if (!IsSource(kind)) return;
    HoldSourceBill(tx, kind.header_table, {std::string(id)});
    RequireUnpostedBill(tx, kind, id, BillOp::kDel);
    if (const auto naming = BillNamingAsSource(tx, kind, id))
        throw zucommon::util::Error(SourceNamedDeleteText(kind, *naming));
    if (const auto row = NumberRowNaming(tx, kind, id))
        throw zucommon::util::Error("此" + std::string(kind.title) + "已经被" + *row + "引用，不能删除");
}

}  // namespace services

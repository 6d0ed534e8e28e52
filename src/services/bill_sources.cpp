#include "services/bill_sources.h"

#include "common/dbutil/db.h"
#include "services/bill_kind.h"
#include "services/references.h"
#include "zucommon/util/error.h"

#include <map>
#include <stdexcept>

namespace services {
namespace {

bool NamesTable(const Reference& c, const BillKind& kind) {
    return GetBillKind(c.source_kind).header_table == kind.header_table;
}

bool Blank(std::string_view id) {
    return id.find_first_not_of(' ') == std::string_view::npos;
}

bool IsSource(const BillKind& kind) {
    for (const Reference& c : SourceReferences())
        if (NamesTable(c, kind)) return true;
    return false;
}

}  // namespace

std::optional<NamingBill> BillNamingAsSource(common::dbutil::Session& db, const BillKind& kind,
                                             std::string_view id) {
    for (const Reference& c : SourceReferences()) {
        if (!NamesTable(c, kind)) continue;
        if (auto other = BillNamingSource(db, GetBillKind(c.naming_kind), c.column, id))
            return NamingBill{&c, std::move(*other)};
    }
    return std::nullopt;
}

std::string SourceNamedDeleteText(const BillKind& kind, const NamingBill& naming) {
    return "此" + std::string(kind.title) + "已经被" +
           std::string(GetBillKind(naming.column->naming_kind).title) + "[" + naming.id + "]引用，不能删除";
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
        if (s.must_exist && !Blank(s.id)) {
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
        if (found[i] == sources[i].id || Blank(sources[i].id)) continue;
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
    if (const auto naming = BillNamingAsSource(tx, kind, id))
        throw zucommon::util::Error(SourceNamedDeleteText(kind, *naming));
}

}  // namespace services

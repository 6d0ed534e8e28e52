/*
 * Keeps a bill in place while others name it: a write that names a source and a delete of that
 * source take the same hold, so one waits for the other. Which column names which kind of bill
 * comes from the table of references, and the functions loop over its rows. A write runs
 * SourcesFromRequest, HoldNamedSources and, once its header is stored, StoreFoundSources. A delete
 * runs RequireSourceUnnamed first and DeleteOwnNumberRows after its claim. The holds belong to the
 * caller's transaction, so the steps of one write or delete must share it.
 */
#include "services/bill_sources.h"

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "services/bill_names.h"
#include "services/references.h"
#include "zucommon/util/error.h"

#include <map>
#include <stdexcept>

namespace services {
namespace {

// Matches by header table, so a column whose source is a sibling kind in the same table counts
// too. NumberRowOf is narrower and wants the kind's own name.
bool NamesTable(const Reference& c, const BillKind& kind) {
    return GetBillKind(c.source_kind).header_table == kind.header_table;
}

// True for "" as well as "   ", since neither has a character other than a space; " 7" gives
// false.
bool Blank(std::string_view id) {
    return id.find_first_not_of(' ') == std::string_view::npos;
}

// A row outside the bill headers that names bills of `kind` by their number.
bool NumberRowOf(const Reference& c, const BillKind& kind) {
    return c.NamesBill() && !c.IsSource() && c.source_kind == kind.name;
}

// Tells whether a bill of the kind can be named at all; the callers skip the hold when it cannot.
// Number rows count here even when they would be removed with the bill rather than refuse its
// delete.
bool IsSource(const BillKind& kind) {
    for (const Reference& c : References())
        if ((c.IsSource() && NamesTable(c, kind)) || NumberRowOf(c, kind)) return true;
    return false;
}

// The header bill that names bill `id` through column `c`, the source's own rows left out.
std::optional<std::string> NamingThrough(common::dbutil::Session& db, const Reference& c,
                                         std::string_view id) {
    const BillKind& naming = GetBillKind(c.naming_kind);
    // Without an own mark the general look-up is enough. With one, a row whose mark equals this id
    // is the source's own and is passed over. The isnull matters: a null mark compared with <>
    // would drop the row, though it does name the bill.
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
    for (const Reference& c : References()) {
        // Rows that do not refuse a delete are passed over, or a bill's own attachments and print
        // counts could block it.
        if (!NumberRowOf(c, kind) || !c.Refuses()) continue;
        if (auto row = db.QueryScalar("select top 1 rtrim(" + std::string(c.naming_key) + ") text1 from " +
                                          ReferenceTableName(c) + " where " + std::string(c.column) + " = ?" +
                                          ReferenceCondition(c),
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
        // The first column with a hit ends the search, so one bill is reported even if several
        // name this one. The result points at the row of the table instead of copying it, and is
        // usable as long as that row stands.
        if (auto other = NamingThrough(db, c, id)) return NamingBill{&c, std::move(*other)};
    }
    return std::nullopt;
}

std::string SourceNamedDeleteText(const BillKind& kind, const NamingBill& naming) {
    return "此" + std::string(kind.title) + "已经被" +
           std::string(GetBillKind(naming.column->naming_kind).title) + "[" + naming.id + "]引用，不能删除";
}

const BillKind* UnauditedBillKind(std::string_view kind_id) {
    for (const BillKind& kind : BillKinds())
        if (!kind.unaudit_type.empty() && kind.unaudit_type == kind_id) return &kind;
    return nullptr;
}

std::string HoldExistingBill(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    // Refused before the hold, so a blank number is never compared with stored ones.
    if (Blank(id)) throw zucommon::util::Error(BillNotFoundText(kind, id));
    HoldSourceBill(tx, kind.header_table, {std::string(id)});
    // Read after the hold: if a delete got there first and this call had to wait, the bill is now
    // missing and the caller gets the not-found text.
    auto found = FoundBillNumber(tx, kind, id);
    if (!found) throw zucommon::util::Error(BillNotFoundText(kind, id));
    return std::move(*found);
}

std::string HoldAttachmentOwner(common::dbutil::Session& tx, std::string_view attachment_type,
                                std::string_view id) {
    for (const Reference& c : References()) {
        // The first row for this attachment type settles the answer, as both paths below end the
        // loop.
        if (c.table != "BillAttachment" || c.where.value != attachment_type) continue;
        if (c.NamesBill()) return HoldExistingBill(tx, GetBillKind(c.source_kind), id);
        // An owner that is a record and not a bill has no header to hold, so it is held and looked
        // up by its code. An unset `own` afterwards means that no such record was found.
        const FoundNames found = HoldNamedRecords(tx, {{c.kind, std::string(id)}});
        const FoundName& owner = found.Of(c.kind, id);
        if (!owner.own) throw zucommon::util::Error(NamedNotFoundText(c.kind, id));
        return *owner.own;
    }
    return std::string(id);
}

void DeleteOwnNumberRows(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    // Number rows with another delete rule stay. ReferenceCondition adds the reference's own
    // restriction to the match on the number.
    for (const Reference& c : References())
        if (NumberRowOf(c, kind) && c.on_delete == OnDelete::kRemoved)
            tx.Exec("delete from " + ReferenceTableName(c) + " where " + std::string(c.column) + " = ?" +
                        ReferenceCondition(c),
                    std::string(id));
}

std::vector<NamedSource> SourcesFromRequest(const BillKind& kind,
                                            const std::function<std::string(std::string_view key)>& text) {
    std::vector<NamedSource> out;
    // A source column without a request key is left out, since the request cannot fill it. Those
    // returned keep must_exist at true, so HoldNamedSources will insist on them.
    for (const Reference& c : SourceReferences())
        if (c.naming_kind == kind.name && !c.request_key.empty())
            out.push_back({c.column, text(c.request_key)});
    return out;
}

// Works in three passes: match each source to its column and kind, hold table by table, then look
// up each number. No hold is taken until all columns have been matched.
std::vector<std::string> HoldNamedSources(common::dbutil::Session& tx, const BillKind& kind,
                                          const std::vector<NamedSource>& sources) {
    // One call per source table, the tables in the order of their names, as every writer takes them.
    std::map<std::string_view, std::vector<std::string>> by_table;
    // Runs parallel to `sources`: kinds[i] is the source kind of sources[i], which the last loop
    // depends on.
    std::vector<const BillKind*> kinds;
    for (const NamedSource& s : sources) {
        const Reference* column = nullptr;
        for (const Reference& c : SourceReferences())
            if (c.naming_kind == kind.name && c.column == s.column) column = &c;
        // A wrong column is a mistake in the calling code and not in the user's input, hence
        // logic_error instead of the Error used for unknown numbers.
        if (column == nullptr)
            throw std::logic_error("no source column " + std::string(s.column) + " of " +
                                   std::string(kind.name));
        const BillKind& source = GetBillKind(column->source_kind);
        by_table[source.header_table].push_back(s.id);
        kinds.push_back(&source);
    }
    // The map iterates by table name: sources in tables B, A, B become one hold on A with one
    // number, then one on B with two. Two writes naming the same tables in opposite order
    // therefore do not block each other crosswise. The number lists are moved away here, so the
    // loop below reads from `sources`.
    for (auto& [table, ids] : by_table)
        HoldSourceBill(tx, table, std::move(ids));
    // Under the holds: a source deleted first is gone here, and the write is refused rather than
    // left naming it (or naming the next bill that takes its number).
    std::vector<std::string> found;
    found.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const NamedSource& s = sources[i];
        // Stays unset for a source that is held only, and the number then goes back as given.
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
    // Pairs the lists by position, so `found` must keep the order HoldNamedSources gave it.
    for (size_t i = 0; i < sources.size() && i < found.size(); ++i) {
        // An exact comparison, so letter case alone is enough to go on: a request's "ab1" found as
        // "AB1" is rewritten, while an identical number costs no update.
        if (found[i] == sources[i].id) continue;
        // Fixed names of the table above; the numbers are bound.
        const std::string column(sources[i].column);
        // The last condition limits the change to a column still holding the request's text; a
        // different value stored there meanwhile is left as it is.
        tx.Exec("update [" + std::string(kind.header_table) + "] set " + column + " = ? where " +
                    std::string(kind.bill_id_column) + " = ? and " + column + " = ?",
                found[i], std::string(id), sources[i].id);
    }
}

void HoldAsSource(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    // Takes the hold without looking whether the bill exists; that is left to the later steps of
    // the delete.
    if (IsSource(kind)) HoldSourceBill(tx, kind.header_table, {std::string(id)});
}

void RequireSourceUnnamed(common::dbutil::Session& tx, const BillKind& kind, std::string_view id) {
    if (!IsSource(kind)) return;
    // Has to precede the look-ups below: a save that names this bill has either finished, and is
    // seen by them, or waits until this transaction ends.
    HoldSourceBill(tx, kind.header_table, {std::string(id)});
    RequireUnpostedBill(tx, kind, id, BillOp::kDel);
    if (const auto naming = BillNamingAsSource(tx, kind, id))
        throw zucommon::util::Error(SourceNamedDeleteText(kind, *naming));
    // Asked last, so when both a bill and a number row name this one, the message gives the bill.
    if (const auto row = NumberRowNaming(tx, kind, id))
        throw zucommon::util::Error("此" + std::string(kind.title) + "已经被" + *row + "引用，不能删除");
}

}  // namespace services

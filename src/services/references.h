#pragma once

// The table of references: every column of the ERP and application tables that names a master
// record or a bill by its code or number, each with what a delete of the named record or bill does
// to it. A code or number is given out again once it is free (the next auto code, the highest bill
// number + 1, a code typed again), so a row left naming it would pass to the next record or bill
// that takes it. Each row is therefore one of:
//   - refuses: the delete is refused while the row names it (the kind's in-use text); the writes
//     that fill it hold the record (HoldNamedRecords, HoldNamedSources);
//   - removed: the record's own rows, removed in the delete's transaction;
//   - emptied: a field of another record (a user's default customer), emptied in the delete's
//     transaction;
//   - not shown: left as it is, because no reader takes anything of the named record through it.
// Every reader takes its rows from here: the in-use tests, the holds a write takes, the deletes,
// the walks and the column scans.
//
//   for (const services::Reference& r : services::References())
//       if (r.Names(services::NamedKind::kSupplier) && r.on_delete == services::OnDelete::kRefuses) …

#include <span>
#include <string>
#include <string_view>

#include "services/bill_names.h"

namespace common::dbutil {
class Session;
}

namespace services {

/// What the delete of the named record or bill does to a row of the table of references.
enum class OnDelete {
    kRefuses,   // the delete is refused while the row names it
    kRemoved,   // the record's own row: removed with it
    kEmptied,   // a field of another record: emptied
    kNotShown,  // left: no reader takes anything of the named record through it
};

/// "refuses", "removed", "emptied", "not shown".
std::string_view OnDeleteName(OnDelete rule);

/// The rows of a reference's table that the reference speaks for, where one column holds the
/// numbers of several kinds or states (BillPrint.BillNo of every kind's prints, an un-audit
/// application pending or processed): fixed data of the table, never a request's text.
struct RowCondition {
    std::string_view column = {};    // "BillType": the column that says what the row names
    std::string_view value = {};     // "Wout": its value in the rows of the reference
    std::string_view names_of = {};  // an application table whose `name` of id `value` the column holds
    std::string_view pending = {};   // a column null while the row is pending ("UnPostedDate")
    bool done = false;               // with `pending`: the rows where it is set instead
    bool empty() const { return column.empty() && pending.empty(); }
};

/// One column that names a master record (`source_kind` empty) or a bill: a bill source (a header
/// column of the bill kind `naming_kind` naming a bill of `source_kind`), or a bill number outside
/// the bill headers (`naming_kind` empty: an un-audit application, a print count, an attachment).
struct Reference {
    NamedKind kind = NamedKind::kCustomer;  // record rows; customers and shops share kCustomer
    std::string_view table;                 // unqualified; an application table when `app`
    std::string_view column;
    OnDelete on_delete = OnDelete::kRefuses;
    std::string_view reason = {};  // why the row has its rule: what shows it, or why nothing does
    // A staging table written beside the kind's own lines with the same rows (not on every ERP
    // generation): held and walked, and counted through the lines it mirrors.
    bool mirror = false;
    // The writes of the column hold the record but never require it (`reason` says why): a delete
    // beside one still waits for it and then finds the record named.
    bool held_only = false;
    bool app = false;  // a table of the application schema (FullTableName)
    // Bill sources: the kind whose header holds the column, the kind of the bill it names, and the
    // data key of the naming kind's save that fills it (empty when no save fills it from a
    // request: the ERP's own bills, derived bills).
    std::string_view naming_kind = {};
    std::string_view source_kind = {};
    std::string_view request_key = {};
    // Bill sources: a column of the naming row that holds the source's number when the row is the
    // source's own (written by the source's save, removed by its delete): it never holds the source.
    std::string_view own_mark = {};
    // Only the rows of the table that meet it name what the row names (empty: every row).
    RowCondition where = {};
    // A refusing bill number outside the bill headers: the naming row's own number and its kind,
    // shown in the in-use text ("此出货单已经被反审核申请单[F…]引用，不能删除").
    std::string_view naming_key = {};
    std::string_view naming_title = {};

    /// Whether the row names a bill by its number (a source or a number outside the headers).
    bool NamesBill() const { return !source_kind.empty(); }
    /// Whether the row is a bill source: a header column of another bill kind.
    bool IsSource() const { return NamesBill() && !naming_kind.empty(); }
    /// Whether the row names records of `kind` (a shop's rows are a customer's).
    bool Names(NamedKind of) const;
    /// Whether the delete of a record of the row's kind is refused while the row names it.
    bool Refuses() const { return on_delete == OnDelete::kRefuses; }
};

/// The table of references: the record rows (bill headers, goods and size rows of every bill kind,
/// stock rows, the records' own rows, other records' fields, rights rows …), the bill source rows
/// and the bill numbers outside the headers (un-audit applications, print counts, attachments),
/// each once.
std::span<const Reference> References();

/// The row's table as SQL names it: dbo.[T], or the application schema's table for `app`.
std::string ReferenceTableName(const Reference& r);

/// The bill source rows of References(), in its order.
std::span<const Reference> SourceReferences();

/// " and <condition>" narrowing the row's table to the rows that name what the row names (fixed
/// text of the table); empty for a row without a condition.
std::string ReferenceCondition(const Reference& r);

/// Inside a record delete's transaction, after its in-use test: removes the rows of the table that
/// are the record's own (OnDelete::kRemoved) and empties the fields of other records that name it
/// (OnDelete::kEmptied), for the record of `kind` under `code`. Fixed names of the table; the code
/// is bound. Throws DbError.
void ClearReferences(common::dbutil::Session& tx, NamedKind kind, std::string_view code);

/// Inside a rename's transaction, after its in-use test, under the old and the new code's locks:
/// the rows of the table that are the record's own (OnDelete::kRemoved) and the fields of other
/// records naming it (OnDelete::kEmptied) move from `old_code` to `new_code`, so that nothing is
/// left naming the old code for the next record that takes it. The rows that refuse the delete
/// refuse the rename too (the kind's in-use test); those no reader shows stay. Fixed names of the
/// table; the codes are bound. Throws DbError.
void MoveReferences(common::dbutil::Session& tx, NamedKind kind, std::string_view old_code,
                    std::string_view new_code);

/// ClearReferences once the record is gone: nothing when a record of the kind's table still has
/// the code (a delete that found no record of its kind, such as a shop's code sent to the customer
/// delete, leaves what names the other).
void ClearReferencesOfGone(common::dbutil::Session& tx, NamedKind kind, std::string_view code);

}  // namespace services

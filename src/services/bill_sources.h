#pragma once

// A bill that another bill names as its source (a distribution named by an outbound, an order by
// its distributions, a transfer-out by its transfer-in …) stays while it is named. The columns
// that name a source are rows of the table of references (services/references.h); the bill writer's delete
// holds the bill as a source (the same hold every save naming a source takes first) and refuses it while any
// of them names it. So a delete beside a save naming the bill either ends first, and the save finds no
// source, or waits and finds the bill named.
//
//   services::RequireSourceUnnamed(tx, kind, id);  // first in the delete's transaction

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {
class Session;
}

namespace services {

struct BillKind;
struct Reference;

/// The bill kind of an un-audit application's kind id (unaudit_bill_type.id); null for an id that
/// names no bill kind.
const BillKind* UnauditedBillKind(std::string_view kind_id);
/// Inside the caller's transaction: holds bill `id` of `kind` as a source (the hold its delete
/// takes first) and finds it under that hold: the number as the bill has it (FoundBillNumber).
/// Error with the kind's not-found text when no bill of the kind has it (a blank number included).
std::string HoldExistingBill(common::dbutil::Session& tx, const BillKind& kind, std::string_view id);

/// Inside the caller's transaction: the bill or record that attachments of `attachment_type` under
/// `id` belong to, as the attachment rows of the table of references name it (BillAttachment's
/// BillType), held and found as HoldExistingBill and HoldNamedRecords hold and find them: its own
/// number or code. Error with the kind's not-found text when nothing of the kind has it (a blank
/// id included); `id` as given for a type that no row names.
std::string HoldAttachmentOwner(common::dbutil::Session& tx, std::string_view attachment_type,
                                std::string_view id);

/// Inside the delete's transaction, once the bill is claimed: removes every row outside the bill
/// headers that the table of references (References()) gives as the bill's own (its print counts,
/// its attachments).
void DeleteOwnNumberRows(common::dbutil::Session& tx, const BillKind& kind, std::string_view id);

/// The bill that names bill `id` of `kind` as its source, as the first source row of the table of
/// references (References(), IsSource()) that does finds it (a column of any kind sharing the header table
/// counts: their numbers are one key). Nothing when none does. Fixed names of the table; the number is bound.
/// Throws DbError.
struct NamingBill {
    const Reference* column = nullptr;
    std::string id;
};
std::optional<NamingBill> BillNamingAsSource(common::dbutil::Session& db, const BillKind& kind,
                                             std::string_view id);

/// "此<kind title>已经被<naming title>[<naming id>]引用，不能删除".
std::string SourceNamedDeleteText(const BillKind& kind, const NamingBill& naming);

/// Inside the caller's delete transaction, before the claim on the bill: holds bill `id` of `kind`
/// as a source (HoldSourceBill on its header table) and reads its state once under that hold: the
/// kind's not-found text when there is no such bill, its already-audited text when it is posted
/// (whatever names it: its own audit's payments do); then Error SourceNamedDeleteText when a bill
/// names it (BillNamingAsSource), or the same text naming the row outside the bill headers that
/// refuses it in the table of references (a pending un-audit application). Nothing is held or read
/// for a kind no column names.
void RequireSourceUnnamed(common::dbutil::Session& tx, const BillKind& kind, std::string_view id);

/// A source a bill write names: a source column of the writing kind and the number it writes there.
struct NamedSource {
    std::string_view column;
    std::string id;
    // false: held only (the source a set replaces, read from the stored bill), never required.
    bool must_exist = true;
};

/// The sources a save of `kind` writes from its request: every source column of the kind that a
/// request key fills, with that key's text (`text(key)`, "" when the request names none).
std::vector<NamedSource> SourcesFromRequest(const BillKind& kind,
                                            const std::function<std::string(std::string_view key)>& text);

/// Inside the caller's transaction, after the named records and before the claim on the bill and
/// any number: holds every source the write names (HoldSourceBill on its kind's header table, the
/// tables in one order), so that a delete of one beside the write waits for it and then finds it
/// named, then finds each one that must exist under its hold: a number that names no bill of the
/// column's source kind answers that kind's not-found text (BillNotFoundText). An empty number
/// names no source and is neither held nor tested; a blank-only one is no number either and
/// answers "". std::logic_error for a column that is no source column of `kind`. Answers each
/// source's number as its bill has it (FoundBillNumber: blanks trimmed, its letter case), the
/// number as given for one held only, in the order of `sources`.
std::vector<std::string> HoldNamedSources(common::dbutil::Session& tx, const BillKind& kind,
                                          const std::vector<NamedSource>& sources);

/// Inside the caller's transaction, once the header of bill `id` is written: where the number a
/// request gave a source (`sources`) differs from the one HoldNamedSources found (`found`), the
/// header's source column that holds the request's text gets the number found, so that the bill
/// names its source as the source has its number (StoreFoundCodes for the named records); a
/// blank-only number is stored empty.
void StoreFoundSources(common::dbutil::Session& tx, const BillKind& kind, std::string_view id,
                       const std::vector<NamedSource>& sources, const std::vector<std::string>& found);

/// Holds bill `id` of `kind` as a source, as RequireSourceUnnamed does, without the test: for a
/// delete that claims its bill before the bill writer's delete runs the test.
void HoldAsSource(common::dbutil::Session& tx, const BillKind& kind, std::string_view id);

}  // namespace services

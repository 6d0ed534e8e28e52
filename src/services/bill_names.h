#pragma once

// The master records a bill names (its customer, supplier, warehouse, shop; the brand a goods
// names) stay there while the bill is written. The bill writer holds each of them with a shared
// key lock first in its transaction and finds it under that lock; a rename or delete of such a
// record takes the exclusive lock of the same key (MasterSet, MasterDelete, the brand writes) and
// runs its in-use test inside its transaction. So a rename or delete beside a bill either waits
// for the bill and finds it in use, or ends first and the bill is refused with the record's
// not-found text: no bill, line or stock row is left naming a code that does not exist.
//
//   services::HoldNamedRecords(tx, {{services::NamedKind::kWarehouse, warehouse},
//                                   {services::NamedKind::kCustomer, customer}});

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common::dbutil {
class Session;
}

namespace services {

enum class NamedKind {
    kCustomer,
    kSupplier,
    kWarehouse,
    kShop,
    kBrand,
    kCompany,
    // The goods dimension: a goods, the colours of DictColor and the size groups of DictSize.
    // Bills name them by the hundred, so they share one coarse hold (GoodsStructureScope).
    kGoods,
    kColor,
    kSizeGroup,
    // A shop bill's salesman (shop assistant): held by the bills that name one.
    kSalesman,
    // Named by rows the server writes, never held: nothing refuses its delete (IsCheckedKind).
    kPayWay,
    // A staff user (the ERP operator): the bills name their maker, and the user's own rows (rights,
    // shops, home apps) go with it.
    kUser,
};

/// Whether the kind is one of the goods dimension, held through the one coarse lock.
bool IsGoodsDimension(NamedKind kind);

/// The one key-lock scope that every write naming goods, colours or size groups holds shared
/// (its key kGoodsStructureKey), and a delete or structural change of any of them exclusively.
/// One lock per bill however many lines it has; the structural writes are rare.
inline constexpr std::string_view kGoodsStructureScope = "vantoq:goods-structure";
inline constexpr std::string_view kGoodsStructureKey = "*";

struct NamedRecord {
    NamedKind kind;
    std::string code;
    // false: held only, never required (a retail sale saves for a shop that is not there, into
    // the other family): a rename or delete beside the bill still waits for it or goes first.
    bool must_exist = true;
};

/// The key-lock scope of the record kind's code, the one its rename and delete lock exclusively
/// (the table and key column, as the master-record engine names them). Customers and shops are
/// rows of one table and share it; the goods dimension shares kGoodsStructureScope.
std::string_view NamedScope(NamedKind kind);

/// "<kind>[<code>]不存在": what a bill naming a record that is not there answers.
std::string NamedNotFoundText(NamedKind kind, std::string_view code);

/// Whether the record is there (an unlocked read: the early answer of a save, before its holds).
bool NamedRecordExists(common::dbutil::Session& db, const NamedRecord& record);

/// The record's own code as it stands (blanks trimmed, its letter case), found as the database
/// compares codes; nothing when no record has it.
std::optional<std::string> FoundNamedCode(common::dbutil::Session& db, const NamedRecord& record);

/// The early answer of a write that stores nothing of it, before its holds: every record of
/// `records` that must exist is there, or Error NamedNotFoundText for the first that is not (a blank
/// code names none and passes: a required one is refused by its own text first). The bill writer finds them
/// again under its holds.
void RequireNamedRecords(common::dbutil::Session& db, const std::vector<NamedRecord>& records);

/// The early answer of a write, before its holds: every record that must exist is found and its
/// code replaced by the record's own code, so that the write stores the code it found, never the
/// client's text around it. A record that need not exist keeps its code when none has it. Blank
/// codes stay. Error NamedNotFoundText for the first record that must exist and is not there.
void FindNamedRecords(common::dbutil::Session& db, std::vector<NamedRecord>& records);

/// The key a hold of `code` of the kind locks within its scope: the code, or kGoodsStructureKey
/// for the goods dimension.
std::string NamedHoldKey(NamedKind kind, std::string_view code);

/// One record a write names, with the code its hold found it under.
struct FoundName {
    NamedRecord named;               // as the write names it (the client's text)
    std::optional<std::string> own;  // the record's own code; nothing for a blank code or no record
    /// The code the write stores: the record's own, else the code as named.
    const std::string& Code() const { return own ? *own : named.code; }
};

/// What the holds of one write found of the records it names (HoldNamedRecords), in the order the
/// write names them: every row of the write stores these codes, so that each record is looked up
/// once in the write and the rows name it as the bill does.
class FoundNames {
public:
    FoundNames() = default;
    explicit FoundNames(std::vector<FoundName> names) : names_(std::move(names)) {}

    /// What the hold found of the record of `kind` that the write names `code`. std::logic_error
    /// when the write names no such record.
    const FoundName& Of(NamedKind kind, std::string_view code) const;
    /// The code the write stores for that record (Of(…).Code()).
    const std::string& CodeOf(NamedKind kind, std::string_view code) const { return Of(kind, code).Code(); }

    std::vector<FoundName>::const_iterator begin() const { return names_.begin(); }
    std::vector<FoundName>::const_iterator end() const { return names_.end(); }

private:
    std::vector<FoundName> names_;
};

/// Inside the caller's transaction: a shared key lock on every record (empty codes left out),
/// all of them before any source hold, bill claim or number of the transaction, then the look-up
/// of each record under its lock (FoundNamedCode), once. Error NamedNotFoundText for the first
/// that must exist and does not; std::logic_error outside a transaction. Answers what it found,
/// in the order of `records`, for the write to store.
FoundNames HoldNamedRecords(common::dbutil::Session& tx, const std::vector<NamedRecord>& records);

/// The exclusive hold of a rename, delete or structural change of record `code`, first in the
/// caller's transaction: the code's key lock, or for the goods dimension the coarse lock that
/// every write naming one holds shared. The caller runs its in-use test after it.
void HoldNamedForChange(common::dbutil::Session& tx, NamedKind kind, std::string_view code);

/// The shared hold of every bill write on the goods dimension (HoldNamedRecords' lock order).
void HoldGoodsStructure(common::dbutil::Session& tx);

/// Whether the kind's rename and delete are refused while a column of the table of references
/// names it (services/references.h: a row of the kind that refuses the delete).
bool IsCheckedKind(NamedKind kind);

/// Whether a refusing row of the table of references of the record's kind holds `code` (a customer's and a
/// shop's columns together). One fixed statement per kind, the code bound. False for an unchecked kind.
/// Throws DbError.
bool NamedByBills(common::dbutil::Session& db, NamedKind kind, std::string_view code);

}  // namespace services

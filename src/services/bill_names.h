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

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common::dbutil {
class Session;
}

namespace services {

enum class NamedKind { kCustomer, kSupplier, kWarehouse, kShop, kBrand };

struct NamedRecord {
    NamedKind kind;
    std::string code;
    // false: held only, never required (a retail sale saves for a shop that is not there, into
    // the other family): a rename or delete beside the bill still waits for it or goes first.
    bool must_exist = true;
};

/// The key-lock scope of the record kind's code, the one its rename and delete lock exclusively
/// (the table and key column, as the master-record engine names them). Customers and shops are
/// rows of one table and share it.
std::string_view NamedScope(NamedKind kind);

/// "<kind>[<code>]不存在": what a bill naming a record that is not there answers.
std::string NamedNotFoundText(NamedKind kind, std::string_view code);

/// Whether the record is there (an unlocked read: the early answer of a save, before its holds).
bool NamedRecordExists(common::dbutil::Session& db, const NamedRecord& record);

/// Inside the caller's transaction: a shared key lock on every record (empty codes left out),
/// all of them before any source hold, bill claim or number of the transaction, then the test
/// that each record that must exist does, under its lock. Error NamedNotFoundText for the first
/// that does not; std::logic_error outside a transaction.
void HoldNamedRecords(common::dbutil::Session& tx, const std::vector<NamedRecord>& records);

/// One header (or stock) column that names a record of a kind.
struct NamingColumn {
    NamedKind kind;  // customers and shops are rows of one table: kCustomer stands for both
    std::string_view table;
    std::string_view column;
};

/// Every column of the bill headers the server writes (and of the stock their audits post) that
/// names a customer or shop, a supplier or a warehouse: what a record's in-use test counts beside
/// the ERP's own procedure, so that no bill of any kind is left naming a code that a rename or a
/// delete took away. Brands are named by goods, never by bills: none here.
std::span<const NamingColumn> NamingColumns();

/// Whether a row of NamingColumns() of the record's kind holds `code` (a customer's and a shop's
/// columns together). One fixed statement per kind, the code bound. Throws DbError.
bool NamedByBills(common::dbutil::Session& db, NamedKind kind, std::string_view code);

}  // namespace services

#pragma once

// The header of the supplier statement: the supplier's code and abbreviation and the payables of
// a period. Every function throws the database's error unchanged (common::dbutil::DbError).

#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

struct SupplierInfo {
    std::string Code;    // Supply.supply_no without trailing blanks
    std::string Abbrev;  // Supply.supply_abv without trailing blanks
};

/// The payable summary of a period, in the order the statement prints it.
struct SupplierPayableInfo {
    double opening = 0;
    double purchases = 0;  // receipts − returns, of the warehouses and the shops
    double payments = 0;
    double fees = 0;
    double closing = 0;
};

/// GetSupplierInfo: code and abbreviation of the first Supply row with the number. Throws
/// zucommon::util::Error "供应商[<no>]不存在" when there is none.
SupplierInfo GetSupplierInfo(common::dbutil::Session& db, std::string_view supplier_no);

/// GetSupplierPayableMoney: the payable at the end date ("YYYY-MM-DD"; "" is no end), from the
/// application function f_get_supplier_payable_money.
double GetSupplierPayableMoney(common::dbutil::Session& db, std::string_view supplier_no,
                               std::string_view end_date);

/// GetSupplierPayableInfo: opening (the payable at the day before the begin date, or the whole
/// payable when the begin date is empty), the posted bills of the period from begin to end day
/// inclusive, and the payable at the end date. Throws zucommon::util::Error before any query when
/// the begin date is not "YYYY-MM-DD".
SupplierPayableInfo GetSupplierPayableInfo(common::dbutil::Session& db, std::string_view supplier_no,
                                           std::string_view begin_date, std::string_view end_date);

}  // namespace services

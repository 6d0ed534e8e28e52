#pragma once

// The totals still owed at a date that the wholesale boss home shows: what all customers owe the
// business and what the business owes all suppliers. Both work with global temporary tables on
// one connection and drop them before they return. Each throws the database's error unchanged.

#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// GetCustomerReceivableSumMoney: the receivable at `end_date` of the active customers of
/// `customer_table` (a table name, quoted into the text) that are not settled through another
/// customer, limited to the user's customer rights when `use_rights` and the user is given: from
/// the ERP's account procedure with custom.use_erp_receivable_fn, else from our own procedure of
/// the ERP generation. 0 when nothing is owed.
double GetCustomerReceivableSumMoney(common::dbutil::Session& db, std::string_view customer_table,
                                     std::string_view user_id, bool use_rights, std::string_view end_date);

/// GetSupplierPayableSumMoney: the payable at `end_date` of the suppliers of `supplier_table`
/// (limited to the user's supplier rights when `use_rights` and the user is given), from
/// pkx_GetSupplyAccount, in one transaction. 0 when nothing is owed.
double GetSupplierPayableSumMoney(common::dbutil::Session& db, std::string_view supplier_table,
                                  std::string_view user_id, bool use_rights, std::string_view end_date);

}  // namespace services

#pragma once

// Closing dates ("结存") of warehouse stock, shop stock, receivables and payables, and the guards
// that keep bills dated inside a closing from being saved, audited or taken back. Dates are
// yyyy-mm-dd texts compared as days (a bill day in any form the date reader takes compares as the
// day it names); no closing is the empty text.

#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

struct BillKind;

/// The latest HStock.StockDate of the warehouse.
std::string MorvayGetWarehouseHStockDate(common::dbutil::Session& db, std::string_view warehouse_no);
/// The latest HCStock.StockDate of the shop (the newest closing, whatever order the rows lie in).
std::string MorvayGetCustomerHStockDate(common::dbutil::Session& db, std::string_view customer_id);
/// The latest HReceivable.SaveDate of the customer.
std::string MorvayGetCustomerHReceivableDate(common::dbutil::Session& db, std::string_view customer_id);
/// The latest HPayable.SaveDate of the supplier.
std::string MorvayGetSupplierHPayableDate(common::dbutil::Session& db, std::string_view supply_no);
/// The SaveDate of the customer's newest HReceivable row.
std::string GetCustomerHReceivableSaveDate(common::dbutil::Session& db, std::string_view customer_id);

inline constexpr std::string_view kStockClosedSave = "存在库存结存，此日期之前的单据不能保存";
inline constexpr std::string_view kReceivableClosedSave = "存在应收款结存，此日期之前的单据不能保存";
inline constexpr std::string_view kPayableClosedSave = "存在应付款结存，此日期之前的单据不能保存";
inline constexpr std::string_view kStockClosedAudit = "存在库存结存，此日期之前的单据不能审核";

/// Save and audit guard: Error "在" + closing + `text` unless the bill day is after the closing
/// (compared as days; an empty closing accepts every day, an empty or unreadable bill day is never
/// after one).
void CheckBillDateAfterClosing(std::string_view bill_date, std::string_view closing, std::string_view text);

/// The places and parties of one bill whose closings guard it; empty members are not checked.
struct ClosingParties {
    std::string warehouse;
    std::string shop;
    std::string customer;
    std::string supplier;
};

/// The save guard of a kind: the money closing (receivable or payable) first, then the warehouse
/// stock closing, then the shop stock closing. With `audit`, a kind whose stock closing guards only its audit
/// (gain/loss) is checked too, with the audit text. Throws Error with the first refusal, or DbError.
void CheckBillClosings(common::dbutil::Session& db, const BillKind& kind, std::string_view bill_date,
                       const ClosingParties& parties, bool audit);

/// The stored bill's day and parties, read from its header by the kind's columns (all empty when
/// the bill does not exist).
struct StoredBillDate {
    std::string bill_date;
    ClosingParties parties;
    bool found = false;  // the header row was there
};
StoredBillDate ReadBillClosingParties(common::dbutil::Session& db, const BillKind& kind,
                                      std::string_view bill_id);

/// The audit guard of a stored bill: CheckBillClosings with what the header holds, which it
/// returns. Error with the kind's not-found text when no bill of the kind has that id.
StoredBillDate CheckAuditClosings(common::dbutil::Session& db, const BillKind& kind,
                                  std::string_view bill_id);

/// Un-audit guards by bill: the money closing first, then the warehouse stock closing.
enum class MoneyClosing { kReceivable, kPayable };
struct UnauditGuard {
    std::string_view bill;  // "sale_outbound", "receipt", "payable_fee" …
    MoneyClosing money;
    std::string_view money_text;  // with %s for the closing date
    std::string_view stock_text;  // empty: no stock closing
};
/// The guard of `bill`; Error for a bill that has none.
const UnauditGuard& GetUnauditGuard(std::string_view bill);

/// Refuses taking back a bill of `guard` when a closing date is on or after the bill day.
/// `party` is the customer (receivable) or supplier (payable). Throws Error or DbError.
void CheckUnauditClosings(common::dbutil::Session& db, const UnauditGuard& guard, std::string_view bill_date,
                          std::string_view party, std::string_view warehouse);

}  // namespace services

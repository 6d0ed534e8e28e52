#pragma once

// The customer return receipt (PuReceipt of Type 3, letter W): what its save, delete and audit
// write besides the shared bill engine: the header, the own row, the discount update, the stock of
// a return posted at save or by its audit, the staging rebuild and the shop return link.

#include <string>
#include <string_view>
#include <vector>

#include "services/bill_save.h"

namespace common::dbutil {
class Db;
class Session;
}  // namespace common::dbutil

namespace services {

inline constexpr std::string_view kReturnModule = "收退货单";
inline constexpr std::string_view kReturnBuyoutRefused = "此单据有退货买断相关描述，没有权限审核。";
inline constexpr std::string_view kDefaultPriceType = "补货";
inline constexpr std::string_view kWareReceiveReturnUpdateDifference =
    "Ware_WareReceiveReturnUpdateDifference";

/// The header values of one save.
struct ReturnHeader {
    std::string warehouse_id;
    std::string customer_id;  // as the request sent it (add) or trimmed (set)
    std::string bill_date;    // yyyy-mm-dd
    std::string salesman_id;
    std::string balance_account_id;
    std::string remark;
    int state = 0;
    std::string return_mode_id;
    std::string price_type;  // "补货" when the request sent none
    std::string pay_datas;   // JSON text, empty when absent
    std::string return_id;
    std::string manual_code;
};

/// A whole save of a customer return.
struct ReturnSave {
    std::string id;  // empty: a new bill
    ReturnHeader header;
    std::vector<GoodsLine> lines;
    std::string user_id;
    bool force = false;  // skip the return-cycle check (the caller has checked the right)
    /// Still inside the transaction after the lines and extras: attachments, the system log.
    std::function<void(common::dbutil::Session& tx, const std::string& id)> after_save;
};

/// Runs the save in one transaction: work tables, the return checks (blacklist, return cycle
/// unless forced, net quantity), the number (add), the header, the lines (staging and main tables
/// outside ERP "635"), the own row, the accounting, the discount update (bill_discount.h) and, for a bill
/// saved audited, the stock (into the warehouse, out of the customer's shop stock). Returns the bill number.
/// A set of an id that is no customer return, or of an audited one, is refused with the kind's texts. Throws
/// Error (ReturnCycleOverrun for an overrun) or DbError.
std::string SaveCustomerReturn(common::dbutil::Db& db, const ReturnSave& save);

/// Deletes an unaudited customer return with its lines (main and staging) and its own row inside
/// the caller's transaction; refused with the kind's texts for an id that is no customer return
/// and for an audited one.
void DeleteCustomerReturn(common::dbutil::Session& tx, std::string_view id);

/// Refuses (kReturnBuyoutRefused) a bill whose goods rows' Explain holds one of `keywords`,
/// matched as literal text. Nothing is checked for an empty list.
void CheckBuyoutKeywords(common::dbutil::Session& db, std::string_view bill_id,
                         const std::vector<std::string>& keywords);

/// The stored bill an audit reads.
struct StoredReturn {
    bool found = false;
    std::string bill_date, warehouse_id, customer_id, return_id, renotice_id, price_type, remark, salesman,
        company_id, pay_datas;
};
StoredReturn ReadStoredReturn(common::dbutil::Session& db, std::string_view id);

/// The audit transaction of a saved return (the handler has run its guards): posted columns (only
/// when not yet posted; Error with the kind's not-found or already-audited text otherwise), then,
/// from the return as it stands after that update, warehouse stock, the copy to a posted shop return by
/// channel option, the customer's shop stock unless that copy took it out, goods labels, the staging rebuild
/// when `rebuild_lines`, accounting, the shop return's Flag, the refund rows of the stored pay lines. Returns
/// the shop return bill number (empty when none). `before_commit` runs last in the transaction (the system
/// log).
std::string AuditCustomerReturn(
    common::dbutil::Db& db, std::string_view id, std::string_view user_id, bool rebuild_lines,
    const std::function<void(common::dbutil::Session&, const std::string&)>& before_commit);

}  // namespace services

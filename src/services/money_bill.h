#pragma once

// The money bills as data: customer receipts, supplier payments, receivable and payable fees.
// Each is one ERP row without lines (its bill-kind entry names the table, number column, letter,
// date, party and texts); an entry here adds what the save, read and print of the row need: the
// request keys and their columns, the party's own refusal, the rights, the attachment type, the
// log and the print kind. One handler set (httpsrv/vantoq/money_bill_reply.h) serves them all, so
// a later money bill is one more entry in kMoneyBills (money_bill.cpp).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbutil/db.h"

namespace services {

struct BillKind;

/// How a request value reaches its column.
enum class MoneyValue {
    kText,         // loose text, "" when absent
    kMoney,        // loose number as decimal text, 0 when absent
    kDay,          // loose text, today when empty
    kState,        // 1 posts the bill; no column of its own
    kAttachments,  // the bill's attachment list; no column
};

/// One key of `data` that add and set take.
struct MoneyKey {
    std::string_view key;
    std::string_view column;  // empty for kState and kAttachments
    MoneyValue value = MoneyValue::kText;
    bool add_only = false;  // a set does not take it
};

/// What a money bill's print data adds to its row.
enum class MoneyPrintExtras {
    kCustomerBalance,  // receivable_money, total_debt (and last_debt), state_text
    kCustomerFee,      // receivable_money, total_debt, state_text
    kNone,             // the supplier bills read their payable in the row itself
};

struct MoneyBill {
    std::string_view kind;       // the bill-kind entry: "receipt"
    std::string_view party_key;  // "customer_id": the bill's party, never empty
    std::string_view party_empty_text;
    std::span<const MoneyKey> keys;
    // The module(s) of add, set and del: with two, the first that grants the rule wins.
    std::vector<std::string> perm_ids;
    bool set_audited_first = false;      // the set refuses an audited bill before the closing
    bool logged = false;                 // add, set and del write the ERP log under the kind's module
    bool log_party = false;              // F3 of add and set: the party taken
    std::string_view print_kind;         // print setting and template
    bool warehouse_retail_rule = false;  // tied to a sale outbound bill: changed only there
    MoneyPrintExtras print_extras = MoneyPrintExtras::kNone;
    // Fixed SQL of the read: the get's columns (@@abbrev: the customer-name flag is bound first
    // when the bill has customers) and the print row's, both "... where a.<number> = ?".
    std::string_view get_sql;
    std::string_view print_sql;
};

/// The entry of `name`; Error "未知的单据类型: <name>" for any other.
const MoneyBill& GetMoneyBill(std::string_view name);
/// Every money bill.
std::span<const MoneyBill> MoneyBills();

/// One row of a money bill as it is inserted: columns and values, without the number and the
/// entry and posting columns.
struct MoneyRow {
    std::vector<std::pair<std::string_view, common::dbutil::Value>> columns;
    bool posted = false;
    std::string user_id;
};

/// Numbers and inserts `row` into the table of `kind` inside the caller's transaction, with
/// Operator and Input_Date and, when posted, PostedDate and PostUser (else NULL and "").
/// Returns the number. Throws DbError or Error when no number comes back.
std::string InsertMoneyRow(common::dbutil::Session& tx, const BillKind& kind, const MoneyRow& row);

}  // namespace services

#pragma once

// What a purchase bill writes beside its goods: its own row in the application schema (the
// balance account the money went through) and, when a save audits it with money on it, one posted
// supplier payment in the ERP's Payments. The warehouse and shop purchase bills share both.

#include <string>
#include <string_view>

namespace common::dbutil {
class Session;
}

namespace services {

/// Decimal text with its sign turned.
std::string NegatedMoney(std::string_view text);

/// Whether decimal text names zero ("0", "0.00", "-0").
bool IsZeroMoney(std::string_view text);

/// Replaces the own row `id` of `own_table` (FullTableName) with the balance account, kept by its
/// name. Throws DbError.
void WritePurchaseOwnRow(common::dbutil::Session& tx, std::string_view own_table, std::string_view id,
                         std::string_view balance_account);

/// One posted supplier payment.
struct SupplierPayment {
    std::string_view link_column;  // the Payments column naming the bill: "PureceiptID", "PureturnID" …
    std::string_view bill_id;
    std::string_view supplier_id;  // as the bill names it: the code the save's hold found (FoundNames)
    std::string amount;  // decimal text, as Payments.Amount takes it (negated for a return)
    std::string_view payway;
    std::string_view user_id;
};

/// Numbers ("L") and inserts the payment inside the caller's transaction, dated the database
/// server's day. Throws DbError.
void WriteSupplierPayment(common::dbutil::Session& tx, const SupplierPayment& payment);

/// How one purchase kind keeps its own row and its payment.
struct PurchaseBillExtra {
    std::string_view own_table;    // "purchase_inbound"
    std::string_view link_column;  // "PureceiptID"
    bool negate = false;           // money received back from the supplier (returns)
};

/// The save-extra step of a purchase bill: its own row, then, when the save audits it and `money`
/// (the money reader's decimal text; empty: none) is not 0, its supplier payment naming
/// `supplier_id`, the code the save's hold found. Throws DbError.
void WritePurchaseBillExtra(common::dbutil::Session& tx, const PurchaseBillExtra& kind,
                            std::string_view bill_id, std::string_view supplier_id,
                            std::string_view balance_account, std::string_view money, bool audit,
                            std::string_view user_id);

}  // namespace services

/*
 * Writes the records that accompany a purchase bill: its own row is replaced on each call, and a
 * posted payment follows only for an audited bill with money on it. Amounts stay decimal text up
 * to the insert, so sign and zero are decided on the characters and no floating-point rounding
 * comes in. Nothing here begins or commits, so both writes share the fate of the caller's
 * transaction.
 */
#include "services/supplier_payment.h"

#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"

namespace services {

namespace dbutil = common::dbutil;

// "12.50" becomes "-12.50", "-3" becomes "3" and "+5" becomes "-5". The text must not be empty, as
// that would give a lone "-".
std::string NegatedMoney(std::string_view text) {
    if (!text.empty() && text.front() == '-') return std::string(text.substr(1));
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return "-" + std::string(text);
}

// Looks only for a digit from 1 to 9, so empty text counts as zero too, while "0.05" does not.
bool IsZeroMoney(std::string_view text) {
    for (const char c : text)
        if (c >= '1' && c <= '9') return false;
    return true;
}

void WritePurchaseOwnRow(dbutil::Session& tx, std::string_view own_table, std::string_view id,
                         std::string_view balance_account) {
    const std::string table = dbutil::FullTableName(own_table);
    // Deleting first lets a bill be saved again without leaving two rows for its id.
    tx.Exec("delete from " + table + " where id = ?", id);
    tx.Exec("insert into " + table +
                "(id,balance_account_id,balance_account_name,created_at) values(?,?,?,getdate())",
            id, balance_account, balance_account);
}

void WriteSupplierPayment(dbutil::Session& tx, const SupplierPayment& p) {
    const std::string number = dbutil::GetNewBillID(tx, "L", "Payments", "Payment_No");
    // A column name cannot be bound as a parameter, so it goes into the text as a quoted
    // identifier. Style 120 cut to ten characters leaves yyyy-mm-dd, so Pay_Date carries no time
    // of day.
    tx.Exec("insert into Payments(Payment_No,Supply_No," + dbutil::QuoteIdent(p.link_column) +
                ",Pay_Date,Amount,Payment,Operator,Posted,PostedDate,PostUser,Input_Date) "
                "values(?,?,?,convert(char(10),getdate(),120),?,?,?,1,getdate(),?,getdate())",
            number, p.supplier_id, p.bill_id, dbutil::Decimal{p.amount}, p.payway, p.user_id, p.user_id);
}

void WritePurchaseBillExtra(dbutil::Session& tx, const PurchaseBillExtra& kind, std::string_view bill_id,
                            std::string_view supplier_id, std::string_view balance_account,
                            std::string_view money, bool audit, std::string_view user_id) {
    WritePurchaseOwnRow(tx, kind.own_table, bill_id, balance_account);
    const std::string amount = money.empty() ? "0" : std::string(money);
    // The own row is already written here, so a save without audit still records the balance
    // account.
    if (!audit || IsZeroMoney(amount)) return;
    WriteSupplierPayment(tx, {.link_column = kind.link_column,
                              .bill_id = bill_id,
                              .supplier_id = supplier_id,
                              .amount = kind.negate ? NegatedMoney(amount) : amount,
                              .payway = balance_account,
                              .user_id = user_id});
}

}  // namespace services

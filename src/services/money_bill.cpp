/*
 * Describes four money bills as constant data and inserts a new bill row. The key tables and SQL
 * texts feed the entries of Bills(), which GetMoneyBill searches by kind and MoneyBills hands out
 * whole. Those entries hold views of the SQL, not copies, so each text is either a constant or a
 * string kept in a function-local static. InsertMoneyRow stands apart from the entries: it takes a
 * BillKind and a row whose columns are already chosen, and runs inside the caller's transaction.
 */
#include "services/money_bill.h"

#include "common/dbutil/names.h"
#include "services/bill_kind.h"
#include "zucommon/util/error.h"

namespace services {
namespace {

using V = MoneyValue;

// Each entry reads as request key, column, value kind and add-only flag, and an entry that stops
// after the column is plain text that both add and set take. The keys match the aliases in
// kReceiptGet where both have the field, so a renamed key has to change in both places.
constexpr MoneyKey kReceiptKeys[] = {
    {"customer_id", "Customer_ID"},
    {"bill_date", "Received_Date", V::kDay},
    {"amount", "Amount", V::kMoney},
    {"remark", "Remarks"},
    {"balance_account_id", "Payment"},
    {"state", "", V::kState},
    {"sale_outbound_id", "DeliveryID"},
    {"sale_distribute_id", "SortingID"},
    {"sale_inbound_return_id", "PureceiptID"},
    {"salesman_id", "Saleman"},
    {"company_id", "company_id"},
    {"attachments", "", V::kAttachments},
};

// The accounts, bank and accounts_name entries have no counterpart in the other key tables.
// PaymentSql() reads them back in its get text only, not in the print text.
constexpr MoneyKey kPaymentKeys[] = {
    {"supplier_id", "Supply_No"},
    {"bill_date", "Pay_Date", V::kDay},
    {"amount", "Amount", V::kMoney},
    {"remark", "Remarks"},
    {"balance_account_id", "Payment"},
    {"state", "", V::kState},
    {"purchase_outbound_return_id", "PuReturnID"},
    {"purchase_inbound_id", "PureceiptID"},
    {"shop_purchase_outbound_return_id", "DealereturnID"},
    {"shop_purchase_inbound_id", "ShopTinID"},
    {"accounts", "accounts"},
    {"bank", "bank"},
    {"accounts_name", "accountsname"},
    {"attachments", "", V::kAttachments},
};

constexpr MoneyKey kReceivableFeeKeys[] = {
    {"customer_id", "Customer_ID"},
    {"bill_date", "Charge_Date", V::kDay},
    {"amount", "Amount", V::kMoney},
    {"remark", "Remarks"},
    {"item_id", "Item"},
    {"state", "", V::kState},
    {"sale_outbound_id", "DeliveryID"},
    // The salesman of a fee bill is fixed when it is entered.
    {"salesman_id", "Saleman", V::kText, true},
    {"company_id", "company_id"},
    {"attachments", "", V::kAttachments},
};

// The remark column is Remark here but Remarks in the other three key tables. PayableFeeSql() uses
// the same singular name, so this entry can't be copied from a neighbour unchanged.
constexpr MoneyKey kPayableFeeKeys[] = {
    {"supplier_id", "Supply_No"},
    {"bill_date", "PayCharge_Date", V::kDay},
    {"amount", "Amount", V::kMoney},
    {"remark", "Remark"},
    {"item_id", "Item"},
    {"state", "", V::kState},
    {"attachments", "", V::kAttachments},
};

// The customer name of the customer bills: the first bound value is the abbreviation flag.
constexpr std::string_view kReceiptGet =
    "select a.Payment_No id, a.Payment_No code, a.Customer_ID customer_id, "
    "case when ? = 1 then c.Abbrev else c.Customer_Na end customer_name, a.Received_Date bill_date, "
    "a.Input_Date created_at, cast(isnull(a.Posted, 0) as int) state, a.Operator cuser_id, "
    "u.UserName cuser_name, a.Amount amount, a.Payment balance_account_id, a.Payment balance_account_name, "
    "rtrim(a.DeliveryID) sale_outbound_id, rtrim(a.PureceiptID) sale_inbound_return_id, "
    "rtrim(a.SortingID) sale_distribute_id, a.Saleman salesman_id, a.Saleman salesman_name, "
    "a.company_id company_id, m.Company_Na company_name, a.Remarks remark "
    "from Payment a left join Customer c on c.Customer_ID = a.Customer_ID "
    "left join Company m on m.Company_ID = a.company_id left join [Right] u on u.UserNo = a.Operator "
    "where a.Payment_No = ?";

// Takes the same two bound values as kReceiptGet, in the same order: the abbreviation flag, then
// the bill number. The date is cut to its first ten characters in style 120, so 5 March 2024
// prints as 2024-03-05 without a time. Line feeds in the remark become spaces, which keeps it on
// one printed line.
constexpr std::string_view kReceiptPrint =
    "select a.Payment_No id, a.Payment_No code, a.Customer_ID customer_id, a.Customer_ID customer_code, "
    "case when ? = 1 then c.Abbrev else c.Customer_Na end customer_name, "
    "convert(char(10), a.Received_Date, 120) bill_date, a.Input_Date created_at, "
    "cast(isnull(a.Posted, 0) as int) state, a.Operator cuser_id, u.UserName cuser_name, a.Amount amount, "
    "a.Payment balance_account_id, a.Payment balance_account_name, a.DeliveryID sale_outbound_id, "
    "a.PureceiptID sale_inbound_return_id, a.SortingID sale_distribute_id, a.Saleman salesman_id, "
    "a.Saleman salesman_name, a.company_id company_id, m.Company_Na company_name, a.PostedDate audit_time, "
    "replace(a.Remarks, char(10), ' ') remark "
    "from Payment a left join Customer c on c.Customer_ID = a.Customer_ID "
    "left join Company m on m.Company_ID = a.company_id left join [Right] u on u.UserNo = a.Operator "
    "where a.Payment_No = ?";

// Shared by the get and print texts of a payment. It ends in a comma and a space, so another
// column has to follow it directly.
constexpr std::string_view kPaymentColumns =
    "a.Payment_No id, a.Payment_No code, a.Supply_No supplier_id, s.Supply_Na supplier_name, ";
// Ends in a comma too: whatever is joined between this and kPaymentFrom must supply at least one
// column and must not end in a comma itself.
constexpr std::string_view kPaymentTail =
    "a.Input_Date created_at, cast(isnull(a.Posted, 0) as int) state, a.Operator cuser_id, "
    "u.UserName cuser_name, a.Amount amount, a.Payment balance_account_id, a.Payment balance_account_name, "
    "a.PuReturnID purchase_outbound_return_id, a.PureceiptID purchase_inbound_id, "
    "a.DealereturnID shop_purchase_outbound_return_id, a.ShopTinID shop_purchase_inbound_id, ";
// The leading space separates the last column alias from the keyword; without it "remark" and
// "from" would run together. The one placeholder is the bill number, since a supplier name has no
// abbreviation flag to bind.
constexpr std::string_view kPaymentFrom =
    " from Payments a left join Supply s on s.Supply_No = a.Supply_No "
    "left join [Right] u on u.UserNo = a.Operator where a.Payment_No = ?";

// The left joins keep the bill in the result when its customer, company or operator has no
// matching row; the joined name is then NULL. A NULL Posted reads as state 0, the same as an
// unposted bill.
constexpr std::string_view kReceivableFeeGet =
    "select a.Charge_No id, a.Charge_No code, a.Customer_ID customer_id, "
    "case when ? = 1 then c.Abbrev else c.Customer_Na end customer_name, a.Charge_Date bill_date, "
    "a.Input_Date created_at, cast(isnull(a.Posted, 0) as int) state, a.Operator cuser_id, "
    "u.UserName cuser_name, a.Amount amount, a.Item item_id, a.Item item_name, "
    "rtrim(a.DeliveryID) sale_outbound_id, a.company_id company_id, m.Company_Na company_name, "
    "a.Remarks remark "
    "from Charges a left join Customer c on c.Customer_ID = a.Customer_ID "
    "left join Company m on m.Company_ID = a.company_id left join [Right] u on u.UserNo = a.Operator "
    "where a.Charge_No = ?";

// Binds the flag and the number as kReceivableFeeGet does. Unlike the receipt's print text, it
// leaves Charge_Date unconverted, so the date arrives as the column's own type.
constexpr std::string_view kReceivableFeePrint =
    "select a.Charge_No id, a.Charge_No code, a.Customer_ID customer_id, a.Customer_ID customer_code, "
    "case when ? = 1 then c.Abbrev else c.Customer_Na end customer_name, a.Charge_Date bill_date, "
    "a.Input_Date created_at, cast(isnull(a.Posted, 0) as int) state, a.Operator cuser_id, "
    "u.UserName cuser_name, a.Amount amount, a.Item item_id, a.Item item_name, "
    "a.DeliveryID sale_outbound_id, a.Saleman salesman_id, a.Saleman salesman_name, "
    "a.company_id company_id, m.Company_Na company_name, replace(a.Remarks, char(10), ' ') remark "
    "from Charges a left join Customer c on c.Customer_ID = a.Customer_ID "
    "left join Company m on m.Company_ID = a.company_id left join [Right] u on u.UserNo = a.Operator "
    "where a.Charge_No = ?";

// Same joining rules as the payment fragments: this piece and the tail end in commas, and the from
// piece starts with a space.
constexpr std::string_view kPayableFeeColumns =
    "a.PayCharge_No id, a.PayCharge_No code, a.Supply_No supplier_id, s.Supply_Na supplier_name, ";
constexpr std::string_view kPayableFeeTail =
    "a.Input_Date created_at, cast(isnull(a.Posted, 0) as int) state, a.Operator cuser_id, "
    "u.UserName cuser_name, a.Amount amount, a.Item item_id, a.Item item_name, ";
constexpr std::string_view kPayableFeeFrom =
    " from PayCharge a left join Supply s on s.Supply_No = a.Supply_No "
    "left join [Right] u on u.UserNo = a.Operator where a.PayCharge_No = ?";

// The supplier bills' texts join their fixed parts once; the payable balance comes from the
// application schema's function, whose schema is known only at run time.
struct SupplierSql {
    // Owning strings, because the texts are assembled at run time and MoneyBill keeps only views
    // of them.
    std::string get;
    std::string print;
};

// Builds both texts on the first call and returns the same object afterwards. The static matters:
// a SupplierSql returned by value would leave the views in Bills() pointing at freed text. Since
// FullFuncName runs only in that first call, whatever schema name it yields then stays in the
// print text for the rest of the process.
const SupplierSql& PaymentSql() {
    static const SupplierSql sql{
        "select " + std::string(kPaymentColumns) + "a.Pay_Date bill_date, " + std::string(kPaymentTail) +
            "a.accounts accounts, a.bank bank, a.accountsname accounts_name, a.Remarks remark" +
            std::string(kPaymentFrom),
        "select " + std::string(kPaymentColumns) + "convert(char(10), a.Pay_Date, 120) bill_date, " +
            std::string(kPaymentTail) + "replace(a.Remarks, char(10), ' ') remark, " +
            common::dbutil::FullFuncName("f_get_supplier_payable_money") + "(a.Supply_No, '') payable_money" +
            std::string(kPaymentFrom)};
    return sql;
}

// Works as PaymentSql() does, with the same payable balance function in the print text. The two
// texts differ only in how the remark is read and in that extra column.
const SupplierSql& PayableFeeSql() {
    static const SupplierSql sql{
        "select " + std::string(kPayableFeeColumns) + "a.PayCharge_Date bill_date, " +
            std::string(kPayableFeeTail) + "a.Remark remark" + std::string(kPayableFeeFrom),
        "select " + std::string(kPayableFeeColumns) + "a.PayCharge_Date bill_date, " +
            std::string(kPayableFeeTail) + "replace(a.Remark, char(10), ' ') remark, " +
            common::dbutil::FullFuncName("f_get_supplier_payable_money") + "(a.Supply_No, '') payable_money" +
            std::string(kPayableFeeFrom)};
    return sql;
}

// Built once, on first use, and not changed afterwards, so references and spans into it stay
// valid. Designated initializers must follow the field order of MoneyBill, and a field left out
// takes its default: the payment entry, for example, is not logged and has no print extras. The
// bills with customer_id as party have a flag placeholder before the number in their SQL, while
// the supplier bills have the number alone.
const std::vector<MoneyBill>& Bills() {
    static const std::vector<MoneyBill> bills = {
        {.kind = "receipt",
         .party_key = "customer_id",
         .party_empty_text = "付款客户不能为空",
         .keys = kReceiptKeys,
         .perm_ids = {"receipt", "company_receipt"},
         .set_audited_first = true,
         .logged = true,
         .log_party = true,
         .print_kind = "receipt",
         .warehouse_retail_rule = true,
         .print_extras = MoneyPrintExtras::kCustomerBalance,
         .get_sql = kReceiptGet,
         .print_sql = kReceiptPrint},
        {.kind = "payment",
         .party_key = "supplier_id",
         .party_empty_text = "收款供应商不能为空",
         .keys = kPaymentKeys,
         .perm_ids = {"payment"},
         .print_kind = "payment",
         .get_sql = PaymentSql().get,
         .print_sql = PaymentSql().print},
        {.kind = "receivable_fee",
         .party_key = "customer_id",
         .party_empty_text = "客户不能为空",
         .keys = kReceivableFeeKeys,
         .perm_ids = {"receivable_fee", "company_receivable_fee"},
         .print_kind = "receivable_fee",
         .print_extras = MoneyPrintExtras::kCustomerFee,
         .get_sql = kReceivableFeeGet,
         .print_sql = kReceivableFeePrint},
        {.kind = "payable_fee",
         .party_key = "supplier_id",
         .party_empty_text = "供应商不能为空",
         .keys = kPayableFeeKeys,
         .perm_ids = {"payable_fee"},
         .set_audited_first = true,
         .print_kind = "payable_fee",
         .get_sql = PayableFeeSql().get,
         .print_sql = PayableFeeSql().print},
    };
    return bills;
}

}  // namespace

// Compares the name exactly, including case, in a linear scan over the few entries. The returned
// reference points into the static list, so a caller may keep it.
const MoneyBill& GetMoneyBill(std::string_view name) {
    for (const MoneyBill& bill : Bills())
        if (bill.kind == name) return bill;
    throw zucommon::util::Error("未知的单据类型: " + std::string(name));
}

std::span<const MoneyBill> MoneyBills() {
    return Bills();
}

// Draws the number first, through the same session as the insert, so both belong to the caller's
// transaction. Nothing is caught or committed here: a failure passes to the caller, who decides on
// the rollback.
std::string InsertMoneyRow(common::dbutil::Session& tx, const BillKind& kind, const MoneyRow& row) {
    const std::string id = NewBillNumber(tx, kind);
    // Column names are the table entries' own; every value is bound.
    std::string columns =
        std::string(kind.bill_id_column) + ",Operator,Input_Date,Posted,PostedDate,PostUser";
    // The marks follow the column list above one for one. The two dates are written as SQL text
    // because the database server's clock supplies them, so the six fixed columns take only four
    // placeholders.
    std::string marks = "?,?,getdate(),?," + std::string(row.posted ? "getdate()" : "null") + ",?";
    // These four fill the placeholders in order: number, Operator, Posted, PostUser. For an
    // unposted row by user "7" they are the number, "7", false and "", with PostedDate as a
    // literal null.
    std::vector<common::dbutil::Value> values = {
        common::dbutil::Value(id), common::dbutil::Value(row.user_id), common::dbutil::Value(row.posted),
        common::dbutil::Value(row.posted ? row.user_id : "")};
    // Name, mark and value grow together in each pass, which keeps placeholders and values
    // aligned. With two extra columns there are eight columns, six placeholders and six values. A
    // column already in the fixed list must not appear in the row, or the insert would name it
    // twice.
    for (const auto& [column, value] : row.columns) {
        columns += "," + std::string(column);
        marks += ",?";
        values.push_back(value);
    }
    // Table and column names are part of the statement text, since a placeholder can stand only
    // for a value. They must therefore come from the program's own tables, not from request data.
    tx.Exec("insert into [" + std::string(kind.header_table) + "](" + columns + ") values(" + marks + ")",
            values);
    return id;
}

}  // namespace services

/*
 * Registers the four money bill lists from two small tables of settings, then the account
 * statements by name. The lists share text blocks, and each table row supplies what differs: bill
 * table, key, date column, page columns and filters. Register turns a row into a procedure whose
 * completion fills the template variables from that same row.
 */
#include "tools/initdb/app/money_bill_lists.h"

#include "services/list_filters.h"
#include "tools/initdb/registry.h"

namespace tools::initdb::app {

namespace {

// What one money list procedure reads of its bill table.
struct MoneyList {
    const char* proc;
    const char* table;
    const char* key;
    const char* day;
    const char* page_own;  // its own page columns, each followed by ", "
    // Pasted into the text like page_own, so it too ends in a comma and a space, or is empty when
    // there is nothing to add.
    const char* page_tail;
    // A function rather than the list itself, which lets the tables below stay constexpr.
    const std::vector<services::FilterDecl>& (*filters)();  // those its list binds
};

constexpr MoneyList kCustomerLists[] = {
    {"p_receipt_list", "Payment", "Payment_No", "Received_Date", "a.Payment as balance_account_name, ",
     "a.Saleman as salesman_id, a.Saleman as salesman_name, ", services::ReceiptListFilters},
    {"p_receivable_fee_list", "Charges", "Charge_No", "Charge_Date", "", "a.Item as item_name, ",
     services::ReceivableFeeListFilters},
};

constexpr MoneyList kSupplierLists[] = {
    {"p_payment_list", "Payments", "Payment_No", "Pay_Date", "a.Payment as balance_account_name, ", "",
     services::PaymentListFilters},
    {"p_payable_fee_list", "PayCharge", "PayCharge_No", "PayCharge_Date", "a.Item as item_name, ", "",
     services::PayableFeeListFilters},
};

void Register(Registry& registry, const MoneyList& list) {
    registry.AddProcedure(list.proc)
        .FilteredBy(list.filters())
        .CompletedBy([&list](const InstallSettings&, TplVars& vars) {
            vars["Table"] = list.table;
            vars["Key"] = list.key;
            vars["Day"] = list.day;
            vars["PageOwn"] = list.page_own;
            vars["PageTail"] = list.page_tail;
        });
}

}  // namespace

void RegisterMoneyBillObjects(Registry& registry) {
    registry.AddFragments("money_list_blocks");
    // Iterating by reference matters: a copy of the row would be gone after its turn while the
    // completion still pointed to it.
    for (const MoneyList& list : kCustomerLists)
        Register(registry, list);
    for (const MoneyList& list : kSupplierLists)
        Register(registry, list);
    // The account statements of a customer, a supplier and a customer within a company.
    registry.AddFragments("statement_list_blocks");
    registry.AddProcedure("p_receivable_check_list");
    registry.AddProcedure("p_payable_check_list");
    registry.AddProcedure("p_company_receivable_check_list");
}

}  // namespace tools::initdb::app

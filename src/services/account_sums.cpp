/*
 * Totals what customers owe and what is owed to suppliers along one path: the parties go into a
 * global temporary table where they need narrowing, a stored procedure puts an amount per party
 * into a second one, and a single sum is read back as float1. Both tables of a call share one
 * generated name, with "a" appended for the ids. Everything runs on the transaction opened at the
 * start, and the guards drop the tables through it.
 */
#include "services/account_sums.h"

#include <memory>
#include <string>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/filter_params.h"
#include "common/dbutil/names.h"
#include "services/home_card.h"

namespace services {

namespace dbutil = common::dbutil;

double GetCustomerReceivableSumMoney(dbutil::Session& db, std::string_view customer_table,
                                     std::string_view user_id, bool use_rights, std::string_view end_date) {
    // The ERP's procedures see the tables only on the connection that made them.
    auto tx = db.Begin();
    // The "##" prefix makes the table global, so other connections see it too; a newly generated
    // name per call keeps two requests from meeting on the same table.
    const std::string result = dbutil::SQLNewTableName("##");
    const std::string ids = result + "a";
    CardQuery fill("select distinct a.Customer_ID into " + ids + " from " +
                   dbutil::QuoteIdent(customer_table) +
                   " a where isnull(a.shutout, 0) = 0 and isnull(a.AccountCustomer_ID, '') = ''");
    // The filter has to be in the text before Exec, because the procedure afterwards sums whatever
    // ids the table holds.
    if (use_rights && !user_id.empty()) fill.And(RightsSql{std::string(user_id)}.cust("a.Customer_ID"));
    tx->Exec(fill.sql(), fill.args());
    dbutil::WorkTableGuard drop_ids(*tx, ids);
    // Set before the procedure runs, so the result table is also covered when the call throws.
    // Guards end in reverse order: the result first, then the ids.
    dbutil::WorkTableGuard drop_result(*tx, result);
    std::string sum;
    if (common::config::ReadConfig().custom.use_erp_receivable_fn) {
        const bool old_erp = !dbutil::IsVersionMq();
        tx->Call(old_erp ? "p_GetCustomerAccount" : "pn_GetCustomerAccount", {{"@CustomerTable", ids},
                                                                              {"@EndDate", end_date},
                                                                              {"@AutoGetSaveDate", 1},
                                                                              {"@DataTable", result}});
        // The two procedures name their amount column differently, so the column is chosen beside
        // the call that produces it.
        sum = "YsAmount";
    } else {
        const std::string procedure =
            dbutil::IsVersionMq() ? "p_customer_receivable_money" : "p_customer_receivable_money_635820";
        tx->Call(dbutil::FullFuncName(procedure), {{"@customer_ids_table", ids},
                                                   {"@customer_id_field", "customer_id"},
                                                   {"@end_date", end_date},
                                                   {"@result_table", result}});
        sum = "amount";
    }
    // A sum over no rows is NULL in SQL; isnull turns it into 0, so a customer set without debts
    // reads as a number.
    return FirstDouble(tx->Query("select isnull(sum(" + sum + "), 0) as float1 from " + result), "float1");
}

double GetSupplierPayableSumMoney(dbutil::Session& db, std::string_view supplier_table,
                                  std::string_view user_id, bool use_rights, std::string_view end_date) {
    auto tx = db.Begin();
    const std::string result = dbutil::SQLNewTableName("##");
    std::string suppliers(supplier_table);
    // Stays null when no id table is made, so the caller's supplier table is never dropped here.
    std::unique_ptr<dbutil::WorkTableGuard> drop_ids;
    if (use_rights && !user_id.empty()) {
        suppliers = result + "a";
        CardQuery fill("select distinct a.Supply_No into " + suppliers + " from " +
                       dbutil::QuoteIdent(supplier_table) + " a where 1 = 1");
        fill.And(RightsSql{std::string(user_id)}.supply("a.Supply_No"));
        tx->Exec(fill.sql(), fill.args());
        drop_ids = std::make_unique<dbutil::WorkTableGuard>(*tx, suppliers);
    }
    // The inner block ends the result table's guard before the commit; the total is kept outside
    // it.
    double total = 0;
    {
        dbutil::WorkTableGuard drop_result(*tx, result);
        tx->Call(dbutil::FullFuncName("pkx_GetSupplyAccount"), {{"@SupplyTable", suppliers},
                                                                {"@EndDate", end_date},
                                                                {"@AutoGetSaveDate", 1},
                                                                {"@DataTable", result}});
        total = FirstDouble(tx->Query("select isnull(sum(YfAmount), 0) as float1 from " + result), "float1");
    }
    // Drops the id table while the transaction is open. Left to the end of the function, the guard
    // would use the transaction after its commit.
    drop_ids.reset();
    tx->Commit();
    return total;
}

}  // namespace services

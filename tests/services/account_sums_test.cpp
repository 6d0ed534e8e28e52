/*
 * Checks which stored procedure the receivable and payable totals call, and which customer or
 * supplier table they hand it, against a fake database that records the statements. The choice
 * depends on the process-wide config and ERP version, so Configure must run before a call and
 * TearDown undoes both. The total is a fixed figure, so the tests judge the recorded SQL and
 * arguments, not the arithmetic.
 */
#include "services/account_sums.h"

#include <gtest/gtest.h>

#include <string>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "support/fake_db.h"

namespace services {
namespace {

using common::dbutil::Rows;
using testsupport::FakeDb;

class AccountSumsTest : public testing::Test {
protected:
    void TearDown() override {
        common::config::ResetConfigForTest();
        common::dbutil::SetErpVersionForTest(std::nullopt);
    }
    static void Configure(bool erp_fn, std::string version) {
        common::config::Config c;
        c.custom.use_erp_receivable_fn = erp_fn;
        common::config::SetConfigForTest(c);
        common::dbutil::SetErpVersionForTest(std::move(version));
    }
    // The pattern matches any statement with text, so helper queries get this row too, not just
    // the procedure call.
    static void AnswerTotal(FakeDb& db) { db.On(".").Return(Rows({{"float1", "float"}}).Add(12.5)); }
};

TEST_F(AccountSumsTest, ReceivableProcedureByGenerationAndSetting) {
    struct Case {
        bool erp_fn;
        const char* version;
        const char* call;
    };
    // With the setting on, the version decides between the p_ and pn_ ERP procedures; with it off,
    // between two forms of p_customer_receivable_money.
    const Case cases[] = {
        {true, "820",
         "exec p_GetCustomerAccount @CustomerTable = ?, @EndDate = ?, @AutoGetSaveDate = ?, @DataTable = ?"},
        {true, "635", "exec p_GetCustomerAccount @CustomerTable"},
        {true, "zavudodo", "exec pn_GetCustomerAccount @CustomerTable"},
        {false, "635",
         "exec dbo.p_customer_receivable_money_635820 @customer_ids_table = ?, @customer_id_field = ?, "
         "@end_date = ?, @result_table = ?"},
        {false, "zavudodo", "exec dbo.p_customer_receivable_money @customer_ids_table"},
    };
    for (const Case& c : cases) {
        Configure(c.erp_fn, c.version);
        FakeDb db;
        AnswerTotal(db);
        EXPECT_EQ(GetCustomerReceivableSumMoney(db, "Customer", "U'1", true, "2024-03-31"), 12.5);
        ASSERT_EQ(db.All(c.call).size(), 1u) << c.version;
        const auto fill = db.Only("select distinct a.Customer_ID into ##");
        EXPECT_NE(
            fill.sql.find(
                R"(from "Customer" a where isnull(a.shutout, 0) = 0 and isnull(a.AccountCustomer_ID, '') = '')"),
            std::string::npos);
        // The quote in U'1 must arrive in the argument unchanged, not spliced into the SQL text.
        EXPECT_EQ(fill.args, std::vector<common::dbutil::Value>{"U'1"});
    }
}

TEST_F(AccountSumsTest, PayableOverTheSuppliersTheUserMaySee) {
    Configure(false, "zavudodo");
    for (const bool rights : {true, false}) {
        FakeDb db;
        AnswerTotal(db);
        EXPECT_EQ(GetSupplierPayableSumMoney(db, "Supply", "U1", rights, "2024-03-31"), 12.5);
        const auto call = db.Only("exec dbo.pkx_GetSupplyAccount");
        const std::string& table = call.args.at(0).text();
        if (rights) {
            // A filtered table is named ## plus 32 characters plus a, 35 in all; without rights
            // the Supply table itself is passed and RightSupply is not read.
            EXPECT_TRUE(table.starts_with("##") && table.ends_with("a") && table.size() == 35) << table;
        } else {
            EXPECT_EQ(table, "Supply");
        }
        EXPECT_EQ(db.All("from RightSupply").size(), rights ? 1u : 0u);
        EXPECT_EQ(db.Events().back(), "commit");
    }
}

}  // namespace
}  // namespace services

/*
 * Checks the customer account functions: customer lookups, the receivable balance, the period
 * summary, the last debt and the company account. The configured generation and the
 * use_erp_receivable_fn flag decide which stored procedure supplies a balance, and the period
 * summary builds on that same balance call for its opening and closing. The tests set both through
 * Use, queue answers on a FakeDb, then compare the result and often the recorded statements.
 * Schema, generation and configuration are process-wide overrides, so the fixture sets them before
 * a test and clears them after it.
 */
#include "services/customer_account.h"

#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/config/config.h"
#include "common/dbutil/erp.h"
#include "common/dbutil/names.h"
#include "common/dbutil/text_util.h"
#include "support/error_text.h"
#include "support/fake_db.h"
#include "zucommon/util/json_writer.h"

namespace services {
namespace {

using common::dbutil::Rows;
using common::dbutil::Value;
using testing::ElementsAre;
using testsupport::FakeDb;

class CustomerAccountTest : public testing::Test {
protected:
    // The fixed schema is what makes the procedure calls below start with "exec dbo.". The default
    // generation and flag select the application's own procedure, not the ERP one.
    void SetUp() override {
        common::dbutil::SetAppSchemaForTest("dbo");
        Use("zavudodo", false);
    }
    // Without these resets the overrides would outlive the test and change the SQL that later
    // tests in the same process see.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
        common::dbutil::SetAppSchemaForTest(std::nullopt);
    }
    // Starts from a fresh Config, so a second call in a test also drops what the first one set; a
    // caller that wants walk-in ids must pass them again.
    void Use(std::string version, bool erp_fn, std::vector<std::string> sanke = {}) {
        common::config::Config c;
        c.custom.use_erp_receivable_fn = erp_fn;
        c.custom.sanke_ids = std::move(sanke);
        common::config::SetConfigForTest(c);
        common::dbutil::SetErpVersionForTest(std::move(version));
    }
    // Amounts are given as decimal text, as a decimal column would carry them, so the code under
    // test has to do the conversion to double.
    static Rows Amounts(std::vector<std::pair<std::string, std::string>> rows) {
        Rows out({{"customer_id", "varchar"}, {"ysamount", "decimal"}});
        for (const auto& [id, amount] : rows)
            out.Add(id, common::dbutil::Decimal{amount});
        return out;
    }
    FakeDb db;
};

TEST_F(CustomerAccountTest, OperatingModesOfEachSelector) {
    struct Case {
        int64_t selector;
        std::vector<std::string> modes;
    };
    const std::vector<std::string> all{"自营", "专柜", "加盟", "代理", "批发"};
    // Selectors 1 to 5 each name a fixed set; 0, 6 and -1 show that a value outside that range
    // gives the full list instead of an error or an empty one. The order of the modes is compared
    // too.
    for (const Case& c :
         {Case{1, {"自营", "专柜"}}, Case{2, {"加盟", "代理"}}, Case{3, {"自营", "专柜", "加盟", "代理"}},
          Case{4, {"加盟", "代理", "批发"}}, Case{5, {"批发"}}, Case{0, all}, Case{6, all}, Case{-1, all}}) {
        const auto modes = CustomerOpnModes(c.selector);
        std::vector<std::string> ids;
        for (const auto& m : modes) {
            ids.emplace_back(m.at("id").as_string());
            EXPECT_EQ(m.at("name"), m.at("id"));
        }
        EXPECT_EQ(ids, c.modes) << c.selector;
    }
    EXPECT_EQ(zucommon::util::ToJson(CustomerOpnModes(5)), R"([{"id":"批发","name":"批发"}])");
}

TEST_F(CustomerAccountTest, WalkInCustomersMatchByteForByte) {
    Use("zavudodo", false, {"S001", "散客"});
    EXPECT_TRUE(IsSanke("S001"));
    EXPECT_TRUE(IsSanke("散客"));
    // Neither letter case nor a trailing space is forgiven, unlike the id match on the ERP account
    // rows further down.
    EXPECT_FALSE(IsSanke("s001"));
    EXPECT_FALSE(IsSanke("S001 "));
    EXPECT_FALSE(IsSanke(""));
}

TEST_F(CustomerAccountTest, ModeInfoAndSelfRun) {
    // The answer bound to C1 is registered before the general one, which then serves other ids
    // with no rows. The trailing spaces must come back untrimmed, so a caller that compares modes
    // has to allow for them.
    db.On(R"(^select top 1 Mathod from Customer where Customer_ID = \?$)")
        .WithArgs({"C1"})
        .Return(Rows({{"Mathod", "varchar"}}).Add("加盟  "));
    db.On(R"(^select top 1 Mathod from Customer)").Return(Rows({{"Mathod", "varchar"}}));
    EXPECT_EQ(GetCustomerOpnMode(db, "C1"), "加盟  ");
    EXPECT_EQ(GetCustomerOpnMode(db, "nobody"), "");

    // A customer counts as self-run when its mode is one of the two bound here, the same pair that
    // selector 1 returns. The test is a row count: 1 gives true and 0 gives false.
    db.On(R"(^select count\(\*\) int1 from Customer where Customer_ID = \? and Mathod in \(\?, \?\)$)")
        .WithArgs({"S1", "自营", "专柜"})
        .Return(Rows({{"int1", "int"}}).Add(1));
    db.On(R"(^select count\(\*\) int1 from Customer)").Return(Rows({{"int1", "int"}}).Add(0));
    EXPECT_TRUE(IsSelfCustomer(db, "S1"));
    EXPECT_FALSE(IsSelfCustomer(db, "C1"));

    db.On(R"(^select top 1 RTRIM\(Customer_ID\) code,RTRIM\(Abbrev\) abbrev from Customer where Customer_ID = \?$)")
        .WithArgs({"C1"})
        .Return(Rows({{"code", "varchar"}, {"abbrev", "varchar"}}).Add("C1", "一号店"));
    // An unknown customer yields no row, and GetCustomerInfo must raise an error naming the id,
    // whereas GetCustomerOpnMode returns an empty string in that case.
    db.On(R"(RTRIM\(Abbrev\) abbrev from Customer)")
        .Return(Rows({{"code", "varchar"}, {"abbrev", "varchar"}}));
    const CustomerInfo info = GetCustomerInfo(db, "C1");
    EXPECT_EQ(info.Code, "C1");
    EXPECT_EQ(info.Abbrev, "一号店");
    EXPECT_EQ(testsupport::ErrorText([&] { GetCustomerInfo(db, "X9"); }), "客户[X9]不存在");
}

TEST_F(CustomerAccountTest, ErpAccountProcedureByGenerationAndItsRowForTheCustomer) {
    // An id longer than 20 characters reaches the procedure whole.
    const std::string id = "CUSTOMER-0123456789-ABCDEF";
    struct Case {
        const char* version;
        const char* proc;
    };
    for (const Case& c : {Case{"820", "p_GetCustomerAccount"}, Case{"635", "p_GetCustomerAccount"},
                          Case{"zavudodo", "pn_GetCustomerAccount"}}) {
        FakeDb fake;
        Use(c.version, true);
        const std::string call =
            std::string("^exec ") + c.proc + R"( @Customer_ID = \?, @EndDate = \?, @AutoGetSaveDate = \?$)";
        // The four answers are used up one per call, in this order. The first holds the customer
        // in lower case with spaces around the id, so the match must ignore both; it also comes
        // second, so taking the first row would give 300 instead of 120.5.
        fake.On(call).Times(1).Return(
            Amounts({{"P1", "300"}, {"  " + common::dbutil::ToLowerAscii(id) + " ", "120.5"}}));
        // Two rows, neither for this customer: there is no telling which one applies, so the
        // balance is 0.
        fake.On(call).Times(1).Return(Amounts({{"P1", "300"}, {"P2", "7"}}));
        // A single row is taken even though its id differs, which gives 42.
        fake.On(call).Times(1).Return(Amounts({{"another", "42"}}));
        fake.On(call).Times(1).Return(Amounts({}));
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(fake, id, "2024-05-31"), 120.5) << c.version;
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(fake, id, "2024-05-31"), 0) << c.version;
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(fake, id, ""), 42) << c.version;
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(fake, id, ""), 0) << c.version;
        // The end date is passed on as given, even when empty, and the last argument is 1 in both
        // cases.
        EXPECT_THAT(fake.Statements()[0].args, ElementsAre(id, "2024-05-31", 1));
        EXPECT_THAT(fake.Statements()[2].args, ElementsAre(id, "", 1));
    }
}

TEST_F(CustomerAccountTest, OwnProcedureByGenerationTakesOnlyASingleRow) {
    struct Case {
        const char* version;
        const char* proc;
    };
    // Generations 635 and 820 share one procedure, and its name differs from the one used for
    // zavudodo.
    for (const Case& c : {Case{"635", "p_customer_receivable_money_635820"},
                          Case{"820", "p_customer_receivable_money_635820"},
                          Case{"zavudodo", "p_customer_receivable_money"}}) {
        FakeDb fake;
        Use(c.version, false);
        const std::string call =
            std::string(R"(^exec dbo\.)") + c.proc + R"( @customer_id = \?, @end_date = \?$)";
        const Rows one =
            Rows({{"id", "varchar"}, {"amount", "decimal"}}).Add("C1", common::dbutil::Decimal{"88.80"});
        // The second answer repeats the customer with another amount. Two rows are ambiguous, so
        // the result must be 0, not 88.80, 1 or their sum.
        Rows two = one;
        two.Add("C1", common::dbutil::Decimal{"1"});
        fake.On(call).Times(1).Return(one);
        fake.On(call).Times(1).Return(two);
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(fake, "C1", "2024-01-31"), 88.8) << c.version;
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(fake, "C1", "2024-01-31"), 0) << c.version;
        EXPECT_THAT(fake.Statements()[0].args, ElementsAre("C1", "2024-01-31"));
    }
}

// One row per movement type, in the shape of the grouped query that the period summary reads.
Rows Movement(std::vector<std::pair<std::string, std::string>> rows) {
    Rows out({{"type", "varchar"}, {"amount", "decimal"}});
    for (const auto& [type, amount] : rows)
        out.Add(type, common::dbutil::Decimal{amount});
    return out;
}

TEST_F(CustomerAccountTest, PeriodSummaryBucketsTheMovementBetweenOpeningAndClosing) {
    const std::string own = R"(^exec dbo\.p_customer_receivable_money @customer_id = \?, @end_date = \?$)";
    const Rows amount_cols({{"id", "varchar"}, {"amount", "decimal"}});
    // The opening balance is the one at the end of the day before the period. For a begin of
    // 2024-03-01 that is 2024-02-29, which also proves that the leap day is handled.
    db.On(own)
        .WithArgs({"C1", "2024-02-29"})
        .Return(Rows(amount_cols).Add("C1", common::dbutil::Decimal{"100"}));
    db.On(own)
        .WithArgs({"C1", "2024-03-31"})
        .Return(Rows(amount_cols).Add("C1", common::dbutil::Decimal{"160"}));
    db.On(
        R"(^exec pn_GetCustomerHappenAmount @customer_id = \?, @StartDate = \?, @EndDate = \?, @DataTable = \?$)");
    // The work table is a global temporary table whose name ends in 32 hex digits. The amounts add
    // up per bucket: sales 50 + 20 + 5 + 5 = 80 and returns -8 - 2 = -10. The last type belongs to
    // no bucket, so its 1000 must not appear in the result.
    db.On(R"(^select \[type\], sum\(amount\) amount from ##[0-9a-f]{32} group by \[type\]$)")
        .Return(Movement({{"出货", "50"},
                          {"批发", "20"},
                          {"仓库出货", "5"},
                          {"配货出货", "5"},
                          {"退货", "-8"},
                          {"仓库收退货", "-2"},
                          {"回款", "-30"},
                          {"费用", "4"},
                          {"零售费用", "1000"}}));
    db.On(R"(^if object_id\(\?\) is not null drop table ##[0-9a-f]{32}$)");

    // Closing is read from the procedure, not calculated: 100 + 80 - 10 - 30 + 4 would give 144,
    // while the expected value is 160.
    const CustomerReceivableInfo info = GetCustomerReceivableInfo(db, "C1", "2024-03-01", "2024-03-31");
    EXPECT_DOUBLE_EQ(info.opening, 100);
    EXPECT_DOUBLE_EQ(info.sales, 80);
    EXPECT_DOUBLE_EQ(info.returns, -10);
    EXPECT_DOUBLE_EQ(info.receipts, -30);
    EXPECT_DOUBLE_EQ(info.fees, 4);
    EXPECT_DOUBLE_EQ(info.closing, 160);

    // The ERP fills the work table that is then read, on one transaction's connection.
    const auto st = db.Statements();
    // Of the five statements, the fill, the read and the drop stand at positions 1 to 3, with the
    // two balance calls around them. The table name is taken from the fill's own argument, because
    // it is not known beforehand.
    ASSERT_EQ(st.size(), 5u);
    const std::string table = st[1].args[3].text();
    EXPECT_THAT(st[1].args, ElementsAre("C1", "2024-03-01", "2024-03-31", table));
    EXPECT_NE(st[2].sql.find(table), std::string::npos);
    EXPECT_THAT(st[3].args, ElementsAre("tempdb.." + table));
    // A depth of 1 for both statements, with a single begin and commit, shows that the fill and
    // the read share one transaction.
    EXPECT_EQ(st[1].tx_depth, 1);
    EXPECT_EQ(st[2].tx_depth, 1);
    EXPECT_THAT(db.Events(), ElementsAre("begin", "commit"));
}

TEST_F(CustomerAccountTest, PeriodSummaryOnOlderGenerationsReadsTheErpView) {
    Use("820", false);
    // No arguments are given here, so this one answer serves both the opening and the closing
    // balance.
    db.On(R"(^exec dbo\.p_customer_receivable_money_635820 )")
        .Return(Rows({{"id", "varchar"}, {"amount", "decimal"}}).Add("C1", common::dbutil::Decimal{"10"}));
    // The upper bound is "before the day after the end date", so bills with a time of day on
    // 2023-12-31 still count.
    db.On(R"(^select \[type\], sum\(amount\) amount from vCustomerAccount where Customer_ID = \? and BillDate >= \? )"
          R"(and BillDate < dateadd\(day, 1, cast\(\? as datetime\)\) group by \[type\]$)")
        .WithArgs({"C1", "2023-01-01", "2023-12-31"})
        .Return(Movement({{"批发", "12.5"}, {"回款", "-2"}}));
    const CustomerReceivableInfo info = GetCustomerReceivableInfo(db, "C1", "2023-01-01", "2023-12-31");
    EXPECT_DOUBLE_EQ(info.sales, 12.5);
    EXPECT_DOUBLE_EQ(info.receipts, -2);
    // The opening day steps back over the year's end, and the empty event list shows that reading
    // the view opens no transaction, as there is no work table to fill.
    EXPECT_THAT(db.Statements()[0].args, ElementsAre("C1", "2022-12-31"));
    EXPECT_TRUE(db.Events().empty());
}

TEST_F(CustomerAccountTest, UnreadableBeginDateFailsBeforeAnyQuery) {
    // The begin date must be a real day in exactly the form yyyy-mm-dd, because the opening day is
    // derived from it. 2024-02-30 has the right form but does not exist; the others name real days
    // in another form.
    for (const char* begin : {"2024-02-30", "2024/03/01", "20240301", "2024-3-1", "2024-03-01 00:00:00"}) {
        EXPECT_THROW(GetCustomerReceivableInfo(db, "C1", begin, "2024-03-31"), zucommon::util::Error)
            << begin;
    }
    EXPECT_TRUE(db.Statements().empty());
}

TEST_F(CustomerAccountTest, LastDebtCutOffIsTheAuditTimeOnlyForAuditedBills) {
    const char* call = R"(^exec pn_GetCustomerAccountByPostedDate @Customer_ID = \?, @EndDate = \?$)";
    db.On(call).Times(1).Return(Rows({{"upamount", "decimal"}}).Add(common::dbutil::Decimal{"12.34"}));
    // The two later calls get an empty result, which must come out as 0.
    db.On(call).Times(2).Return(Rows({{"upamount", "decimal"}}));
    EXPECT_DOUBLE_EQ(GetCustomerLastDebt(db, "C1", "2024-01-02 10:11:12", 1), 12.34);
    EXPECT_DOUBLE_EQ(GetCustomerLastDebt(db, "C1", "2024-01-02 10:11:12", 0), 0);
    EXPECT_DOUBLE_EQ(GetCustomerLastDebt(db, "C1", "", 1), 0);
    const auto st = db.Statements();
    EXPECT_EQ(st[0].args[1], Value("2024-01-02 10:11:12"));
    const std::regex now(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    // Calls 1 and 2, a bill not audited and an audited one without a time, must fall back to the
    // current time. The clock can't be predicted, so only its form is checked, and that it is not
    // the audit time passed in.
    for (size_t i : {1u, 2u}) {
        EXPECT_TRUE(std::regex_match(st[i].args[1].text(), now)) << st[i].args[1];
        EXPECT_NE(st[i].args[1], Value("2024-01-02 10:11:12"));
    }
}

TEST_F(CustomerAccountTest, CompanyAccountMapsTheFirstRowOrIsEmpty) {
    const char* call = R"(^exec p_GetCompanyCustomerAccount @company_id = \?, @customer_id = \?$)";
    // The null payment and the text "x" in sumamount both become 0 rather than failing, while the
    // other columns keep their values under new names.
    db.On(call).Times(1).Return(Rows({{"upamount", "decimal"},
                                      {"currentamount", "decimal"},
                                      {"payment", "decimal"},
                                      {"sumamount", "decimal"},
                                      {"ysamount", "decimal"}})
                                    .Add(common::dbutil::Decimal{"1"}, common::dbutil::Decimal{"2.5"},
                                         nullptr, "x", common::dbutil::Decimal{"4"}));
    // No row gives an empty object, so a caller can tell "no account" from an account whose
    // amounts are all 0.
    db.On(call).Times(1).Return(Rows({{"ysamount", "decimal"}}));
    EXPECT_EQ(
        zucommon::util::ToJson(GetCompanyCustomerAccount(db, "CO1", "C1")),
        R"({"begin_amount":1,"current_amount":2.5,"received_amount":0,"sum_received_amount":0,"end_amount":4})");
    EXPECT_EQ(zucommon::util::ToJson(GetCompanyCustomerAccount(db, "CO1", "C1")), "{}");
    EXPECT_THAT(db.Statements()[0].args, ElementsAre("CO1", "C1"));
}

}  // namespace
}  // namespace services

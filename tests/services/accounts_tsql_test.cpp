// The account, last-price and goods services on a real T-SQL server, over the stand-in ERP and
// the installed application schema.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/config/config.h"
#include "common/dbutil/db.h"
#include "common/dbutil/erp.h"
#include "services/customer_account.h"
#include "services/goods_service.h"
#include "services/last_price.h"
#include "services/supplier_account.h"
#include "support/tsql_engine.h"

namespace services {
namespace {

using common::dbutil::Session;
using testing::ElementsAre;

// The tests share one set of bills, loaded once per run, and add further rows under new ids. R1,
// R2, F1 and F2 get no more bills after the load; a test that added some would shift the balances
// the others expect.
class AccountsTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        // The base SetUp may skip or fail the test, and that returns only from the base. Without
        // this check the load would go on without a usable server.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!loaded_) {
            LoadBills(Db());
            loaded_ = true;
        }
        Use("zavudodo", false);
    }
    // Version and config are process-wide, so without this a test's choice would leak into the
    // next one.
    void TearDown() override {
        common::dbutil::SetErpVersionForTest(std::nullopt);
        common::config::ResetConfigForTest();
    }
    // Builds a fresh Config each time, so no other setting from an earlier case carries over.
    static void Use(std::string version, bool same_parent) {
        common::config::Config c;
        c.custom.use_same_parent_customer_last_out_price = same_parent;
        common::config::SetConfigForTest(c);
        common::dbutil::SetErpVersionForTest(std::move(version));
    }
    // Static because gtest makes a new fixture object for each test; a plain member would load the
    // bills again.
    static inline bool loaded_ = false;
    // The rows give R1 at 29 February: 100 from the closing, 20 from RD2, 30 from RD3, less
    // receipt RP1 of 5, plus fee RF1 of 3, less RE1 of 2, which is 146. Changing an amount here
    // changes the figures in the receivable, id table and period tests.
    static void LoadBills(Session& db) {
        // R1 closes at 100 on 31 January: a bill of that day is inside the closing, one of the
        // cut-off day counts, later and unposted ones do not. R2 never closed.
        db.Exec(
            "insert into dbo.Customer (Customer_ID, Mathod, AccountCustomer_ID) values ('R1', '批发', null), "
            "('R2', '批发', null), ('RCUSTOMER-0123456789-ABCDEFGH', '批发', null), ('F1', '加盟', null), "
            "('F2', '加盟', null), ('P1', '批发', null), ('A1', '加盟', 'P1'), ('B1', '加盟', 'P1')");
        db.Exec(
            "insert into dbo.HReceivable (Customer_ID, SaveDate, Amount) values ('R1', '2024-01-31', 100)");
        // RD3 carries a time of 18:00, so a cut-off taken as midnight of 29 February would lose
        // it. RD7 belongs to a customer with a 29-character id, which would find no bill if a step
        // cut it short.
        db.Exec(
            "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
            "('RD1', 'R1', '2024-01-31', 1, 1), ('RD2', 'R1', '2024-02-10', 1, 1), "
            "('RD3', 'R1', '2024-02-29 18:00', 2, 1), ('RD4', 'R1', '2024-02-11', 1, 0), "
            "('RD5', 'R1', '2024-03-01', 1, 1), ('RD6', 'R2', '2023-05-01', 1, 1), "
            "('RD7', 'RCUSTOMER-0123456789-ABCDEFGH', '2024-01-01', 2, 1)");
        db.Exec(
            "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) "
            "values "
            "('RD100001', 'RD1', 'RG', 1, 10), ('RD200001', 'RD2', 'RG', 2, 10), ('RD300001', 'RD3', 'RG', "
            "3, 10), "
            "('RD400001', 'RD4', 'RG', 4, 10), ('RD500001', 'RD5', 'RG', 5, 10), ('RD600001', 'RD6', 'RG', "
            "7, 1), "
            "('RD700001', 'RD7', 'RG', 1, 9)");
        // One accounting row per delivery, adding its amount to the bill's customer.
        db.Exec(
            "insert into dbo.Accounting (AccountingID, RegistrationID, ModuleID, BillID, AccountingType) "
            "select newid(), Customer_ID, 'Delivery', DeliveryID, 1 from dbo.Delivery where DeliveryID like "
            "'RD%'");
        db.Exec(
            "insert into dbo.AccountingList (AccountingID, Amount) select a.AccountingID, g.Quantity * "
            "g.UnitPrice "
            "from dbo.Accounting a inner join dbo.DeliveryGoods g on g.DeliveryID = a.BillID");
        db.Exec(
            "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Payment, Amount, Posted) "
            "values "
            "('RP1', 'R1', '2024-02-15', '现金', 5, 1)");
        db.Exec(
            "insert into dbo.Charges (Charge_No, Customer_ID, Charge_Date, Item, Amount, Posted) values "
            "('RF1', 'R1', '2024-02-20', '运费', 3, 1)");
        // AddInAccount decides: RE1 with 1 lowers R1's balance by 2, while RE2 with 0 leaves it
        // alone, so its 7 must not show in the totals.
        db.Exec(
            "insert into dbo.ChargesEx (Charge_No, Customer_ID, Charge_Date, Amount, Posted, AddInAccount) "
            "values "
            "('RE1', 'R1', '2024-02-21', 2, 1, 1), ('RE2', 'R1', '2024-02-21', 7, 1, 0)");
        // A transfer between two franchise shops of their own accounts.
        db.Exec(
            "insert into dbo.ShopTout (ShopToutID, ToutShop, TinShop, Tout_Date, Posted) values "
            "('T1', 'F1', 'F2', '2024-02-05', 1)");
        // Sender and receiver are priced apart: F1 gives up 2 at the BalancePrice of 10, giving
        // -20, and F2 takes 2 at the InPrice of 12, giving 24.
        db.Exec(
            "insert into dbo.ShopToutGoods (ShopToutGoodsID, ShopToutID, Goods_No, BalancePrice, InPrice, "
            "Quantity) "
            "values ('T100001', 'T1', 'RG', 10, 12, 2)");
    }
};

TEST_F(AccountsTsql, ReceivableCountsBillsAfterTheClosingDayUpToTheCutOffDay) {
    struct Case {
        const char* version;
        const char* customer;
        const char* end;
        double want;
    };
    // Kept in a variable because the cases hold only its c_str() pointer, which must stay valid
    // through the loop.
    const std::string long_id = "RCUSTOMER-0123456789-ABCDEFGH";
    // The cut-off of 28 February drops RD3's 30 and leaves 116. The one of 31 January gives the
    // closing itself, 100, so RD1 of that day is not added again. R2 counts RD6 from the year
    // before, 7, and an unknown customer gives 0, not an error.
    for (const Case& c :
         {Case{"zavudodo", "R1", "2024-02-29", 146}, Case{"zavudodo", "R1", "2024-02-28", 116},
          Case{"zavudodo", "R1", "2024-01-31", 100}, Case{"zavudodo", "R2", "2024-02-29", 7},
          Case{"zavudodo", long_id.c_str(), "2024-02-29", 9}, Case{"zavudodo", "nobody", "2024-02-29", 0},
          Case{"635", "R1", "2024-02-29", 146}, Case{"820", "R1", "2024-02-28", 116},
          Case{"820", long_id.c_str(), "2024-02-29", 9}, Case{"635", "F1", "2024-02-29", -20},
          Case{"635", "F2", "2024-02-29", 24}}) {
        Use(c.version, false);
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(Db(), c.customer, c.end), c.want)
            << c.version << " " << c.customer << " " << c.end;
    }
}

TEST_F(AccountsTsql, ReceivableOfAnIdTableIntoAResultTableAndRefusedNames) {
    // Global temporary tables live with the session that made them, and the transaction keeps
    // these statements on one session. A plain # table made inside the procedure would be gone
    // once it returned, so the result could not be read here.
    auto tx = Db().Begin();
    tx->Exec("create table ##acc_ids (cid varchar(100))");
    // R1 is listed twice and must still come back as one row with 146, not as two rows or as 292.
    tx->Exec("insert into ##acc_ids (cid) values ('R1'), ('R2'), ('R1')");
    tx->Exec(
        "exec vantoq.p_customer_receivable_money @customer_ids_table = '##acc_ids', @customer_id_field = "
        "'cid', "
        "@end_date = '2024-02-29', @result_table = '##acc_res'");
    std::vector<std::string> rows;
    for (const auto row : tx->Query("select id, amount from ##acc_res order by id"))
        rows.push_back(row.Text("id") + "=" + row.Text("amount"));
    EXPECT_THAT(rows, ElementsAre("R1=146.00", "R2=7.00"));
    tx->Commit();

    // A bracket with a second statement, a name of four parts and one with a space must each end
    // in an error instead of being used as a table name.
    for (const char* table : {"##acc_ids]; drop table dbo.Customer--", "a.b.c.d", "x y"}) {
        EXPECT_THROW(Db().Exec("exec vantoq.p_customer_receivable_money @customer_ids_table = ?", table),
                     common::dbutil::DbError)
            << table;
    }
    EXPECT_THROW(Db().Exec("exec vantoq.p_customer_receivable_money @customer_id = 'R1', @result_table = ?",
                           "##r; select 1"),
                 common::dbutil::DbError);
    // R1 is still there, so the drop in the first name did not run.
    EXPECT_EQ(Db().QueryScalar("select count(*) from dbo.Customer where Customer_ID = 'R1'"), "1");
}

TEST_F(AccountsTsql, ErpAccountProceduresAnswerForTheWholeAccountAndTheCustomerIsPicked) {
    Session& db = Db();
    db.Exec(
        "insert into dbo.Customer (Customer_ID, Mathod, AccountCustomer_ID) values ('EP', '批发', null), "
        "('E1', '加盟', 'EP'), ('E2', '加盟', 'EP')");
    db.Exec("insert into dbo.Company (Company_ID, Company_Na) values ('CO', '总部')");
    // The warehouse ties both deliveries to company CO; the receipt names its company itself.
    db.Exec("insert into dbo.Warehouse (Warehouse_No, Company_ID) values ('WCO', 'CO')");
    db.Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Warehouse_No, Delivery_Date, [Type], Posted, "
        "PostedDate) values ('ED1', 'E1', 'WCO', '2024-05-01', 1, 1, '2024-05-01 12:00'), "
        "('ED2', 'E2', 'WCO', '2024-05-01', 1, 1, '2024-05-01 12:00')");
    db.Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('ED100001', 'ED1', 'G', 2, 50), ('ED200001', 'ED2', 'G', 1, 7)");
    db.Exec(
        "insert into dbo.Payment (Payment_No, Customer_ID, Received_Date, Amount, Posted, PostedDate, "
        "Company_ID) values ('EP1', 'E1', '2024-05-02 10:00', 30, 1, '2024-05-02 10:00', 'CO')");
    for (const char* version : {"820", "zavudodo"}) {
        common::config::Config c;
        c.custom.use_erp_receivable_fn = true;
        common::config::SetConfigForTest(c);
        common::dbutil::SetErpVersionForTest(version);
        // Asked for E1 alone, the procedure answers three rows, so the service has to pick the one
        // of the customer it was asked for. E1 owes 2 times 50 less 30, or 70, and E2 owes 7;
        // summing the account would give 77 for both.
        EXPECT_EQ(
            db.Query("exec dbo.pn_GetCustomerAccount @Customer_ID = 'E1', @EndDate = '2024-05-31'").size(),
            3u);
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(db, "E1", "2024-05-31"), 70) << version;
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(db, "E2", "2024-05-31"), 7) << version;
        EXPECT_DOUBLE_EQ(GetCustomerReceivableMoney(db, "E1", "2024-04-30"), 0) << version;
    }
    // The receipt of 30 was posted at 10:00, an hour after the moment asked. With 1 it is left out
    // and the debt is 100; with 0 it counts and the debt is 70. Config and version are still those
    // of the loop's last pass.
    EXPECT_DOUBLE_EQ(GetCustomerLastDebt(db, "E1", "2024-05-02 09:00:00", 1), 100);
    EXPECT_DOUBLE_EQ(GetCustomerLastDebt(db, "E1", "2024-05-02 09:00:00", 0), 70);
    const auto company = GetCompanyCustomerAccount(db, "CO", "E1");
    EXPECT_DOUBLE_EQ(company.at("end_amount").as_double(), 70);
    EXPECT_DOUBLE_EQ(company.at("sum_received_amount").as_double(), 30);
    // An unknown company gives an empty object rather than zeros.
    EXPECT_TRUE(GetCompanyCustomerAccount(db, "nowhere", "E1").empty());
}

// Each stand-in balance procedure against the sum of the bills computed here: the account at a
// day (by bill day), the balance brought forward at a moment (by posting time, cents kept without
// any closing) and the account within each company (its warehouses' goods bills, its own receipts
// and fees).
TEST_F(AccountsTsql, StandInBalancesAreTheSumsOfTheBills) {
    // The bills are chosen to tell the procedures apart: SD2 is dated a day before it was posted,
    // SD3 is not posted and may count nowhere, and the rest are split over two companies. The
    // posted ones together give 30.75 + 15 - 10.25 - 20.1 + 1.33 = 16.73.
    struct Bill {
        const char* kind;  // sale, return, receipt, fee
        const char* id;
        const char* day;
        const char* posted_at;  // empty: not posted
        const char* company;
        double amount;
    };
    const Bill bills[] = {
        {"sale", "SD1", "2024-06-01", "2024-06-01 10:00:00", "K1", 30.75},
        {"sale", "SD2", "2024-06-02", "2024-06-03 09:00:00", "K2", 15},
        {"sale", "SD3", "2024-06-02", "", "K1", 5},
        {"return", "SR1", "2024-06-02", "2024-06-02 12:00:00", "K1", 10.25},
        {"receipt", "SP1", "2024-06-03", "2024-06-03 08:00:00", "K1", 20.1},
        {"fee", "SF1", "2024-06-04", "2024-06-04 08:00:00", "K2", 1.33},
    };
    Session& db = Db();
    db.Exec("insert into dbo.Customer (Customer_ID, Mathod) values ('S1', '批发')");
    db.Exec("insert into dbo.Company (Company_ID, Company_Na) values ('K1', 'one'), ('K2', 'two')");
    db.Exec("insert into dbo.Warehouse (Warehouse_No, Company_ID) values ('WK1', 'K1'), ('WK2', 'K2')");
    for (const Bill& b : bills) {
        const std::string kind = b.kind;
        // K1 becomes WK1, the warehouse inserted above, which is how a goods bill gets its
        // company; receipts and fees carry the company id themselves.
        const std::string warehouse = std::string("WK") + std::string(b.company).substr(1);
        const common::dbutil::Value posted_at =
            *b.posted_at ? common::dbutil::Value(std::string(b.posted_at)) : common::dbutil::Value();
        const int posted = *b.posted_at ? 1 : 0;
        if (kind == "sale" || kind == "return") {
            const bool sale = kind == "sale";
            const std::string bill = sale ? "Delivery" : "Pureceipt",
                              key = sale ? "DeliveryID" : "PureceiptID";
            db.Exec("insert into dbo." + bill + " (" + key + ", Customer_ID, Warehouse_No, " +
                        (sale ? "Delivery_Date" : "Receipt_Date") +
                        ", [Type], Posted, PostedDate) values (?, 'S1', ?, ?, ?, ?, ?)",
                    b.id, warehouse, b.day, sale ? 1 : 3, posted, posted_at);
            // Quantity is 1, so the unit price is the bill's whole amount. The six decimals of
            // to_string, 30.750000 for SD1, are enough to keep the cents.
            db.Exec("insert into dbo." + bill + "Goods (" + bill + "GoodsID, " + key +
                        ", Goods_No, Quantity, UnitPrice) values (?, ?, 'G', 1, ?)",
                    std::string(b.id) + "01", b.id, common::dbutil::Decimal{std::to_string(b.amount)});
        } else {
            const std::string table = kind == "receipt" ? "Payment" : "Charges";
            const std::string key = kind == "receipt" ? "Payment_No" : "Charge_No";
            const std::string day = kind == "receipt" ? "Received_Date" : "Charge_Date";
            db.Exec("insert into dbo." + table + " (" + key + ", Customer_ID, " + day +
                        ", Amount, Posted, PostedDate, Company_ID) values (?, 'S1', ?, ?, ?, ?, ?)",
                    b.id, b.day, common::dbutil::Decimal{std::to_string(b.amount)}, posted, posted_at,
                    b.company);
        }
    }
    // The sums over the posted bills that `keep` picks: their effect on the receivable, or (for
    // the receipts) their amounts.
    const auto balance = [](const Bill& b) {
        const std::string kind = b.kind;
        return kind == "return" || kind == "receipt" ? -b.amount : b.amount;
    };
    // The posting check comes first, as an empty time would otherwise compare as earlier than any
    // moment. The amounts flag serves the payment column, which holds receipts as positive
    // figures: 20.1 for K1, where the balance takes -20.1.
    const auto sum = [&](auto keep, bool amounts = false) {
        double out = 0;
        for (const Bill& b : bills)
            if (*b.posted_at && keep(b)) out += amounts ? b.amount : balance(b);
        return out;
    };
    // An ASSERT cannot be used in a lambda that returns a value, so an empty result fails the
    // EXPECT and then returns a number no balance comes near.
    const auto number = [&](const std::string& sql, const char* column) {
        const auto rows = db.Query(sql);
        EXPECT_FALSE(rows.empty()) << sql;
        return rows.empty() ? -1e9 : std::stod(rows[0].Text(column));
    };

    for (const char* moment : {"2024-06-01 10:00:00", "2024-06-02 12:00:00", "2024-06-03 08:30:00",
                               "2024-06-03 09:00:01", "2024-06-30 00:00:00"}) {
        const std::string at = moment;
        // The moment itself is outside: at 2024-06-01 10:00:00 SD1, posted in that very second,
        // does not count and the balance is 0. At 2024-06-03 08:30:00 SD2 is still missing
        // although its day has passed, leaving 30.75 - 10.25 - 20.1 = 0.40. Dates and times are
        // written at fixed width, so comparing them as text gives their order.
        EXPECT_NEAR(
            number("exec dbo.pn_GetCustomerAccountByPostedDate @Customer_ID = 'S1', @EndDate = '" + at + "'",
                   "upamount"),
            sum([&](const Bill& b) { return std::string(b.posted_at) < at; }), 1e-9)
            << moment;
    }
    for (const char* day : {"2024-06-01", "2024-06-02", "2024-06-03", "2024-06-30"}) {
        const std::string end = day;
        // Here the day itself counts and the posting time does not: at 2024-06-02 SD2 is in,
        // giving 30.75 + 15 - 10.25 = 35.50.
        const double want = sum([&](const Bill& b) { return std::string(b.day) <= end; });
        for (const char* procedure : {"p_GetCustomerAccount", "pn_GetCustomerAccount"})
            EXPECT_NEAR(number(std::string("exec dbo.") + procedure + " @Customer_ID = 'S1', @EndDate = '" +
                                   end + "'",
                               "ysamount"),
                        want, 1e-9)
                << procedure << " " << day;
    }
    for (const std::string company : {"K1", "K2"}) {
        SCOPED_TRACE(company);
        const auto of = [&](const Bill& b) { return b.company == company; };
        const auto receipt = [](const Bill& b) { return std::string(b.kind) == "receipt"; };
        const std::string call = "exec dbo.p_GetCompanyCustomerAccount @company_id = '" + company +
                                 "', @customer_id = 'S1', @StartDate = '2024-06-01', @EndDate = '2024-06-30'";
        // The start day belongs to the balance brought forward, not to the period, so SD1 makes up
        // K1's upamount of 30.75, and the period holds only its return and its receipt.
        const auto in_period = [&](const Bill& b) {
            return of(b) && std::string(b.day) > "2024-06-01" && std::string(b.day) <= "2024-06-30";
        };
        EXPECT_NEAR(number(call, "upamount"),
                    sum([&](const Bill& b) { return of(b) && std::string(b.day) <= "2024-06-01"; }), 1e-9);
        EXPECT_NEAR(number(call, "currentamount"),
                    sum([&](const Bill& b) { return in_period(b) && !receipt(b); }), 1e-9);
        EXPECT_NEAR(number(call, "payment"),
                    sum([&](const Bill& b) { return in_period(b) && receipt(b); }, true), 1e-9);
        // With a start date ysamount is the movement of the period alone, -10.25 - 20.1 = -30.35
        // for K1. Without one, as in the next call, it is the whole balance, 0.40.
        EXPECT_NEAR(number(call, "ysamount"), sum(in_period), 1e-9);
        EXPECT_NEAR(number("exec dbo.p_GetCompanyCustomerAccount @company_id = '" + company +
                               "', @customer_id = 'S1', @EndDate = '2024-06-30'",
                           "ysamount"),
                    sum(of), 1e-9);
    }
}

TEST_F(AccountsTsql, PeriodSummaryThroughTheErpWorkTable) {
    const CustomerReceivableInfo info = GetCustomerReceivableInfo(Db(), "R1", "2024-02-01", "2024-02-29");
    EXPECT_DOUBLE_EQ(info.opening, 100);
    EXPECT_DOUBLE_EQ(info.sales, 50);
    EXPECT_DOUBLE_EQ(info.receipts, 5);
    EXPECT_DOUBLE_EQ(info.fees, 3);
    // The figures above do not reach this by themselves: 100 + 50 - 5 + 3 is 148. The closing also
    // takes off the 2 of RE1, which appears in none of the other checked fields.
    EXPECT_DOUBLE_EQ(info.closing, 146);
}

TEST_F(AccountsTsql, LastPriceTakesTheLargerBillOnATiedDayInBothForms) {
    Session& db = Db();
    // LD1 and LD2 fall on one day and LD2 is the earlier by the clock, so a choice by time would
    // give LD1. LD3 is newer but belongs to B1. LD4, of type 3, and LD5, unposted, are newer still
    // and must not be chosen.
    db.Exec(
        "insert into dbo.Delivery (DeliveryID, Customer_ID, Delivery_Date, [Type], Posted) values "
        "('LD1', 'A1', '2024-04-01 17:00', 1, 1), ('LD2', 'A1', '2024-04-01 09:00', 1, 1), "
        "('LD3', 'B1', '2024-04-02', 2, 1), ('LD4', 'A1', '2024-04-05', 3, 1), ('LD5', 'A1', '2024-04-06', "
        "1, 0)");
    db.Exec(
        "insert into dbo.DeliveryGoods (DeliveryGoodsID, DeliveryID, Goods_No, Quantity, UnitPrice) values "
        "('LD100001', 'LD1', 'LG', 1, 11), ('LD200001', 'LD2', 'LG', 1, 22), ('LD200002', 'LD2', 'LG', 1, "
        "23), "
        "('LD300001', 'LD3', 'LG', 1, 33), ('LD400001', 'LD4', 'LG', 1, 44), ('LD500001', 'LD5', 'LG', 1, "
        "55)");
    struct Case {
        bool same_parent;
        const char* excluded;
        const char* bill;
        const char* customer;
        double price;
    };
    // LD2 wins by its larger id with 22, the first of its two lines; with LD2 excluded LD1 follows
    // with 11. With the parent setting on, B1's bill counts for A1 because both settle through P1,
    // and LD3 gives 33.
    for (const Case& c : {Case{false, "", "LD2", "A1", 22}, Case{false, "LD2", "LD1", "A1", 11},
                          Case{true, "", "LD3", "B1", 33}}) {
        Use("zavudodo", c.same_parent);
        const LastOutboundPrice one = MorvayGetLastOutboundPrice(db, "A1", "LG", c.excluded);
        EXPECT_EQ(one.bill_id, c.bill) << c.same_parent << c.excluded;
        EXPECT_EQ(one.customer_id, c.customer);
        EXPECT_EQ(one.account_customer_id, "P1");
        EXPECT_DOUBLE_EQ(one.price, c.price);
        // The table form takes no bill to exclude, so there is nothing to compare with in that
        // case.
        if (*c.excluded) continue;

        auto tx = db.Begin();
        const std::string table =
            MorvayLastOutboundPriceTable(*tx, "A1", "(select 'LG' Goods_No union select 'XX')");
        // Both forms must agree. XX has no bill and adds no row, and ordering by price puts LD2's
        // 22 first, the line the single form picked.
        const auto rows = tx->Query(
            "select bill_id, bill_date, customer_id, goods_id, price, accountCustomerID, "
            "useSameParentCustomerLastOutPrice from " +
            table + " order by price");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].Text("bill_id"), one.bill_id);
        EXPECT_EQ(rows[0].Text("bill_date"), one.bill_date);
        EXPECT_EQ(rows[0].Text("customer_id"), one.customer_id);
        EXPECT_DOUBLE_EQ(rows[0].Double("price"), one.price);
        EXPECT_EQ(rows[0].Text("accountCustomerID"), "P1");
        EXPECT_EQ(rows[0].Bool("useSameParentCustomerLastOutPrice"), c.same_parent);
        // Both lines of the goods on that bill.
        EXPECT_EQ(rows.size(), std::string(c.bill) == "LD2" ? 2u : 1u);
        tx->Commit();
    }
}

TEST_F(AccountsTsql, ConcurrentGoodsSavesNeverShareABarcode) {
    Session& db = Db();
    db.Exec("insert into dbo.DictBrand (Brand, BrandCode) values ('BB', 'BR')");
    db.Exec(
        "insert into dbo.DictSize (Size_Class, Size, DisplayIndex, FieldName) values ('BZ', 'S', 1, 'S1'), "
        "('BZ', 'M', 2, 'S2')");
    db.Exec(
        "insert into dbo.Goods (Goods_No, brand, Size_Class) values ('BG1', 'BB', 'BZ'), ('BG2', 'BB', "
        "'BZ'), "
        "('BG3', 'BB', 'BZ')");
    db.Exec(
        "insert into dbo.GoodsColor (Goods_No, ColorID) values ('BG1', '01'), ('BG2', '01'), ('BG2', '02'), "
        "('BG3', '01')");
    // BR007 and BR012 belong to another goods but share the brand's prefix, so the serial goes on
    // from the highest, 12, without filling the gap after 7. BG1 has one colour in two sizes and
    // takes 013 and 014.
    db.Exec(
        "insert into dbo.Barcode (Barcode, Goods_No, ColorID, Size, [Long]) values ('BR007', 'OLD', '01', "
        "'S', "
        "'0'), ('BR012', 'OLD', '01', 'M', '0')");

    CreateBarcode(db, "BG1", "{品牌}{3位流水号}");
    std::vector<std::string> first;
    for (const auto row : db.Query("select Barcode from dbo.Barcode where Goods_No = 'BG1' order by Barcode"))
        first.push_back(row.Text("Barcode"));
    EXPECT_THAT(first, ElementsAre("BR013", "BR014"));

    // The first save holds its serials until it commits; the second waits and continues after them.
    std::string errors;
    auto save = [&](const char* goods, int hold_ms) {
        // An exception leaving a thread's function would end the whole test program, so it is kept
        // as text and checked after both joins.
        try {
            auto tx = db.Begin();
            CreateBarcode(*tx, goods, "{品牌}{3位流水号}");
            std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
            tx->Commit();
        } catch (const std::exception& e) {
            errors += std::string(goods) + ": " + e.what() + "\n";
        }
    };
    std::thread a(save, "BG2", 400);
    // The pause lets BG2 take its serials first; it then holds them for 400 ms, so BG3's save
    // starts while they are still uncommitted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread b(save, "BG3", 0);
    a.join();
    b.join();
    EXPECT_EQ(errors, "");
    std::set<std::string> codes;
    size_t n = 0;
    for (const auto row : db.Query("select Barcode from dbo.Barcode where Goods_No in ('BG2', 'BG3')")) {
        codes.insert(row.Text("Barcode"));
        ++n;
    }
    // BG2 has two colours in two sizes and BG3 one, which makes 4 + 2 codes. Counting rows and
    // distinct codes apart shows that none repeats, and the smallest follows BG1's BR014.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(codes.size(), 6u);
    EXPECT_EQ(*codes.begin(), "BR015");
}

TEST_F(AccountsTsql, GoodsOnBillsAndSupplierPayables) {
    EXPECT_TRUE(GoodsIsUsed(Db(), "RG"));
    EXPECT_FALSE(GoodsIsUsed(Db(), "never-used"));

    Session& db = Db();
    db.Exec("insert into dbo.Supply (Supply_No, Supply_Na, Supply_Abv) values ('V1', '甲厂 ', '甲 ')");
    // The closing at the end of 2023 already covers VR3, received that day at 10:00, so its 1 must
    // not appear again.
    db.Exec("insert into dbo.HPayable (Supply_No, SaveDate, Amount) values ('V1', '2023-12-31', 1000)");
    db.Exec(
        "insert into dbo.Pureceipt (PureceiptID, Supply_No, Receipt_Date, [Type], Posted) values "
        "('VR1', 'V1', '2024-01-01', 1, 1), ('VR2', 'V1', '2024-01-02', 3, 1), ('VR3', 'V1', '2023-12-31 "
        "10:00', 1, 1)");
    db.Exec(
        "insert into dbo.PureceiptGoods (PureceiptGoodsID, PureceiptID, Goods_No, UnitPrice, Quantity) "
        "values "
        "('VR100001', 'VR1', 'G', 10, 5), ('VR200001', 'VR2', 'G', 10, 100), ('VR300001', 'VR3', 'G', 1, 1)");
    // Paid at 23:00 on the period's last day, so the end date has to cover the whole day.
    db.Exec(
        "insert into dbo.Payments (Payment_No, Supply_No, Pay_Date, Amount, Posted) values "
        "('VY1', 'V1', '2024-12-31 23:00', 20, 1)");
    // A shop's receipt from the supplier raises the purchases, a shop's return to it lowers them.
    db.Exec(
        "insert into dbo.ShopTin (ShopTinID, Supply_No, Tin_Date, [Type], Posted) values "
        "('VT1', 'V1', '2024-02-01', 3, 1), ('VT2', 'V1', '2024-02-01', 1, 1)");
    db.Exec(
        "insert into dbo.ShopTinGoods (ShopTinGoodsID, ShopTinID, Goods_No, UnitPrice, Quantity) values "
        "('VT100001', 'VT1', 'G', 10, 3), ('VT200001', 'VT2', 'G', 10, 9)");
    db.Exec(
        "insert into dbo.Dealereturn (DealereturnID, Supply_No, Return_Date, [Type], Posted) values "
        "('VN1', 'V1', '2024-03-01', 2, 1)");
    db.Exec(
        "insert into dbo.DealereturnGoods (DealereturnGoodsID, DealereturnID, Goods_No, UnitPrice, Quantity) "
        "values ('VN100001', 'VN1', 'G', 10, 1)");
    db.Exec(
        "insert into dbo.PayCharge (PayCharge_No, Supply_No, PayCharge_Date, Amount, Posted) values "
        "('VC1', 'V1', '2024-06-30', 4, 1)");
    EXPECT_EQ(GetSupplierInfo(db, "V1").Abbrev, "甲");
    const SupplierPayableInfo info = GetSupplierPayableInfo(db, "V1", "2024-01-01", "2024-12-31");
    EXPECT_DOUBLE_EQ(info.opening, 1000);
    // VR1 gives 50, the shop receipt VT1 gives 30 and the return VN1 takes off 10. VR2's 1000 and
    // VT2's 90 are left out because of their types.
    EXPECT_DOUBLE_EQ(info.purchases, 50 + 30 - 10);
    EXPECT_DOUBLE_EQ(info.payments, 20);
    EXPECT_DOUBLE_EQ(info.fees, 4);
    // A fee raises what is owed and a payment lowers it, which gives 1054.
    EXPECT_DOUBLE_EQ(info.closing, 1000 + 70 - 20 + 4);
}

}  // namespace
}  // namespace services

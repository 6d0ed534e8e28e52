// The distribution bill list procedure, its money functions and its patch on the T-SQL engine.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/dbutil/db.h"
#include "common/dbutil/names.h"
#include "support/tsql_engine.h"
#include "tools/initdb/app/sale_distribute_objects.h"
#include "tools/initdb/installer.h"
#include "tools/initdb/registry.h"
#include "zucommon/util/uuid.h"

namespace tools::initdb {
namespace {

using common::dbutil::Rows;

// Loads ten distribution bills, S01 to S10, into the database once and lets the tests share them.
// Because the data outlives each test, a test that adds a row deletes it at its end, and the one
// that drops a column lets the patch put it back. Expected values rest on the exact rows below, so
// a changed bill, delivery, print count or payment shifts results in several tests.
class SaleDistributeListTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        // GoogleTest builds a new fixture object for each test, but the flag is static, so the
        // inserts run once in the process. A skip or failure in the base SetUp also stops here,
        // before the database is touched.
        if (IsSkipped() || HasFailure() || filled_) return;
        filled_ = true;
        auto& db = Db();
        db.Exec("insert into dbo.Warehouse (Warehouse_No, Warehouse_Na, Company_ID) values ('W1', N'一仓', 'CO1')");
        db.Exec("insert into dbo.Customer (Customer_ID, Customer_Na, abbrev) values ('C1', N'客户一', N'一')");
        db.Exec("insert into dbo.[Right] (UserNo, UserName) values ('U1', N'安娜'), ('U2', N'贝拉')");
        // id, posted, flag, operator, input day
        const char* bills[][5] = {
            {"S01", "0", "0", "U1", "2024-05-01"},    {"S02", "1", "1", "U1", "2024-05-02"},
            {"S03", "1", "1", "U1", "2024-05-03"},    {"S04", "1", "0", "U1", "2024-05-04"},
            {"S05", "1", "0", "U1", "2024-05-05"},    {"S06", "1", "0", "U1", "2024-05-06"},
            {"S07", "1", "0", "U1", "2024-05-07"},    {"S08", "1", "1", "U1", "2024-05-08"},
            {"S09", "1", nullptr, "U2", "2024-05-09"}, {"S10", nullptr, "0", "U2", "2024-05-10"},
        };
        for (const auto& b : bills) {
            // The day b[4] serves as both Sorting_Date and Input_Date. A null pointer in the table
            // must become a SQL NULL by way of Value(nullptr), since a std::string cannot be built
            // from it.
            db.Exec("insert into dbo.Sorting (SortingID, Warehouse_No, Customer_ID, Sorting_Date, Posted, Flag, "
                    "Operator, Input_Date, Remark) values (?, 'W1', 'C1', ?, ?, ?, ?, ?, 'r')",
                    b[0], b[4], b[1] ? common::dbutil::Value(std::string(b[1])) : common::dbutil::Value(nullptr),
                    b[2] ? common::dbutil::Value(std::string(b[2])) : common::dbutil::Value(nullptr), b[3], b[4]);
            // 2 x 50 of goods A on every bill; S07 also 1 x 30 of goods B.
            db.Exec("insert into dbo.SortingGoods (SortingGoodsID, SortingID, Goods_No, Quantity, UnitPrice) values "
                    "(? + '00001', ?, 'A', 2, 50)",
                    b[0], b[0]);
        }
        // This second line takes S07 to 2 x 50 + 1 x 30 = 130 while every other bill stays at 100.
        // The goods filter and the sort by amount both depend on that difference.
        db.Exec("insert into dbo.SortingGoods (SortingGoodsID, SortingID, Goods_No, Quantity, UnitPrice) values "
                "('S0700002', 'S07', 'B', 1, 30)");
        // S01, S02, S04, S09 and S10 get no delivery. With the flag this separates the states: S02
        // and S08 are both posted with flag 1, but S02 has no delivery and shows canceled, while
        // S08 has an unposted one and shows debt_unprinted.
        db.Exec("insert into dbo.Delivery (DeliveryID, SortingID, Posted) values ('D03', 'S03', 1), "
                "('D05', 'S05', 0), ('D06', 'S06', 1), ('D07', 'S07', 1), ('D08', 'S08', 0)");
        // The Wout row carries the number of a distribution bill on purpose: a count that ignored
        // BillType would give S04 three prints and change its state from unprinted.
        db.Exec("insert into dbo.BillPrint (BillType, BillNo, Quantity) values ('Sorting', 'S05', 1), "
                "('Sorting', 'S06', 2), ('Sorting', 'S07', 1), ('Wout', 'S04', 3)");
        // S07 is settled: 100 in cash, 30 let off, plus a 12 express fee; a bank receipt of an
        // outbound bill gives no column here.
        db.Exec("insert into dbo.Payment (Payment_No, SortingID, Payment, Amount, Posted) values "
                "('M1', 'S07', N'现金', 100, 1), ('M2', 'S07', N'现金', 999, 0)");
        // M3 is tied to delivery D05 alone, with no SortingID, although D05 itself belongs to S05.
        db.Exec("insert into dbo.Payment (Payment_No, DeliveryID, Payment, Amount, Posted) values "
                "('M3', 'D05', N'银行', 10, 1)");
        // The let-off amount is stored negative: it shows as -30.00 in its own column but as 30.00
        // in change_money.
        db.Exec("insert into dbo.Charges (Charge_No, SortingID, Item, Amount, Posted) values "
                "('F1', 'S07', N'抹零', -30, 1), ('F2', 'S07', N'快递费', 12, 1)");
    }

    static inline bool filled_ = false;

    // Every row of a new run, by bill number.
    std::map<std::string, std::map<std::string, std::string>> Run(const std::string& args,
                                                                   const std::string& user = "U1") {
        // A fresh tag for each call keeps this run apart from earlier ones, and @limit = -1 asks
        // for all rows. The user and tag are bound as parameters, while args is joined in as T-SQL
        // text and so must be written as named arguments.
        const auto rows = Db().Query("exec vantoq.p_sale_distribute_list @userid = ?, @rpttag = ?, @limit = -1" +
                                         std::string(args.empty() ? "" : ", ") + args,
                                     user, zucommon::util::NewUUID(true));
        std::map<std::string, std::map<std::string, std::string>> out;
        for (const auto row : rows) {
            // Rows are keyed by id, so a bill returned twice would collapse into one entry and
            // show up as a short count. A NULL cell is stored as "<null>" to keep it distinct from
            // an empty text.
            auto& m = out[row.Text("id")];
            for (size_t c = 0; c < rows.columns().size(); ++c)
                m[rows.columns()[c].name] = row.Get(c) ? std::string(*row.Get(c)) : "<null>";
        }
        return out;
    }
};

TEST_F(SaleDistributeListTsql, StateRuleInItsOrderMoneyAndPayWays) {
    auto rows = Run("");
    // Stops the test here if a bill is absent, because rows[id] below would quietly create an
    // empty entry for it.
    ASSERT_EQ(rows.size(), 10u);
    const std::map<std::string, std::string> expected = {
        {"S01", "draft"},      {"S02", "canceled"},     {"S03", "finished"},  {"S04", "unprinted"},
        {"S05", "distributing"}, {"S06", "debt_printed"}, {"S07", "<null>"},  {"S08", "debt_unprinted"},
        {"S09", "unprinted"},  {"S10", "draft"},
    };
    for (const auto& [id, code] : expected)
        EXPECT_EQ(rows[id]["state_code"], code) << id;
    EXPECT_EQ(rows["S02"]["state_text"], "已作废");
    EXPECT_EQ(rows["S07"]["state_text"], "<null>");
    EXPECT_EQ(rows["S09"]["finished"], "0");  // a NULL flag shows open

    auto& s07 = rows["S07"];
    // The figures of S07 fit together: 100 received + 30 let off = 130, so nothing is owed and
    // nondebt is 1. The total is 130 - 30 + 12 = 112. The unposted payment M2 of 999 must not
    // enter any of them.
    EXPECT_EQ(s07["amount"], "130.00");
    EXPECT_EQ(s07["received_money"], "100.00");
    EXPECT_EQ(s07["change_money"], "30.00");
    EXPECT_EQ(s07["express_money"], "12.00");
    EXPECT_EQ(s07["total_amount"], "112.00");
    EXPECT_EQ(s07["nondebt"], "1");
    EXPECT_EQ(s07["print_times"], "1");
    EXPECT_EQ(rows["S04"]["print_times"], "0");  // the outbound bill's count is its own
    EXPECT_EQ(s07["outbound_code"], "D07");
    EXPECT_EQ(s07["_m_现金_m_"], "100.00");
    EXPECT_EQ(s07["_m_抹零_m_"], "-30.00");
    // A pay column found on one bill exists on all rows, with 0.00 where the bill has no such
    // payment.
    EXPECT_EQ(rows["S01"]["_m_现金_m_"], "0.00");
    // Uses contains because operator[] would add the very key whose absence is tested.
    EXPECT_FALSE(s07.contains("_m_银行_m_"));  // no distribution bill has it
    EXPECT_EQ(rows["S01"]["ordidx"], "10");     // newest input first
}

TEST_F(SaleDistributeListTsql, PickModeOwnBillsGoodsAndStateFilters) {
    // Joins the ids with a space after each. The map sorts them, so the text does not depend on
    // the order the procedure returned.
    auto keys = [](const auto& rows) {
        std::string ids;
        for (const auto& [id, row] : rows)
            ids += id + " ";
        return ids;
    };
    // Audited, open (flag 0), not taken over; the outbound bill being edited does not count.
    EXPECT_EQ(keys(Run("@for = 'sale_outbound'")), "S04 ");
    // D05 is the delivery that took over S05; leaving it out of account makes S05 free to pick
    // again.
    EXPECT_EQ(keys(Run("@for = 'sale_outbound', @exclude_sale_outbound_id = 'D05'")), "S04 S05 ");
    EXPECT_EQ(keys(Run("@only_self = 1", "U2")), "S09 S10 ");
    // S09 is posted and has no delivery, yet its NULL flag keeps it out of pick mode, although the
    // list shows it as open. S10 drops out because its Posted is NULL.
    EXPECT_EQ(keys(Run("@only_self = 1, @for = 'sale_outbound'", "U2")), "");
    EXPECT_EQ(keys(Run("@state = 0")), "S01 ");  // a NULL Posted is neither 0 nor 1
    const auto b = Run("@goods_id = 'B'");
    ASSERT_EQ(keys(b), "S07 ");
    // The goods filter also narrows the sums: S07 shows 1 x 30 for goods B, not its whole 130.
    EXPECT_EQ(b.at("S07").at("quantity"), "1");
    EXPECT_EQ(b.at("S07").at("amount"), "30.00");
    // A user of position 1 sees only its own bills.
    Db().Exec("insert into vantoq.ztuser (id, position) values ('U2', 1)");
    EXPECT_EQ(keys(Run("", "U2")), "S09 S10 ");
    // EXPECT failures do not end the test, so this line is still reached and U2 is left without
    // the restriction.
    Db().Exec("delete from vantoq.ztuser where id = 'U2'");
}

TEST_F(SaleDistributeListTsql, ReSortedPagesAndChosenColumns) {
    const std::string tag = zucommon::util::NewUUID(true);
    Db().Query("exec vantoq.p_sale_distribute_list @userid = 'U1', @rpttag = ?, @limit = 3, "
               "@orderby = 'a.\"amount\" desc'",
               tag);
    // With the same tag and @reset = 0 this reads the rows of the first call in their stored
    // order, which is why @orderby is not given again.
    const Rows page = Db().Query(
        "exec vantoq.p_sale_distribute_list @userid = 'U1', @rpttag = ?, @offset = 0, @limit = 2, @reset = 0, "
        "@columns = '\"code\",\"amount\"'",
        tag);
    ASSERT_EQ(page.size(), 2u);
    // Two columns were asked for; the procedure adds two of its own.
    ASSERT_EQ(page.columns().size(), 4u);
    EXPECT_EQ(page[0].Text("code"), "S07");  // 130, then the newest of the 100s
    EXPECT_EQ(page[1].Text("code"), "S10");
}

// Each further page starts after the last row of the one before, from the run's table alone: bills
// added after the run do not show.
TEST_F(SaleDistributeListTsql, FurtherPagesReadTheRunWithoutRepeatsOrGaps) {
    const std::string tag = zucommon::util::NewUUID(true);
    const auto first =
        Db().Query("exec vantoq.p_sale_distribute_list @userid = 'U1', @rpttag = ?, @limit = 3", tag);
    ASSERT_EQ(first.size(), 3u);
    // S11 is newer than every other bill, so a list built again would put it first and push the
    // rest down by one: the page at offset 3 would then begin with S08, which the first page
    // already gave.
    Db().Exec(
        "insert into dbo.Sorting (SortingID, Warehouse_No, Customer_ID, Sorting_Date, Posted, Flag, "
        "Operator, "
        "Input_Date) values ('S11', 'W1', 'C1', '2024-05-11', 1, 0, 'U1', '2024-05-11')");
    std::vector<std::string> codes;
    for (const auto row : first)
        codes.push_back(row.Text("code"));
    // Ten rows in threes give offsets 3, 6 and 9; the last page holds one row, and a page shorter
    // than three ends the loop.
    for (int offset = 3;; offset += 3) {
        const auto page = Db().Query(
            "exec vantoq.p_sale_distribute_list @userid = 'U1', @rpttag = ?, @offset = ?, @limit = 3, @reset "
            "= 0",
            tag, offset);
        for (size_t i = 0; i < page.size(); ++i) {
            // rptid counts from 1 through the whole run, not within a page: the first row at
            // offset 3 has rptid 4.
            EXPECT_EQ(page[i].Text("rptid"), std::to_string(offset + 1 + static_cast<int>(i)));
            codes.push_back(page[i].Text("code"));
        }
        if (page.size() < 3) break;
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"S10", "S09", "S08", "S07", "S06", "S05", "S04", "S03", "S02",
                                               "S01"}));
    Db().Exec("delete from dbo.Sorting where SortingID = 'S11'");
}

TEST_F(SaleDistributeListTsql, PatchAddsThePayLinesColumnWhenMissing) {
    // Puts the table in the state the patch is meant for. The patch then restores the column,
    // which also leaves the shared database complete.
    Db().Exec("alter table vantoq.sale_distribute drop column pay_datas");
    InstallSettings settings;
    settings.app_schema = "vantoq";
    // The callback discards the text the installer passes to it.
    Installer installer{Db(), InstallerRegistry(), settings, [](std::string_view) {}};
    app::CreateSaleDistributePatch(installer);
    app::CreateSaleDistributePatch(installer);  // a second run finds it there
    EXPECT_TRUE(common::dbutil::ExistColumn(Db(), "vantoq", "sale_distribute", "pay_datas"));
    EXPECT_TRUE(common::dbutil::ExistColumn(Db(), "dbo", "Sorting", "Saleman"));
}

}  // namespace
}  // namespace tools::initdb

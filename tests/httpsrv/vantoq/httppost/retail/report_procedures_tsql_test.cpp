// The list-procedure contract, run against every report procedure of the retail reports: a reset and
// its first page, a later page above the offset, the @columns wrapping, @limit -1, a NULL or empty id
// table as no filter, an id table as a filter and RightCust with '全部'.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/tsql_engine.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using ::common::dbutil::Value;

// Runs stored report procedures on a real T-SQL engine against a tiny seeded data set and checks
// which rows come back. The fixture seeds two bills that differ in shop, goods and date, so a
// filter that works leaves one row and a filter that is ignored leaves two. Both tests go through
// one helper that builds the exec statement, and they share one report tag. A call with reset on
// must therefore come before the paging calls that read its result, and the result table is
// dropped before another procedure uses the tag.
struct Procedure {
    const char* name;
    const char* key;     // the page's id of the first row: the row's own key
    const char* column;  // one output column
};

// Drives the first test only; the second has its own list, which adds the bill report.
const Procedure kProcedures[] = {
    {"p_rpt_shop_perf_list", "C1", "quantity"},
    {"p_rpt_goods_retailsales_details_list", "G1", "quantity"},
    {"p_rpt_goods_retailsales_rank_list", "G1", "sales_quantity"},
    {"p_rpt_shop_retailsales_perf_sum_shop_list", "C1", "quantity"},
};

class ReportProceduresTsql : public testsupport::TsqlTest {
protected:
    // Leaves before touching the database when the base set-up skipped or failed. The old rows are
    // deleted first because the tests assert exact row counts.
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"Check", "CheckGoods", "CheckDetail", "CheckL", "CheckLGoods", "Customer",
                              "Goods", "RightCust", "RightBrand", "DictSize"})
            Db().Exec(std::string("delete from dbo.[") + t + "]");
        // U1 holds '全部' in place of a shop id and sees both shops; U2 is tied to C1, which the
        // rights check relies on.
        Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C1')");
        Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', N'全部')");
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', 'A', N'自营'), ('C2', 'B', "
            "N'自营')");
        Db().Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, UnitPrice) values ('G1', 'A', 10), ('G2', 'B', "
            "10)");
        // One bill per shop, and below one goods per bill, so grouping by shop, goods or bill
        // gives two rows each time.
        Db().Exec(
            "insert into dbo.[Check] (CheckID, Customer_ID, CheckDate, Posted) values ('K1', 'C1', "
            "'2024-03-01', 1), "
            "('K2', 'C2', '2024-03-02', 1)");
        Db().Exec(
            "insert into dbo.CheckGoods (CheckGoodsID, CheckID, Goods_No, Quantity, DiscountPrice) values "
            "('K1-1', 'K1', 'G1', 3, 10), ('K2-1', 'K2', 'G2', 2, 10)");
    }
    static std::string App(const char* name) { return Database().options().schema + "." + name; }
    // One call with the leading arguments and `more`.
    static common::dbutil::Rows Call(const Procedure& p, const std::string& user, bool reset, int offset,
                                     int limit, const std::string& more = "", std::vector<Value> args = {}) {
        // The values must stand in the order of the question marks in the statement; those in args
        // follow the five leading ones and match the marks inside more.
        std::vector<Value> all = {Value(user), Value(std::string(kTag)), Value(reset), Value(offset),
                                  Value(limit)};
        all.insert(all.end(), args.begin(), args.end());
        return Db().Query(
            "exec " + App(p.name) + " @userid = ?, @rpttag = ?, @reset = ?, @offset = ?, @limit = ?" + more,
            all);
    }
    // Names the stored result: the tests drop table kxrpt.r followed by this tag. Sharing it
    // between calls lets a call without reset page through what the last reset produced.
    static constexpr const char* kTag = "fedcba9876543210fedcba9876543210";
};

TEST_F(ReportProceduresTsql, EveryProcedureKeepsTheContract) {
    for (const Procedure& p : kProcedures) {
        SCOPED_TRACE(p.name);
        auto first = Call(p, "U1", true, 0, 1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].Int("rptid"), 1);
        EXPECT_EQ(first[0].Int("ordidx"), 1);
        EXPECT_EQ(first[0].Text("id"), p.key);
        // Offset 1 skips row 1, so the single row returned has rptid 2; offset 2 is past both rows
        // and gives an empty page.
        auto second = Call(p, "U1", false, 1, 1);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].Int("rptid"), 2);
        EXPECT_TRUE(Call(p, "U1", false, 2, 1).empty());
        EXPECT_EQ(Call(p, "U1", false, 0, -1).size(), 2u);

        // The column name travels inside double quotes, as "quantity". Only the listed column
        // comes back, so reading id from the row must throw.
        const auto narrow =
            Call(p, "U1", false, 0, 1, ", @columns = ?", {Value("\"" + std::string(p.column) + "\"")});
        ASSERT_EQ(narrow.size(), 1u);
        EXPECT_FALSE(narrow[0].IsNull(p.column));
        EXPECT_THROW(narrow[0].Text("id"), std::exception);

        // No filter for a NULL or empty id table; a table of ids filters.
        EXPECT_EQ(Call(p, "U1", true, 0, -1, ", @shops = null").size(), 2u);
        EXPECT_EQ(Call(p, "U1", true, 0, -1, ", @shops = ''").size(), 2u);
        // A global temporary table, so the procedure can find it by the name passed as the
        // parameter's text.
        const std::string ids = "##a0c4b1e2d3f4a5b6c7d8e9f0a1b2c3d4";
        Db().Exec("create table " + ids + " (id varchar(100) primary key)");
        Db().Exec("insert into " + ids + " (id) values ('C1')");
        EXPECT_EQ(Call(p, "U1", true, 0, -1, ", @shops = ?", {Value(ids)}).size(), 1u);
        // The next procedure in the loop creates a table of the same name, which would fail if
        // this one remained.
        Db().Exec("drop table " + ids);

        // The user's shop rights: U2 holds C1 only.
        const auto rights = Call(p, "U2", true, 0, -1);
        ASSERT_EQ(rights.size(), 1u);
        EXPECT_EQ(rights[0].Text("id"), p.key);
        // Clears the stored result so that the next procedure starts its own under the same tag.
        Db().Exec(std::string("drop table kxrpt.r") + kTag);
    }
}

// Each filter narrows every report that takes it, by its own column: a value of C1's bill K1 (goods G1,
// 2024-03-01) keeps the row of K1's shop, goods or bill, another value keeps none. A list of ids goes
// as an id table, any other filter as its value.
TEST_F(ReportProceduresTsql, EachFilterNarrowsItsReport) {
    // Only C1 gets these values, and below only G1 gets the goods values, so a matching list can
    // keep K1's row alone.
    Db().Exec(
        "update dbo.Customer set Mathod = 'M1', [group] = 'SG1', Region = 'R1', province = 'P1', city = 'Y1', "
        "Customer_Na = 'Shop One' where Customer_ID = 'C1'");
    Db().Exec(
        "update dbo.Goods set Brand = 'B1', Category = 'CA1', [Year] = '2024', Season = 'SP', Supply_No = 'V1', "
        "HelpRemember = 'HG1', Input_Date = '2024-01-05' where Goods_No = 'G1'");
    // An earlier input date than G1's: an end of 2023-12-31 keeps G2 (2023-01-05) and excludes G1
    // (2024-01-05).
    Db().Exec("update dbo.Goods set Input_Date = '2023-01-05' where Goods_No = 'G2'");
    Db().Exec("update dbo.[Check] set manual_id = 'M1' where CheckID = 'K1'");

    struct Report {
        const char* name;
        const char* k1;  // the row of K1
        const char* k2;  // the row of K2
        bool goods;      // takes the goods lists
    };
    const Report reports[] = {
        {"p_rpt_shop_perf_list", "C1", "C2", false},
        {"p_rpt_shop_retailsales_perf_sum_shop_list", "C1", "C2", false},
        {"p_rpt_goods_retailsales_details_list", "G1", "G2", true},
        {"p_rpt_goods_retailsales_rank_list", "G1", "G2", true},
        {"p_rpt_retailsales_bill_list", "K1", "K2", true},
    };
    struct Filter {
        const char* param;
        const char* match;
        bool goods;
    };
    // Used twice: to generate cases for each report, and later to decide whether a parameter is
    // sent as an id table or as a plain value. A list parameter missing here would go as plain
    // text.
    const Filter id_lists[] = {
        {"opn_modes", "M1", false}, {"shops", "C1", false},    {"shop_groups", "SG1", false},
        {"regions", "R1", false},   {"provinces", "P1", false}, {"cities", "Y1", false},
        {"goodses", "G1", true},    {"brands", "B1", true},     {"categories", "CA1", true},
        {"years", "2024", true},    {"seasons", "SP", true},    {"suppliers", "V1", true},
    };
    struct Case {
        const char* procedure;
        const char* param;
        const char* value;
        const char* row;  // "": no row
    };
    // Plain-value filters, written out by hand. Date bounds include their own day: date_end
    // 2024-03-01 still keeps G1, sold that day, while date_begin 2024-03-02 leaves only G2.
    std::vector<Case> cases = {
        {"p_rpt_shop_perf_list", "keywords", "One", "C1"},
        {"p_rpt_shop_perf_list", "keywords", "Two", ""},
        {"p_rpt_goods_retailsales_details_list", "keywords", "HG1", "G1"},
        {"p_rpt_goods_retailsales_details_list", "keywords", "HG9", ""},
        {"p_rpt_goods_retailsales_details_list", "date_begin", "2024-03-02", "G2"},
        {"p_rpt_goods_retailsales_details_list", "date_begin", "2024-04-01", ""},
        {"p_rpt_goods_retailsales_details_list", "date_end", "2024-03-01", "G1"},
        {"p_rpt_goods_retailsales_details_list", "date_end", "2024-02-01", ""},
        {"p_rpt_goods_retailsales_rank_list", "goods_name", "A", "G1"},
        {"p_rpt_goods_retailsales_rank_list", "goods_name", "Q", ""},
        {"p_rpt_goods_retailsales_rank_list", "date_begin", "2024-03-02", "G2"},
        {"p_rpt_goods_retailsales_rank_list", "date_end", "2024-02-01", ""},
        {"p_rpt_goods_retailsales_rank_list", "goods_input_date_begin", "2024-01-01", "G1"},
        {"p_rpt_goods_retailsales_rank_list", "goods_input_date_begin", "2025-01-01", ""},
        {"p_rpt_goods_retailsales_rank_list", "goods_input_date_end", "2023-12-31", "G2"},
        {"p_rpt_goods_retailsales_rank_list", "goods_input_date_end", "2022-12-31", ""},
        {"p_rpt_retailsales_bill_list", "keywords", "M1", "K1"},
        {"p_rpt_retailsales_bill_list", "keywords", "M9", ""},
        {"p_rpt_retailsales_bill_list", "bill_code", "K2", "K2"},
        {"p_rpt_retailsales_bill_list", "bill_code", "K9", ""},
        {"p_rpt_retailsales_bill_list", "date_begin", "2024-03-02", "K2"},
        {"p_rpt_retailsales_bill_list", "date_end", "2024-02-01", ""},
    };
    const std::string ids = "##b1c4b1e2d3f4a5b6c7d8e9f0a1b2c3d4";
    // Adds a matching and a non-matching case per pair. Two shop reports take 6 lists and three
    // others take 12, so 48 pairs add 96 cases to the 22 above.
    for (const Report& r : reports) {
        for (const Filter& f : id_lists) {
            if (f.goods && !r.goods) continue;
            cases.push_back({r.name, f.param, f.match, r.k1});
            cases.push_back({r.name, f.param, "", ""});  // an id table of another value
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " @" + c.param + " = " + c.value);
        // Compares as std::string, since comparing the char pointers would test addresses and not
        // text.
        const bool id_list = std::any_of(std::begin(id_lists), std::end(id_lists),
                                         [&](const Filter& f) { return std::string(f.param) == c.param; });
        Value arg(std::string(c.value));
        if (id_list) {
            Db().Exec("create table " + ids + " (id varchar(100) primary key)");
            // An empty value stands for the non-matching case and becomes X9, an id no row
            // carries. The table must hold something, because an empty one means no filter and
            // would return both rows.
            Db().Exec("insert into " + ids + " (id) values (?)", std::string(*c.value ? c.value : "X9"));
            arg = Value(ids);
        }
        // Call reads only the name of the procedure, so key and column can stay blank. Reset is on
        // because each case needs a freshly computed result.
        const auto rows = Call({c.procedure, "", ""}, "U1", true, 0, -1, ", @" + std::string(c.param) + " = ?", {arg});
        // Both drops come before the checks: a failed ASSERT leaves the test at once, and the next
        // case needs both names free.
        if (id_list) Db().Exec("drop table " + ids);
        Db().Exec(std::string("drop table kxrpt.r") + kTag);
        if (*c.row == 0) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        // Guards the access to rows[0]; two rows here would mean that the filter was ignored.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text("id"), c.row);
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

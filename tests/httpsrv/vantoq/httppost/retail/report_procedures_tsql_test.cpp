// The list-procedure contract, run against every report procedure of the retail reports: a reset and
// its first page, a later page above the offset, the @columns wrapping, @limit -1, a NULL or empty id
// table as no filter, an id table as a filter and RightCust with '全部'.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/tsql_engine.h"

namespace httpsrv::vantoq::httppost::retail {
namespace {

using ::common::dbutil::Value;

struct Procedure {
    const char* name;
    const char* key;     // the page's id of the first row: the row's own key
    const char* column;  // one output column
};

const Procedure kProcedures[] = {
    {"p_rpt_shop_perf_list", "C1", "quantity"},
    {"p_rpt_goods_retailsales_details_list", "G1", "quantity"},
    {"p_rpt_goods_retailsales_rank_list", "G1", "sales_quantity"},
    {"p_rpt_shop_retailsales_perf_sum_shop_list", "C1", "quantity"},
};

class ReportProceduresTsql : public testsupport::TsqlTest {
protected:
    void SetUp() override {
        TsqlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"Check", "CheckGoods", "CheckDetail", "CheckL", "CheckLGoods", "Customer",
                              "Goods", "RightCust", "DictSize"})
            Db().Exec(std::string("delete from dbo.[") + t + "]");
        Db().Exec("insert into dbo.RightCust (UserNo, Customer_ID) values ('U1', N'全部'), ('U2', 'C1')");
        Db().Exec("insert into dbo.RightBrand (UserNo, Brand) values ('U1', N'全部'), ('U2', N'全部')");
        Db().Exec(
            "insert into dbo.Customer (Customer_ID, abbrev, Mathod) values ('C1', 'A', N'自营'), ('C2', 'B', "
            "N'自营')");
        Db().Exec(
            "insert into dbo.Goods (Goods_No, Goods_Name, UnitPrice) values ('G1', 'A', 10), ('G2', 'B', "
            "10)");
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
        std::vector<Value> all = {Value(user), Value(std::string(kTag)), Value(reset), Value(offset),
                                  Value(limit)};
        all.insert(all.end(), args.begin(), args.end());
        return Db().Query(
            "exec " + App(p.name) + " @userid = ?, @rpttag = ?, @reset = ?, @offset = ?, @limit = ?" + more,
            all);
    }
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
        auto second = Call(p, "U1", false, 1, 1);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].Int("rptid"), 2);
        EXPECT_TRUE(Call(p, "U1", false, 2, 1).empty());
        EXPECT_EQ(Call(p, "U1", false, 0, -1).size(), 2u);

        const auto narrow =
            Call(p, "U1", false, 0, 1, ", @columns = ?", {Value("\"" + std::string(p.column) + "\"")});
        ASSERT_EQ(narrow.size(), 1u);
        EXPECT_FALSE(narrow[0].IsNull(p.column));
        EXPECT_THROW(narrow[0].Text("id"), std::exception);

        // No filter for a NULL or empty id table; a table of ids filters.
        EXPECT_EQ(Call(p, "U1", true, 0, -1, ", @shops = null").size(), 2u);
        EXPECT_EQ(Call(p, "U1", true, 0, -1, ", @shops = ''").size(), 2u);
        const std::string ids = "##a0c4b1e2d3f4a5b6c7d8e9f0a1b2c3d4";
        Db().Exec("create table " + ids + " (id varchar(100) primary key)");
        Db().Exec("insert into " + ids + " (id) values ('C1')");
        EXPECT_EQ(Call(p, "U1", true, 0, -1, ", @shops = ?", {Value(ids)}).size(), 1u);
        Db().Exec("drop table " + ids);

        // The user's shop rights: U2 holds C1 only.
        const auto rights = Call(p, "U2", true, 0, -1);
        ASSERT_EQ(rights.size(), 1u);
        EXPECT_EQ(rights[0].Text("id"), p.key);
        Db().Exec(std::string("drop table kxrpt.r") + kTag);
    }
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::retail

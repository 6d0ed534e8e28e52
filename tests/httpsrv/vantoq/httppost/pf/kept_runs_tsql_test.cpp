// Report runs past database.max_kept_runs_mb, made and paged through a report's own handler on the
// T-SQL engine: the runs read longest ago end, a run a client is paging stays (also when runs
// nobody read again were read after it), and no run ends under the request that makes it (the
// report reads its totals from the run after its page).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/dbutil/background.h"
#include "common/dbutil/erp.h"
#include "httpsrv/vantoq/httppost/pf/post_rpt_sale_outbound.h"
#include "support/handler_tsql_fixture.h"

namespace httpsrv::vantoq::httppost::pf {
namespace {

namespace dbutil = common::dbutil;

// Outbound K1 has kSmallLines lines and Z9 kBigLines, each line a goods of its own in three sizes:
// a run of K1 counts about a third of the 1 MiB budget, a run of Z9 more than all of it.
constexpr int kSmallLines = 840;
constexpr int kBigLines = 2500;
// A name that makes a row of the report a few hundred bytes.
constexpr const char* kLongName =
    "长袖纯棉修身衬衫长袖纯棉修身衬衫长袖纯棉修身衬衫长袖纯棉修身衬衫长袖纯棉修身衬衫长袖纯棉";

class KeptRunsTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        dbutil::SetErpVersionForTest("820");
        EmptyTables({"DictSize", "DictColor", "GoodsColor", "Goods", "Customer", "Warehouse", "RightCust",
                     "RightWare", "RightBrand", "Delivery", "DeliveryGoods", "DeliveryDetail", "[Right]"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        Db().Exec("insert into DictColor(ColorID,Color) values('RED',N'红')");
        Db().Exec("insert into Customer(Customer_ID,Customer_Na,abbrev) values('C1',N'" +
                  std::string(kLongName) + "',N'一号')");
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values('W1',N'总仓')");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('U1',N'全部')");
        Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('U1',N'全部')");
        Db().Exec("insert into RightBrand(UserNo,Brand) values('U1',N'全部')");
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('U1',1)");
        Db().Exec("insert into [Right](UserNo,UserName,SuperPower) values('U1','Boss',1)");
        Db().Exec(
            "insert into Delivery(DeliveryID,Customer_ID,Warehouse_No,Delivery_Date,[Type],Posted) "
            "values('K1','C1','W1','2030-05-02',1,1),('Z9','C1','W1','2030-05-03',1,1)");
        InBatches(
            kBigLines,
            [](int i) {
                return "('G" + std::to_string(10000 + i) + "',N'衬衫" + std::to_string(i) +
                       "','C3',200,'BR')";
            },
            "insert into Goods(Goods_No,goods_name,Size_Class,UnitPrice,Brand) values ");
        InBatches(
            kBigLines, [](int i) { return "('G" + std::to_string(10000 + i) + "','RED')"; },
            "insert into GoodsColor(Goods_No,ColorID) values ");
        for (const auto& [bill, lines] :
             {std::pair<std::string, int>{"K1", kSmallLines}, {"Z9", kBigLines}}) {
            InBatches(
                lines,
                [&](int i) {
                    return "('" + bill + "-" + std::to_string(i) + "','" + bill + "','G" +
                           std::to_string(10000 + i) + "',50)";
                },
                "insert into DeliveryGoods(DeliveryGoodsID,DeliveryID,Goods_No,UnitPrice) values ");
            InBatches(
                lines, [&](int i) { return "('" + bill + "-" + std::to_string(i) + "','RED',1,2,3)"; },
                "insert into DeliveryDetail(DeliveryGoodsID,ColorID,S1,S2,S3) values ");
        }
        // The runner's bookkeeping, and so the trim, runs inside the request that starts it: a
        // trim that ends the request's own run shows in that request's reply.
        dbutil::SetDbBackgroundForTest([](std::function<void()> task) { task(); });
        Configure([](common::config::Config& c) { c.database.max_kept_runs_mb = 1; });
        LogIn("U1");
    }
    void TearDown() override {
        dbutil::SetDbBackgroundForTest({});
        dbutil::SetErpVersionForTest(std::nullopt);
        HandlerTsqlTest::TearDown();
    }

    static void InBatches(int n, const std::function<std::string(int)>& row, const std::string& insert) {
        for (int from = 1; from <= n; from += 500) {
            std::string sql = insert;
            for (int i = from; i < from + 500 && i <= n; ++i)
                sql += (i > from ? "," : "") + row(i);
            Db().Exec(sql);
        }
    }

    // A new run of the bill's lines, one row a goods and size; its tag.
    static std::string Run(const std::string& bill) {
        const auto a = Post(
            RptSaleOutboundList,
            R"({"limit":20,"filter":{"bill_code":")" + bill +
                R"("},"extra":{"outitems":["goods_code","goods_name","customer_name","size","quantity"]}})");
        EXPECT_EQ(a.errcode(), 0) << a.body;
        if (a.errcode() != 0) return "";
        // The totals are read from the run's table after its page.
        EXPECT_EQ(a.extra().at("total").at("quantity"), 6 * (bill == "K1" ? kSmallLines : kBigLines))
            << a.body;
        return a.extra().contains("rpttag") ? std::string(a.extra().at("rpttag").as_string()) : "";
    }
    static Answer Page(const std::string& tag, int offset) {
        return Post(
            RptSaleOutboundList,
            R"({"limit":20,"offset":)" + std::to_string(offset) + R"(,"rpttag":")" + tag +
                R"(","extra":{"outitems":["goods_code","goods_name","customer_name","size","quantity"]}})");
    }
    static int64_t Bytes(const std::string& tag) {
        return std::stoll(
            Db().QueryScalar("select isnull(sum(rptbytes), 0) from " + App("rpttable") + " where id = ?", tag)
                .value_or("0"));
    }
    static bool Kept(const std::string& tag) {
        return Db().QueryScalar("select count(*) from sys.tables where name = ?", "r" + tag).value_or("") ==
               "1";
    }
};

TEST_F(KeptRunsTsql, PastTheBudgetTheRunsReadLongestAgoEndAndNoneUnderItsOwnRequest) {
    constexpr int64_t kBudget = 1 << 20;
    const std::string paged = Run("K1");
    const std::string idle = Run("K1");
    // Two small runs fit nine tenths of the budget, three do not.
    const int64_t small = Bytes(paged);
    ASSERT_EQ(Bytes(idle), small);
    ASSERT_LE(2 * small, kBudget / 10 * 9);
    ASSERT_GT(3 * small, kBudget);
    ASSERT_TRUE(Kept(paged) && Kept(idle));
    // The client pages its run: it is now read after the idle one was made.
    const auto second = Page(paged, 20);
    ASSERT_EQ(second.errcode(), 0) << second.body;
    ASSERT_EQ(second.data().as_array().size(), 20u);

    const std::string third = Run("K1");
    // Past the budget the run read longest ago ends: the idle one, not the one being paged.
    EXPECT_FALSE(Kept(idle));
    const auto ended = Page(idle, 20);
    EXPECT_EQ(ended.errmsg(), "报表数据不存在或已过期，请重新查询") << ended.body;
    const auto third_page = Page(paged, 40);
    ASSERT_EQ(third_page.errcode(), 0) << third_page.body;
    EXPECT_EQ(third_page.data().as_array().size(), 20u);
    EXPECT_TRUE(Kept(third));

    // A run larger than the whole budget ends every other run, but not itself while its request
    // still reads it (Run checks its totals); it stays for its next page, the only run kept.
    const std::string big = Run("Z9");
    EXPECT_GT(Bytes(big), kBudget);
    EXPECT_FALSE(Kept(paged));
    EXPECT_FALSE(Kept(third));
    const auto big_page = Page(big, 20);
    ASSERT_EQ(big_page.errcode(), 0) << big_page.body;
    EXPECT_EQ(big_page.data().as_array().size(), 20u);
    EXPECT_EQ(Db().QueryScalar("select isnull(sum(rptbytes), 0) from " + App("rpttable")).value_or(""),
              std::to_string(Bytes(big)));
}

// A client that pages its run now and then keeps it past the budget although the runs made since
// were read after it: the runs nobody read again after their first page end first.
TEST_F(KeptRunsTsql, PastTheBudgetARunBeingPagedStaysThoughRunsNobodyReadAgainWereReadSince) {
    const std::string paged = Run("K1");
    const auto second = Page(paged, 20);
    ASSERT_EQ(second.errcode(), 0) << second.body;
    // Made after the paged run's last page, and never read again.
    const std::string made = Run("K1");
    const std::string third = Run("K1");
    EXPECT_FALSE(Kept(made));
    EXPECT_TRUE(Kept(paged));
    EXPECT_TRUE(Kept(third));
    const auto third_page = Page(paged, 40);
    ASSERT_EQ(third_page.errcode(), 0) << third_page.body;
    EXPECT_EQ(third_page.data().as_array().size(), 20u);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::pf

// The purchase summary tabs through their routes on the T-SQL engine: seeded receipts, returns
// and shop purchase bills summed into a run, its tabs, rights, tags and reloads, and the page and
// chart from the sample uiconfig files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/dbutil/names.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/purchase/post_rpt_purchase_sum.h"
#include "support/handler_tsql_fixture.h"
#include "support/tab_summary_rows.h"
#include "support/temp_folder.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::purchase {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;
using zucommon::util::Json;
using zucommon::util::ToJson;

// Fixture that seeds one small set of purchase bills and three users before each test. The handler
// is then called through List, and Rows, Tag and Scalar turn the answer or the database into short
// strings to compare. The expected figures below all derive from this seed, so a changed quantity,
// price, date or right shifts several tests at once.
class RptPurchaseSumTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A return or skip inside the base SetUp leaves only that function, so its outcome is
        // tested here. Without this the seeding would run against a database that is not ready.
        if (IsSkipped() || HasFailure()) return;
        // The folder is set through a free function and is not part of the fixture object, so it
        // outlasts the test unless TearDown resets it.
        srvbase::SetUIConfigFolder(VANTOQ_SOURCE_DIR "/config/uiconfig");
        // The first list holds the ERP tables, the second the application's own, which the inserts
        // below reach through App(). Right is a reserved word in T-SQL, hence the brackets.
        EmptyTables(
            {"Goods", "Supply", "Pureceipt", "PureceiptGoods", "PuReturn", "PuReturnGoods", "ShopTin",
             "ShopTinGoods", "Dealereturn", "DealereturnGoods", "RightBrand", "RightSupply", "[Right]"},
            {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        // S1's short name is stored with a trailing blank, while the tests expect it trimmed. S2
        // has a null ShutOut and still counts; only S3 with 1 is left out.
        Db().Exec(
            "insert into Supply(Supply_No,Supply_Na,Supply_Abv,ShutOut) values('S1',N'甲','S1abv ',0),"
            "('S2',N'乙','S2abv',null),('S3',N'停','S3abv',1)");
        // B has no category, year or season, so it lands in the group with an empty code on those
        // tabs. Its null shutout counts as open. UnitPrice here differs from the price on the
        // bills, which keeps the two money columns of a row apart: A is 100 here and 60 on its
        // bills.
        Db().Exec(
            "insert into Goods(Goods_No,Goods_Name,brand,category,[year],season,UnitPrice,Supply_No,shutout) "
            "values"
            "('A',N'衬衫','B1','C1','2024',N'春',100,'S1',0),('B',N'长裤','B2',null,null,null,50,'S1',null),"
            "('X',N'停用','B1','C1','2024',N'春',10,'S1',1)");
        // Counted: receipt 1 (A 10 x 60, B 4 x 30), shop receipt (B 6 x 30), return of S2 (A 3 x 60),
        // shop return (A 1 x 60). Left out: an unaudited receipt, a transfer-in, a shut-out supplier,
        // a shut-out goods.
        Db().Exec(
            "insert into Pureceipt(PureceiptID,Supply_No,Receipt_Date,[Type],Posted) values"
            "('U1','S1','2024-03-05',1,1),('U2','S1','2024-03-06',1,0),('U3','S1','2024-03-06',2,1),"
            "('U4','S3','2024-03-06',1,1),('U5','S1','2024-03-06',1,1)");
        // The lines that must not count carry quantities that would show at once: were unaudited
        // U2 let in, A would come to 106 instead of 6.
        Db().Exec(
            "insert into PureceiptGoods(PureceiptGoodsID,PureceiptID,Goods_No,UnitPrice,Quantity) values"
            "('U100001','U1','A',60,10),('U100002','U1','B',30,4),('U200001','U2','A',60,100),"
            "('U300001','U3','A',60,100),('U400001','U4','A',60,5),('U500001','U5','X',60,7)");
        Db().Exec(
            "insert into PuReturn(PuReturnID,Supply_No,Receipt_Date,Posted) "
            "values('Q1','S2','2024-03-10',1)");
        Db().Exec(
            "insert into PuReturnGoods(PuReturnGoodsID,PuReturnID,Goods_No,UnitPrice,Quantity) values"
            "('Q100001','Q1','A',60,3)");
        // Only R1 with Type 3 counts among the shop bills. R2 has Type 1, and its 50 pieces would
        // lift B from 10 to 60.
        Db().Exec(
            "insert into ShopTin(ShopTinID,TinShop,Supply_No,Tin_Date,[Type],Posted) values"
            "('R1','SH1','S1','2024-03-10',3,1),('R2','SH1','S1','2024-03-10',1,1)");
        Db().Exec(
            "insert into ShopTinGoods(ShopTinGoodsID,ShopTinID,Goods_No,UnitPrice,Quantity) values"
            "('R100001','R1','B',30,6),('R200001','R2','B',30,50)");
        // A shop return names the shop as its customer and the supplier separately; the supplier
        // tab books it on S1, giving 10 + 4 + 6 - 1 = 19 pieces.
        Db().Exec(
            "insert into Dealereturn(DealereturnID,Customer_ID,Supply_No,Return_Date,[Type],Posted) values"
            "('S1','SH1','S1','2024-03-10',2,1)");
        Db().Exec(
            "insert into DealereturnGoods(DealereturnGoodsID,DealereturnID,Goods_No,UnitPrice,Quantity) "
            "values"
            "('S100001','S1','A',60,1)");
        for (const char* u : {"ADM", "CLERK", "SEER"})
            Db().Exec("insert into dbo.[Right](UserNo,UserName) values(?,?)", u, u);
        // ADM gets no role below, so its amounts and supplier tab rest on isadmin alone.
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('ADM',1),('CLERK',0),('SEER',0)");
        // The value 全部 stands for all brands, and in RightSupply for all suppliers. SEER is held
        // to brand B2 and CLERK to supplier S1, so each of them is cut along a different side of
        // the same bills.
        Db().Exec(
            "insert into RightBrand(UserNo,Brand) values('ADM',N'全部'),('CLERK',N'全部'),('SEER','B2')");
        Db().Exec(
            "insert into RightSupply(UserNo,Supply_No) "
            "values('ADM',N'全部'),('CLERK','S1'),('SEER',N'全部')");
        // SEER sees amounts and suppliers; CLERK neither.
        Db().Exec("insert into " + App("perm_role") + "(id,name,state) values('R1','r',1)");
        // Amounts and the supplier tab are two separate rules of one permission. SEER receives
        // both through role R1, and CLERK has no role row at all.
        Db().Exec("insert into " + App("perm_role_detail") +
                  "(role_id,perm_id,rule_id) values('R1','rpt_purchase_sum','show_amount'),"
                  "('R1','rpt_purchase_sum','show_supplier')");
        Db().Exec("insert into " + App("ztuser_role") + "(user_id,role_id) values('SEER','R1')");
    }
    void TearDown() override {
        // Puts the process-wide folder back to empty, also for the test that pointed it at a
        // temporary folder. GoogleTest runs TearDown even when SetUp skipped or failed.
        srvbase::SetUIConfigFolder("");
        HandlerTsqlTest::TearDown();
    }

    // The tab is chosen by sum in the query string, while filter, rpttag and reload travel in the
    // JSON body. With no session given, the tests count on the latest LogIn to decide the user.
    static Answer List(const std::string& sum, const std::string& body = "{}",
                       const std::string& session = "") {
        return Post(RptPurchaseSumList, body, session, "/vantoq/rpt_purchase_sum.list?sum=" + sum,
                    Guard::kOpen);
    }
    // A row reads as code, name, quantity, purchase amount, value at the goods' UnitPrice and
    // number of different goods. For S1 that is 19, 600 + 120 + 180 - 60 = 840, 1000 + 200 + 300 -
    // 100 = 1400, and 2.
    static std::vector<std::string> Rows(const Answer& a) { return testsupport::TabSummaryRows(a, "amount"); }
    static std::string Tag(const Answer& a) { return std::string(a.data().at("rpttag").as_string()); }
    // An empty result becomes a visible text, so a comparison fails with a readable message
    // instead of an exception.
    static std::string Scalar(const std::string& sql) { return Db().QueryScalar(sql).value_or("(null)"); }
};

// The total comes first, then the groups by falling amount. Its last figure counts different goods
// and is not the sum of the groups: S1 has 2 and S2 has 1, but the total stays 2 because A occurs
// in both.
TEST_F(RptPurchaseSumTsql, TabsNetReturnsAndLeaveOutUnauditedAndShutOut) {
    const std::string sid = LogIn("ADM");
    const auto supplier = List("supplier", "{}", sid);
    EXPECT_THAT(Rows(supplier), ElementsAre(R"("合计" "" 16 660 1100 2)", R"("S1" "S1abv" 19 840 1400 2)",
                                            R"("S2" "S2abv" -3 -180 -300 1)"));
    // The total row is marked by _issum, and the other rows leave the key out instead of sending
    // false.
    EXPECT_EQ(ToJson(supplier.data().at("datas").as_array()[0].at("_issum")), "true");
    EXPECT_FALSE(supplier.data().at("datas").as_array()[1].as_object().contains("_issum"));
    // Every tab regroups the same run.
    const std::string tag = Tag(supplier);
    // The tag alone is enough to find the run again; the later tabs send no filter.
    const std::string body = R"({"rpttag":")" + tag + R"("})";
    EXPECT_THAT(
        Rows(List("goods", body)),
        ElementsAre(R"("合计" "" 16 660 1100 2)", R"("A" "衬衫" 6 360 600 1)", R"("B" "长裤" 10 300 500 1)"));
    EXPECT_THAT(Rows(List("category", body)),
                ElementsAre(R"("合计" "" 16 660 1100 2)", R"("C1" "" 6 360 600 1)", R"("" "" 10 300 500 1)"));
    EXPECT_THAT(
        Rows(List("yearseason", body)),
        ElementsAre(R"("合计" "" 16 660 1100 2)", R"("2024" "春" 6 360 600 1)", R"("" "" 10 300 500 1)"));
    const auto brand = List("brand", body);
    EXPECT_EQ(Tag(brand), tag);
    EXPECT_THAT(Rows(brand), ElementsAre(R"("合计" "" 16 660 1100 2)", R"("B1" "" 6 360 600 1)",
                                         R"("B2" "" 10 300 500 1)"));
    // Five tabs have been asked for by now, yet one registry row exists, which proves that the tag
    // was reused and no further run was made.
    EXPECT_EQ(Scalar("select count(*) from " + App("rpttable") + " where name = 'rpt_purchase_sum.list'"),
              "1");
    EXPECT_EQ(Scalar("select cuserid from " + App("rpttable") + " where id = '" + tag + "'"), "ADM");
    // The sample chart: one section per group, coloured from chart_colors.json.
    EXPECT_EQ(ToJson(brand.data().at("topWidget")),
              R"({"height":220,"sections":[{"color":"#5470c6","title":"B1","value":360},)"
              R"({"color":"#91cc75","title":"B2","value":300}],"widget":"PieChart"})");

    // A filter and a date range limit a new run; the user's rights limit every run.
    const auto march =
        List("supplier", R"({"filter":{"date_range":{"dtype":9,"start":"2024-03-06","end":"2024-03-31"},)"
                         R"("suppliers":["S1","S2"],"goodses":["A"]}})");
    // Receipt U1 is dated 5 March and falls before the range, and goods B is filtered out, so only
    // the two returns of A remain. The figures are therefore negative, and -60 still sorts ahead
    // of -180.
    EXPECT_THAT(Rows(march), ElementsAre(R"("合计" "" -4 -240 -400 1)", R"("S1" "S1abv" -1 -60 -100 1)",
                                         R"("S2" "S2abv" -3 -180 -300 1)"));
    // SEER sees only brand B2, which leaves B's 4 pieces from U1 and 6 from R1. S2 disappears
    // because its single bill holds goods A.
    LogIn("SEER");
    EXPECT_THAT(Rows(List("supplier")),
                ElementsAre(R"("合计" "" 10 300 500 1)", R"("S1" "S1abv" 10 300 500 1)"));
}

TEST_F(RptPurchaseSumTsql, RightsHideAmountsAndTheSupplierTab) {
    LogIn("CLERK");
    // Only supplier S1's bills; no amounts, so the groups come by quantity.
    const auto goods = List("goods");
    // The return of S2 is outside CLERK's rights, so A stands at 10 - 1 = 9 and falls behind B
    // with 10. The amount is null, but the value at UnitPrice is still shown.
    EXPECT_THAT(Rows(goods), ElementsAre(R"("合计" "" 19 null 1400 2)", R"("B" "长裤" 10 null 500 1)",
                                         R"("A" "衬衫" 9 null 900 1)"));
    // With amounts hidden the chart switches to quantity as well, so the first section holds B's
    // 10.
    EXPECT_EQ(ToJson(goods.data().at("topWidget").at("sections").as_array()[0].at("value")), "10");
    const auto refused = List("supplier");
    EXPECT_EQ(refused.errcode(), 500);
    EXPECT_EQ(refused.errmsg(), "没有显示供应商权限");
    LogIn("SEER");
    EXPECT_EQ(List("supplier").errcode(), 0);

    // `sum` is checked before the session.
    for (const std::string& sum : {std::string(), std::string("Supplier"), std::string("shop")}) {
        // Both the parameter and the session are wrong here, so the 400 shows which check comes
        // first. The value Supplier also shows that the match is case-sensitive.
        const auto bad = List(sum, "{}", "no-such-session");
        EXPECT_EQ(bad.errcode(), 400) << sum;
        EXPECT_EQ(bad.errmsg(), "无效参数" + sum);
    }
    // A valid tab with the same dead session gets past the parameter check and then fails with
    // 500.
    EXPECT_EQ(List("goods", "{}", "no-such-session").errcode(), 500);
    EXPECT_EQ(List("goods", R"({"reload":"x"})").errcode(), 400);
}

TEST_F(RptPurchaseSumTsql, TagsReadOnlyTheCallersRunAndReloadDropsIt) {
    LogIn("ADM");
    const std::string tag = Tag(List("goods"));
    const std::string table = dbutil::RptDataTableName(tag);
    // One row for each counted bill line: A and B of U1, B of R1, A of Q1 and A of S1. The count
    // is asserted because the later comparison with 5 depends on it.
    ASSERT_EQ(Scalar("select count(*) from " + table), "5");

    // Another user's tag, and tags not of the server's form, start new runs and leave the run alone.
    LogIn("SEER");
    // The three tags are one that exists but belongs to ADM, one that carries SQL text, and one of
    // the right length in a wrong form. Each is sent with reload set, the case in which an
    // accepted tag would cost ADM its table.
    for (const std::string& sent :
         {tag, std::string("x'; drop table " + table + "--"), std::string(tag.size(), 'A')}) {
        const auto other = List("goods", R"({"rpttag":")" + sent + R"(","reload":true})");
        ASSERT_EQ(other.errcode(), 0) << other.body;
        EXPECT_NE(Tag(other), tag);
        EXPECT_THAT(Rows(other), ElementsAre(R"("合计" "" 10 300 500 1)", R"("B" "长裤" 10 300 500 1)"));
    }
    // The table still existing with its five rows shows that it was neither dropped nor refilled
    // by SEER's calls.
    EXPECT_EQ(Scalar("select count(*) from " + table), "5");

    // Reload of the caller's own run: a new tag, the old table and its registry row gone.
    LogIn("ADM");
    // The brand changes after the first run was made, so the reloaded run has something new to
    // show.
    Db().Exec("update Goods set brand = 'B9' where Goods_No = 'A'");
    const auto again = List("brand", R"({"rpttag":")" + tag + R"(","reload":true})");
    ASSERT_EQ(again.errcode(), 0) << again.body;
    EXPECT_NE(Tag(again), tag);
    EXPECT_FALSE(dbutil::ExistTable(Db(), table));
    EXPECT_EQ(Scalar("select count(*) from " + App("rpttable") + " where id = '" + tag + "'"), "0");
    // Index 0 is the total, so index 1 is the largest group: A's 360 under its new brand.
    EXPECT_EQ(Rows(again)[1], R"("B9" "" 6 360 600 1)");
    // A registered run whose table is gone answers the database's error.
    const std::string gone = Tag(again);
    // Only the table is dropped and the registry row stays, so the tag still belongs to ADM. The
    // handler then fails on reading and does not quietly start a new run.
    dbutil::DropTable(Db(), dbutil::RptDataTableName(gone));
    EXPECT_EQ(List("brand", R"({"rpttag":")" + gone + R"("})").errcode(), 500);
}

TEST_F(RptPurchaseSumTsql, AnEmptyTabHasTheTotalOnlyAndAFailedRunLeavesNothing) {
    LogIn("ADM");
    // Filter values are bound, never SQL text.
    const auto none = List("goods", R"({"filter":{"goodses":["A' or '1'='1"],"brands":["B1') or (1=1"]}})");
    ASSERT_EQ(none.errcode(), 0) << none.body;
    // A SUM over no rows is NULL in SQL while a count is 0, which is why the three sums are null
    // and the last figure is not.
    EXPECT_THAT(Rows(none), ElementsAre(R"("合计" "" null null null 0)"));
    EXPECT_TRUE(none.data().at("topWidget").is_null());

    // Without the chart files a tab with groups fails and its new run is rolled back; an empty tab
    // needs neither.
    testsupport::TempFolder empty;
    // The temporary folder exists but holds no files, so a lookup fails on the missing file
    // itself.
    srvbase::SetUIConfigFolder(empty.File(""));
    const std::string runs = "select count(*) from " + App("rpttable");
    // The first query of this test has already registered a run, so the count is compared with its
    // earlier value and not with zero.
    const std::string before = Scalar(runs);
    const auto failed = List("goods");
    EXPECT_EQ(failed.errcode(), 500);
    EXPECT_EQ(failed.errmsg(), "文件chart_colors.json不存在");
    EXPECT_EQ(Scalar(runs), before);
    // No group means no chart, so the missing colour file is not asked for and the call succeeds.
    EXPECT_EQ(List("goods", R"({"filter":{"goodses":["NONE"]}})").errcode(), 0);
    const auto page = Post(RptPurchaseSumTabListUI, "{}");
    EXPECT_EQ(page.errmsg(), "文件rpt_purchase_sum.tab.list.ui.itemWidget.tpl不存在");
}

TEST_F(RptPurchaseSumTsql, ThePageOffersTheSupplierTabAndFilterByRight) {
    // Each entry gives a user, whether the supplier tab and filter are expected, and whether the
    // amount line is.
    for (const auto& [user, supplier, amount] :
         {std::tuple{"ADM", true, true}, std::tuple{"SEER", true, true}, std::tuple{"CLERK", false, false}}) {
        LogIn(user);
        const auto page = Post(RptPurchaseSumTabListUI, "{}");
        ASSERT_EQ(page.errcode(), 0) << page.body;
        std::vector<std::string> ids;
        for (const Json& w : page.data().at("filter").at("datas").as_array())
            ids.emplace_back(w.at("id").as_string());
        std::vector<std::string> want{"base",       "suppliers", "goodses", "brands",
                                      "categories", "years",     "seasons", "sexes"};
        // Position 1 is suppliers. The remaining filters must keep their order, since the lists
        // are compared element by element.
        if (!supplier) want.erase(want.begin() + 1);
        EXPECT_EQ(ids, want) << user;
        // The first tab moves to goods when the supplier tab is withheld.
        EXPECT_EQ(ToJson(page.data().at("tabs").as_array()[0].at("id")),
                  supplier ? R"("supplier")" : R"("goods")");
        EXPECT_EQ(ToJson(page.data().at("itemWidget")).find(R"("金额: )") != std::string::npos, amount)
            << user;
    }
    LogIn("ADM");
    const auto page = Post(RptPurchaseSumTabListUI, "{}");
    const Json& base = page.data().at("filter").at("datas").as_array()[0];
    EXPECT_EQ(ToJson(base.at("widget_name")), R"("FilterCustomWidget")");
    EXPECT_EQ(ToJson(base.at("widget_items").as_array()[0].at("type")), R"("MySelectDateRangeField")");
    EXPECT_EQ(ToJson(page.data().at("filter").at("cache")), "true");
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::purchase

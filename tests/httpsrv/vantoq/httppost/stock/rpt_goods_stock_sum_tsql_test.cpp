// The stock summary tabs through their routes on the T-SQL engine: seeded warehouse and shop
// ledgers taken into a run through the stand-in stock procedures, its groupings, rights, the
// snapshot kept under its tag and the reload, and the page from the sample uiconfig files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dbutil/names.h"
#include "httpsrv/srvbase/uiconfig.h"
#include "httpsrv/vantoq/httppost/stock/post_rpt_goods_stock_sum.h"
#include "support/handler_tsql_fixture.h"
#include "support/tab_summary_rows.h"
#include "zucommon/util/json_writer.h"

namespace httpsrv::vantoq::httppost::stock {
namespace {

namespace dbutil = common::dbutil;
using testing::ElementsAre;
using zucommon::util::Json;
using zucommon::util::ToJson;

// Seeds a small stock world for each test and posts list requests to the handler. SetUp fills
// goods, places, ledgers and rights; Ledger adds stock, List asks for one grouping, and Rows and
// Tag read the answer. A tag sent back in the body reads the same run again, while a request
// without one takes a new run from the ledgers as they then stand. The expected figures follow
// from goods A at price 100 and cost 40, and goods B at price 50 without a cost.
class RptGoodsStockSumTsql : public testsupport::HandlerTsqlTest {
protected:
    void SetUp() override {
        HandlerTsqlTest::SetUp();
        // A skip or failure in the base SetUp does not stop this body, so it must return by itself
        // before it touches the database.
        if (IsSkipped() || HasFailure()) return;
        srvbase::SetUIConfigFolder(VANTOQ_SOURCE_DIR "/config/uiconfig");
        // Rows left by another test would change the expected totals. The second list holds the
        // tables that the inserts below name through App().
        EmptyTables({"DictSize", "Goods", "Supply", "Plan", "Warehouse", "Customer", "Stock", "StockDetail",
                     "CStock", "CStockDetail", "RightBrand", "RightWare", "RightCust", "[Right]"},
                    {"ztuser", "ztuser_role", "perm_role", "perm_role_detail", "rpttable"});
        for (int k = 1; k <= 3; ++k)
            Db().Exec("insert into DictSize(Size_Class,[size],FieldName) values('C3',?,?)",
                      "M" + std::to_string(k), "S" + std::to_string(k));
        // The trailing space is deliberate test data: the supplier row is expected as "S1abv",
        // without it.
        Db().Exec("insert into Supply(Supply_No,Supply_Abv) values('S1','S1abv ')");
        // B has no brand, category, year, season or supplier, so those groupings put it under an
        // empty code. Its null shutout counts as open, unlike the 1 of X.
        Db().Exec(
            "insert into "
            "Goods(Goods_No,Goods_Name,brand,category,category2,[year],season,UnitPrice,Supply_No,"
            "Size_Class,shutout) values"
            "('A',N'衬衫','B1','C1','K1','2024',N'春',100,'S1','C3',0),"
            "('B',N'长裤',null,null,null,null,null,50,null,'C3',null),"
            "('X',N'停用','B1','C1','K1','2024',N'春',10,'S1','C3',1)");
        // This is the cost per piece. W1 holds 6 of A, which gives the 240 expected there; B has
        // no row here and adds 0.
        Db().Exec("insert into [Plan](Goods_No,MachiningPrice) values('A',40)");
        Db().Exec(
            "insert into Warehouse(Warehouse_No,Warehouse_Na,ShutOut) values('W1',N'总仓 "
            "',0),('W2',N'停仓',1)");
        Db().Exec(
            "insert into Customer(Customer_ID,abbrev,shutout) values('SH1',N'一店',0),('SH2',N'二店',null)");
        // W1: A 5 + 1 in two colours, B 4; shops: SH1 A 3 and B 10, SH2 B 2. Left out: the shut-out
        // warehouse and the shut-out goods.
        Ledger("Stock", "Warehouse_No",
               {{"W1", "A", "RED", 2, 3},
                {"W1", "A", "BLU", 1, 0},
                {"W1", "B", "RED", 4, 0},
                {"W2", "A", "RED", 100, 0},
                {"W1", "X", "RED", 7, 0}});
        Ledger("CStock", "Customer_ID",
               {{"SH1", "A", "RED", 3, 0}, {"SH1", "B", "RED", 0, 10}, {"SH2", "B", "RED", 2, 0}});
        for (const char* u : {"ADM", "CLERK"})
            Db().Exec("insert into dbo.[Right](UserNo,UserName) values(?,?)", u, u);
        // CLERK is no administrator and starts without a role, so costs stay hidden until a test
        // grants one.
        Db().Exec("insert into " + App("ztuser") + "(id,isadmin) values('ADM',1),('CLERK',0)");
        Db().Exec("insert into RightBrand(UserNo,Brand) values('ADM',N'全部'),('CLERK',N'全部')");
        Db().Exec("insert into RightWare(UserNo,Warehouse_No) values('ADM',N'全部'),('CLERK','W1')");
        Db().Exec("insert into RightCust(UserNo,Customer_ID) values('ADM',N'全部'),('CLERK','SH1')");
    }
    // Runs after a skipped SetUp too. The folder is set outside the fixture object and would
    // otherwise stay in force for later tests.
    void TearDown() override {
        srvbase::SetUIConfigFolder("");
        HandlerTsqlTest::TearDown();
    }

    struct Line {
        const char* place;
        const char* goods;
        const char* color;
        int s1;
        int s2;
    };
    // Each line becomes a header row with the summed quantity and a detail row with the split by
    // size, joined by one code. The first line, 2 and 3 pieces, gives a header of 5. Both ledgers
    // need the same column layout apart from the place column.
    static void Ledger(const std::string& ledger, const std::string& place, const std::vector<Line>& lines) {
        for (const Line& l : lines) {
            const std::string code = ledger.substr(0, 1) + std::to_string(next_code_++);
            Db().Exec("insert into " + ledger + "(StockCode," + place + ",Goods_No,Quantity) values(?,?,?,?)",
                      code, l.place, l.goods, l.s1 + l.s2);
            Db().Exec("insert into " + ledger + "Detail(StockCode,ColorID,S1,S2) values(?,?,?,?)", code,
                      l.color, l.s1, l.s2);
        }
    }
    // The grouping travels in the query string just as given, so it must need no URL encoding;
    // tag, reload and filters go in the body.
    static Answer List(const std::string& sum, const std::string& body = "{}",
                       const std::string& session = "") {
        return Post(RptGoodsStockSumList, body, session, "/vantoq/rpt_goods_stock_sum.list?sum=" + sum,
                    Guard::kOpen);
    }
    // A row reads code, name, quantity, cost, amount at unit price and number of different goods.
    static std::vector<std::string> Rows(const Answer& a) {
        return testsupport::TabSummaryRows(a, "cost_amount");
    }
    static std::string Tag(const Answer& a) { return std::string(a.data().at("rpttag").as_string()); }

    // Shared by the whole test program, so lines a test adds after SetUp never repeat a code
    // already in the ledger.
    static inline int next_code_ = 1000;
};

TEST_F(RptGoodsStockSumTsql, GroupingsOfOneSnapshot) {
    LogIn("ADM");
    const auto warehouse = List("warehouse");
    // W1 has 5 + 1 of A and 4 of B: 10 pieces, amount 6*100 + 4*50 = 800. The last value is 2
    // although W1 has three counted lines, because A's two colours are one article.
    EXPECT_THAT(Rows(warehouse), ElementsAre(R"("合计" "" 10 240 800 2)", R"("W1" "总仓" 10 240 800 2)"));
    const std::string tag = Tag(warehouse);
    EXPECT_EQ(Db().QueryScalar("select count(*) from " + App("rpttable") +
                                   " where id = ? and cuserid = 'ADM' and "
                                   "name = 'rpt_goods_stock_sum.list'",
                               tag),
              "1");
    // Later stock does not reach the run of the tag.
    Ledger("CStock", "Customer_ID", {{"SH2", "A", "RED", 50, 0}});
    // This tag came from the warehouse grouping, yet it serves the shop grouping too: one run
    // holds both kinds of place.
    const std::string body = R"({"rpttag":")" + tag + R"("})";
    struct Case {
        const char* sum;
        std::vector<std::string> rows;
    };
    // For shops, 3 of A and 12 of B give 15 pieces, cost 3*40 = 120 and amount 300 + 600 = 900.
    // Had the 50 new pieces leaked in, the total would be 65.
    const Case cases[] = {
        {"shop", {R"("合计" "" 15 120 900 2)", R"("SH1" "一店" 13 120 800 2)", R"("SH2" "二店" 2 0 100 1)"}},
        // Warehouses and shops together; the groups by quantity, largest first.
        {"brand", {R"("合计" "" 25 360 1700 2)", R"("" "" 16 0 800 1)", R"("B1" "" 9 360 900 1)"}},
        {"category2", {R"("合计" "" 25 360 1700 2)", R"("" "" 16 0 800 1)", R"("K1" "" 9 360 900 1)"}},
        {"yearseason", {R"("合计" "" 25 360 1700 2)", R"("" "" 16 0 800 1)", R"("2024" "春" 9 360 900 1)"}},
        {"supplier", {R"("合计" "" 25 360 1700 2)", R"("" "" 16 0 800 1)", R"("S1" "S1abv" 9 360 900 1)"}},
    };
    for (const Case& c : cases) {
        const auto a = List(c.sum, body);
        EXPECT_EQ(Rows(a), c.rows) << c.sum;
        // The tag is read from successful answers only; the row check above already reports a
        // failed one.
        if (a.errcode() == 0) EXPECT_EQ(Tag(a), tag) << c.sum;
    }
    // Section 0 is the empty brand with 16 pieces, so B1 with 9 comes second; the total row gets
    // no section.
    const auto top = List("brand", body).data().at("topWidget");
    EXPECT_EQ(ToJson(top.at("sections").as_array()[1]), R"({"color":"#91cc75","title":"B1","value":9})");

    // Reload: the new stock, a new tag, the old run gone.
    const auto again = List("shop", R"({"reload":true,"rpttag":")" + tag + R"("})");
    // SH2 now has 50 of A and 2 of B: cost 2000, amount 5100. With 52 pieces it moves ahead of
    // SH1.
    EXPECT_THAT(Rows(again), ElementsAre(R"("合计" "" 65 2120 5900 2)", R"("SH2" "二店" 52 2000 5100 2)",
                                         R"("SH1" "一店" 13 120 800 2)"));
    EXPECT_NE(Tag(again), tag);
    EXPECT_FALSE(dbutil::ExistTable(Db(), dbutil::RptDataTableName(tag)));
    // Filters (a text is a list of its words) limit the goods and places of a new run.
    EXPECT_THAT(Rows(List("brand", R"({"filter":{"goodses":"A","warehouses":["W1"],"shops":["SH2"]}})")),
                ElementsAre(R"("合计" "" 56 2240 5600 1)", R"("B1" "" 56 2240 5600 1)"));
    // When nothing matches, the total row still comes back, with null sums and a count of 0.
    EXPECT_THAT(Rows(List("warehouse", R"({"filter":{"goodses":["NONE"]}})")),
                ElementsAre(R"("合计" "" null null null 0)"));
}

TEST_F(RptGoodsStockSumTsql, TheChartTakesTheTenLargestGroups) {
    std::vector<std::string> names;
    for (int k = 1; k <= 12; ++k) {
        names.push_back("V" + std::to_string(100 + k));
        Db().Exec("insert into Warehouse(Warehouse_No,Warehouse_Na) values(?,?)", names.back(), names.back());
    }
    std::vector<Line> lines;  // 11 … 22 pieces, all above W1's 10
    // The lines keep raw pointers into names, so names must be complete before this loop and stay
    // unchanged until Ledger returns; growing it could leave them dangling.
    for (int k = 1; k <= 12; ++k)
        lines.push_back({names[k - 1].c_str(), "B", "RED", 10 + k, 0});
    Ledger("Stock", "Warehouse_No", lines);
    LogIn("ADM");
    const auto a = List("warehouse");
    ASSERT_EQ(a.errcode(), 0) << a.body;
    const auto& datas = a.data().at("datas").as_array();
    ASSERT_EQ(datas.size(), 14u);  // the total, W1 and the twelve
    std::vector<std::string> chart;
    for (const Json& s : a.data().at("topWidget").at("sections").as_array())
        chart.emplace_back(s.at("title").as_string());
    // V112 has 22 pieces and V103 has 13. V102, V101 and W1 are listed in the table but dropped
    // from the chart.
    EXPECT_THAT(chart,
                ElementsAre("V112", "V111", "V110", "V109", "V108", "V107", "V106", "V105", "V104", "V103"));
    EXPECT_EQ(ToJson(datas[13].at("code")), R"("W1")");
}

TEST_F(RptGoodsStockSumTsql, RightsLimitPlacesAndHideCosts) {
    LogIn("CLERK");
    const auto shop = List("shop");
    EXPECT_THAT(Rows(shop), ElementsAre(R"("合计" "" 13 null 800 2)", R"("SH1" "一店" 13 null 800 2)"));
    // CLERK's run covers W1 and SH1 only: A 6 + 3 = 9, B 4 + 10 = 14. SH2's 2 pieces are missing,
    // and costs are null rather than 0.
    EXPECT_THAT(
        Rows(List("brand", R"({"rpttag":")" + Tag(shop) + R"("})")),
        ElementsAre(R"("合计" "" 23 null 1600 2)", R"("" "" 14 null 700 1)", R"("B1" "" 9 null 900 1)"));
    const auto refused = List("supplier");
    EXPECT_EQ(refused.errcode(), 500);
    EXPECT_EQ(refused.errmsg(), "没有显示供应商权限");
    // Even with an unknown session the answer is the parameter error, so the grouping is checked
    // first. The capital W shows that the match is case-sensitive.
    for (const std::string& sum : {std::string(), std::string("Warehouse")}) {
        const auto bad = List(sum, "{}", "no-such-session");
        EXPECT_EQ(bad.errcode(), 400);
        EXPECT_EQ(bad.errmsg(), "无效参数" + sum);
    }

    // A permission reaches the user through three tables: the role, its rules and the link from
    // user to role.
    Db().Exec("insert into " + App("perm_role") + "(id,name,state) values('R1','r',1)");
    Db().Exec("insert into " + App("perm_role_detail") +
              "(role_id,perm_id,rule_id) values('R1','rpt_goods_stock_sum','show_cost'),"
              "('R1','rpt_goods_stock_sum','show_supplier')");
    Db().Exec("insert into " + App("ztuser_role") + "(user_id,role_id) values('CLERK','R1')");
    // The same user now sees the cost of 240, so the grant takes effect without a new login.
    EXPECT_THAT(Rows(List("warehouse")),
                ElementsAre(R"("合计" "" 10 240 800 2)", R"("W1" "总仓" 10 240 800 2)"));
    const auto page = Post(RptGoodsStockSumTabListUI, "{}");
    ASSERT_EQ(page.errcode(), 0) << page.body;
    // Read with both rights granted: the supplier filter and the cost column are part of the page.
    const auto& filters = page.data().at("filter").at("datas").as_array();
    ASSERT_EQ(filters.size(), 13u);
    EXPECT_EQ(ToJson(filters[10].at("id")), R"("suppliers")");
    EXPECT_EQ(ToJson(filters[3].at("items").as_array()[4]), R"({"id":"批发","name":"批发"})");
    EXPECT_EQ(page.data().at("tabs").as_array().size(), 7u);
    EXPECT_NE(ToJson(page.data().at("itemWidget")).find("成本金额"), std::string::npos);
}

}  // namespace
}  // namespace httpsrv::vantoq::httppost::stock
